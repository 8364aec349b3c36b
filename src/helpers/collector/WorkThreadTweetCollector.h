// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/BatchFileWriter.h"
#include "collector/OAuth1Signer.h"
#include "collector/ReconnectBackoff.h"
#include "collector/TweetCollectorInputs.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class MyListener;
class TwitterRestClient;
class TwitterStream;

/// The collector's worker for one run: writes every record it receives from the Twitter API, one a
/// line, into numbered batch files in the storage folder.
///
/// Live collection: run() waits for the start time if one is set, turns screen names to follow
/// into ids, opens the sample or filter stream and returns; the stream is read on its own thread
/// and each message comes back, queued, to reportHit on the thread this object lives on (the GUI
/// thread in the program). History collection: run() walks the accounts' timelines page by page
/// and calls reportHit on the worker's thread.
///
/// A live stream that ends or fails is said at once (signalStreamEnded) and opened again after a
/// wait (ReconnectBackoff: signalReconnecting for each attempt, signalStreamResumed when records
/// come again); a refused token (401) is not retried but reported as an error.
///
/// A run ends by its own rules (end time, maximum, end of the walk: signalFinished), on an error
/// (signalError) or when stopped (stopListener: nothing more is written or signalled). The object
/// must outlive its stream: deleteWhenDone() hands it over to delete itself once both are over.
class WorkThreadTweetCollector : public QThread
{
    Q_OBJECT

public:
    explicit WorkThreadTweetCollector(TweetCollectorInputs inputs, QObject *parent = nullptr);
    /// Stops the run and waits for its thread and stream; prefer deleteWhenDone().
    ~WorkThreadTweetCollector() override;

    /// The current batch number.
    int batchId() const { return m_batchId.load(); }
    /// Records counted so far, from start_count on.
    qint64 hitCount() const { return m_hitCount.load(); }

    /// Stops the run from the interface thread: the stream ends, the history walk ends at its next
    /// check and a wait for the start time ends at once. A stopped worker writes and signals nothing more.
    void stopListener();
    /// Deletes this object (later, on its own thread) once the run's thread and stream are over.
    void deleteWhenDone();

public slots:
    /// Handles one record: end time, count, maximum, write, report, batch switch.
    void reportHit(const QByteArray &message);
    /// Ends the stream, if any, and reports the error.
    void reportError(const QString &status);
    /// Reports the end of the run, once and never after a stop, and closes the batch file.
    void reportFinished();
    /// Closes the batch file and opens the next one.
    void changeBatch();

signals:
    /// After each stored record: the running count, and the record while the count is at most
    /// maxReportedHits (a null text after that).
    void signalHit(qint64 count, const QString &text);
    /// A stream's error status, or the error of a failed request.
    void signalError(const QString &status);
    /// The run ended by its own rules.
    void signalFinished(bool finished);
    /// True when the wait for the start time begins, false when it is over.
    void signalSleepStatus(bool waiting);
    /// The live stream's connection is over, for `reason` (an HTTP status, a network error's text);
    /// not signalled after a stop, an end by the run's own rules or a refused token.
    void signalStreamEnded(const QString &reason);
    /// The stream is opened again in `delayMs` milliseconds: attempt `attempt` since records last came.
    void signalReconnecting(int attempt, qint64 delayMs);
    /// Records come again after a reconnection.
    void signalStreamResumed();

protected:
    void run() override;

private:
    bool waitForStart();
    /// Opens the stream; false when it was not opened (stopped, or a failed lookup).
    bool openStream();
    /// Makes and opens a new stream with the run's parameters; m_lock is held. False once stopped.
    bool connectStreamLocked();
    /// The stream's failure (an HTTP status or an error's text), handed on by the listener.
    void streamFailed(const QString &status);
    /// The reconnection wait is over: a new stream.
    void reconnect();
    std::optional<QStringList> twitterValuesToIDs(const QStringList &values);
    std::optional<QStringList> twitterValuesToScreenNames(const QStringList &values);
    std::optional<QStringList> resolveAccounts(const QStringList &values, bool toIds);
    void get_all_tweets();
    void endStream();
    void streamOver(const QString &reason);
    void flushBatch();
    void threadOver();
    void deleteIfDone();
    bool stopped() const { return m_stopped.load(); }

    TweetCollectorInputs m_inputs;
    OAuth1Signer m_signer;
    std::optional<qint64> m_maxHits;
    BatchFileWriter m_batch;
    QTimer m_flushTimer; // live records: one flush once the records at hand are written
    std::atomic<int> m_batchId;
    std::atomic<qint64> m_hitCount;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_stopAllTweets{false};

    std::mutex m_lock; // guards the stream's creation against a stop, and the start-time wait
    std::condition_variable m_wake;
    std::unique_ptr<MyListener> m_listener;
    std::unique_ptr<TwitterStream> m_stream;
    std::unique_ptr<TwitterRestClient> m_rest; // made and used on the worker's thread
    QueryItems m_streamParameters;
    ReconnectBackoff m_backoff;
    QTimer m_reconnectTimer;
    QString m_failure;          // the current stream's failure, until its end is handled
    bool m_reconnected = false; // opened again, no record yet
    std::atomic<bool> m_streamOver{true};
    bool m_threadOver = false;
    bool m_deleteWhenDone = false;
};
