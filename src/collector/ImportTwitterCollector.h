// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/TweetCollectorInputs.h"
#include "collector/TwitterApiSettings.h"
#include "collector/TwitterAuthClient.h"
#include "collector/TwitterTokenStore.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class WorkThreadTweetCollector;

namespace Ui {
class ImportTwitterCollector;
}

/// The collector dialog: authorise the application for the user's Twitter account with a PIN,
/// choose a storage folder, set the collection's parameters, then start, stop and restart
/// collections into batch files. It owns the running worker; a collection goes on while the
/// dialog is hidden (title bar, Escape and the authorisation page's Close only hide it).
class ImportTwitterCollector : public QDialog
{
    Q_OBJECT

public:
    /// Where the dialog finds the API, its files and the user-only token file.
    struct Environment {
        TwitterApiSettings api;
        QString languageFile; ///< twitter_languages.json in the resource folder
        QString keyFile;      ///< the older key_file.json in the resource folder
        QString tokenFile;    ///< the user-only file used where no credential store runs
        /// Whether the API settings are read anew from the settings file when Authorize and Start
        /// are pressed (the program), or `api` is used as given (tests of other things).
        bool readSettingsOnUse = false;
        /// The settings file read then; empty: the application's own.
        QString settingsFile;
        /// The waits before a stream that ended is opened again.
        ReconnectBackoff::Times backoff;
        /// The application's settings, resource folder and data folder.
        static Environment standard();
    };

    explicit ImportTwitterCollector(QWidget *parent = nullptr, Environment environment = Environment::standard());
    /// Stops a running collection as the Close button does.
    ~ImportTwitterCollector() override;

    /// Puts the form back to its first state (not authorised, nothing chosen).
    void initialize();
    /// Reads the access token pair and shows the collection page when there is one.
    void checkAuth();
    /// "Authorize": asks for a temporary token and opens the authorisation page in the web view.
    void get_access_token();
    /// "Generate key file": trades the PIN for the access token pair and stores it.
    void confirm();
    /// "Choose": picks the storage folder, offering to remove the files in it.
    void saveFile();
    /// Enables the filter settings exactly while "Filtered Search" is chosen.
    void toggleFilterSettings();
    /// Checks the schedule; false after a warning.
    bool validateSelection(bool checkStartTime = true);
    /// Starts a collection: fresh (the Start button) or a restart after a time-out.
    void start(bool freshStart = true);
    void reportSleepStatus(bool waiting);
    void reportHit(qint64 count, const QString &text);
    void reportError(const QString &status);
    void reportFinished();
    /// "Stop": ends the collection and says so.
    void stopCollector();
    /// The step 4 "Close": ends the collection and hides the dialog.
    void gracefulCloseDialog();
    /// The inactivity time-out: a new worker continues the count in a new batch file.
    void restartCollector();

    /// True while a worker runs for this dialog.
    bool isCollecting() const { return m_worker != nullptr; }

private:
    void connectControls();
    /// Reads the settings anew (the consumer secret moved into the store if the settings file
    /// still holds it), then runs `next`.
    void refreshSettings(std::function<void()> next);
    void warnNoConsumer();
    /// After a refused token: "Authorize" can be pressed again; offers to forget the stored pair.
    void offerReauthorisation();
    void fitToScreen();
    void showStreamEnded(const QString &reason);
    void showReconnecting(int attempt, qint64 delayMs);
    void showAuthorised();
    std::optional<TweetCollectorInputs> gatherInputs(bool freshStart);
    std::optional<QList<double>> boundingBoxes(bool *valid) const;
    void startWorker(const TweetCollectorInputs &inputs);
    /// Stops the worker, if any, and lets it delete itself when its thread and stream are over.
    void retireWorker();
    /// The idle state after a collection: timer stopped, normal bar, Start enabled, Stop disabled.
    void showIdle();
    void warning(const QString &text);
    void hideWaitBox();

    std::unique_ptr<Ui::ImportTwitterCollector> ui;
    Environment m_environment;
    TwitterAuthClient *m_auth;
    TwitterTokenStore *m_tokens;
    std::optional<TwitterTokenStore::Keys> m_twitterKeys;
    TwitterAuthClient::TokenPair m_temporary;
    bool m_awaitingPin = false;
    QString m_dataFolderPath;
    int m_maxReportedHits = 25;
    int m_batchSize = 1000;
    int m_batchId = 1;
    qint64 m_hitCount = 0;
    int m_timeoutMs = 120 * 60 * 1000;
    QTimer m_inactivityTimer;
    QPointer<QMessageBox> m_waitBox;
    WorkThreadTweetCollector *m_worker = nullptr;
    QString m_streamEndReason;
    quint64 m_workerGeneration = 0; // signals of a retired worker still queued are ignored
};
