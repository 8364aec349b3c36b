// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include "collector/TwitterApiSettings.h"

class QSettings;

#include <functional>
#include <optional>

/// Keeps the user's access token pair ("access_token_key", "access_token_secret"). The pair lives
/// in the platform's credential store (QtKeychain); where no store runs, in a JSON file that only
/// the user can read and write (0600). An older key file (key_file.json in the resource folder, the
/// same JSON object) is read when neither holds a pair. A pair lacking either member counts as absent.
///
/// The application's consumer secret is kept the same way, as an entry of its own beside the pair
/// (a user-only file beside the pair's file where no store runs): a secret still found in the
/// settings file is moved there on first use and removed from the settings file.
///
/// The store's calls are asynchronous; the answers come back on the caller's thread.
class TwitterTokenStore : public QObject
{
    Q_OBJECT

public:
    using Keys = QMap<QString, QString>;

    /// `keyFilePath`: the older key file; `fallbackFilePath`: the user-only file.
    TwitterTokenStore(QString keyFilePath, QString fallbackFilePath, QObject *parent = nullptr);

    /// The user-only file in the user's application-data folder.
    static QString defaultFallbackPath();

    /// Reads the pair: the credential store, else the user-only file, else the key file.
    void read(std::function<void(std::optional<Keys>)> done);
    /// Stores the pair in the credential store, or in the user-only file where the store fails.
    void write(const Keys &keys, std::function<void(bool stored)> done);

    /// Forgets the pair: the credential store's entry and the user-only file (the older key file
    /// in the resource folder is left alone). `done` says whether no stored pair remains.
    void forget(std::function<void(bool forgotten)> done);

    /// The consumer secret to use with `settings` (read from `stored`): a secret in the settings
    /// is moved into the store and removed from `stored` once it is kept there; without one, the
    /// stored secret is used. `done` gets the settings with the secret filled in (empty if none).
    void loadConsumerSecret(TwitterApiSettings settings, QSettings *stored, std::function<void(TwitterApiSettings)> done);
    /// The user-only file that holds the consumer secret where no credential store runs.
    QString consumerSecretFilePath() const;

    /// A pair from a JSON file, or none when the file is absent, unreadable or incomplete.
    static std::optional<Keys> readKeysFile(const QString &path);
    /// Writes the pair to a file readable and writable by its owner only.
    static bool writeUserOnlyFile(const QString &path, const Keys &keys, QString *error);
    /// Writes `json` to a file readable and writable by its owner only.
    static bool writeUserOnlyText(const QString &path, const QByteArray &json, QString *error);
    /// The pair as the JSON text the files and the credential store hold.
    static QByteArray keysJson(const Keys &keys);
    /// The pair in a JSON text, or none when either member is missing or empty.
    static std::optional<Keys> keysFromJson(const QByteArray &json);

private:
    std::optional<Keys> readFiles() const;
    /// Reads an entry of the store, else the file: `done` gets its JSON text (empty when absent).
    void readEntry(const QString &entry, const QString &file, std::function<void(QByteArray)> done);
    /// Writes an entry to the store, else to the user-only file.
    void writeEntry(const QString &entry, const QString &file, const QByteArray &json, std::function<void(bool)> done);

    QString m_keyFilePath;
    QString m_fallbackFilePath;
};
