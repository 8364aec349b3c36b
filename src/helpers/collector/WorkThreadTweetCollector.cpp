// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/WorkThreadTweetCollector.h"

#include "Console.h"
#include "NumberText.h"
#include "collector/MyListener.h"
#include "collector/TwitterRestClient.h"
#include "collector/TwitterStream.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Only a non-empty run of ASCII digits counts as a user id: "123" is an id, while "abc1" and ""
// are treated as screen names.
bool isUserId(const QString &value)
{
    if (value.isEmpty())
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The page's oldest id minus 1, the max_id of the next page; empty when the id is unusable.
QString belowId(const std::string &id)
{
    bool ok = false;
    const quint64 value = QByteArray::fromStdString(id).toULongLong(&ok);
    // The zero check keeps 0 - 1 from wrapping to the largest quint64. For example, "1000" gives
    // "999", while "0" or a non-number gives an empty text, which ends that timeline's walk.
    return ok && value > 0 ? QString::number(value - 1) : QString();
}

// Strips any mix of trailing CR and LF, so "{…}\r\n" becomes "{…}". A record made only of line
// ends becomes empty.
QByteArray withoutLineEnd(const QByteArray &record)
{
    int end = record.size();
    while (end > 0 && (record.at(end - 1) == '\r' || record.at(end - 1) == '\n'))
        --end;
    return record.left(end);
}

} // namespace

// The live tab (0) is capped by maxHits and every other tab by maxHistoryHits. The signer takes
// the consumer pair and the access-token pair from twitter_keys.
WorkThreadTweetCollector::WorkThreadTweetCollector(TweetCollectorInputs inputs, QObject *parent)
    : QThread(parent)
    , m_inputs(std::move(inputs))
    , m_signer({m_inputs.consumer_key, m_inputs.consumer_secret, m_inputs.twitter_keys.value(QStringLiteral("access_token_key")),
                m_inputs.twitter_keys.value(QStringLiteral("access_token_secret"))})
    , m_maxHits(m_inputs.tabIndex == 0 ? m_inputs.maxHits : m_inputs.maxHistoryHits)
    , m_batch(m_inputs.path)
    , m_batchId(m_inputs.batch_id)
    , m_hitCount(m_inputs.start_count)
    , m_backoff(m_inputs.backoff)
{
    // Half of the self-deletion handshake: deleteIfDone also needs deleteWhenDone() and the
    // stream's end.
    connect(this, &QThread::finished, this, &WorkThreadTweetCollector::threadOver);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &WorkThreadTweetCollector::reconnect);
    // A single-shot zero-interval timer flushes once, after the records already queued to the
    // event loop have been written.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    connect(&m_flushTimer, &QTimer::timeout, this, &WorkThreadTweetCollector::flushBatch);
}

WorkThreadTweetCollector::~WorkThreadTweetCollector()
{
    // Stopping first lets a start-time wait or a history walk return, so wait() does not block for
    // their whole length.
    stopListener();
    wait();
    m_stream.reset();
    m_batch.close();
}

void WorkThreadTweetCollector::run()
{
    QString folderError;
    if (!BatchFileWriter::canWriteIn(m_inputs.path, &folderError)) {
        // Nothing could be stored: say so rather than count records that are lost.
        reportError(folderError);
        return;
    }
    // Each run restarts the count at start_count and opens the batch under the current batch id.
    m_batch.begin(m_batchId.load());
    m_hitCount = m_inputs.start_count;
    m_finished = false;
    m_rest = std::make_unique<TwitterRestClient>(m_inputs.api, m_signer);
    // History runs write and close here. A live run returns once the stream is open and keeps the
    // batch open for records that arrive later through reportHit. The batch is closed only if the
    // start wait or the opening failed.
    if (m_inputs.tabIndex == 1) {
        get_all_tweets();
        m_batch.close();
    } else if (m_inputs.startTime && !waitForStart()) {
        m_batch.close();
    } else {
        if (!openStream())
            m_batch.close();
    }
    // The REST client exists only during run(); the follow lookups inside openStream have already
    // used it.
    m_rest.reset();
}

bool WorkThreadTweetCollector::waitForStart()
{
    emit signalSleepStatus(true);
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Waits in steps of at most a minute against the wall clock, so that a suspended machine
        // or a changed clock still starts on time.
        while (!stopped()) {
            // The remaining time is recomputed on each step. With 150000 ms left, the waits are
            // 60000, 60000 and 30000 ms. stopListener's notify_all ends a step early.
            const qint64 remaining = QDateTime::currentDateTime().msecsTo(*m_inputs.startTime);
            if (remaining <= 0)
                break;
            m_wake.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(remaining, 60000)));
        }
    }
    // A stop during the wait returns without signalling the end of the sleep.
    if (stopped())
        return false;
    emit signalSleepStatus(false);
    return true;
}

bool WorkThreadTweetCollector::openStream()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Created under m_lock so that a concurrent stopListener either sees this listener and
        // stops it, or runs before it exists.
        m_listener = std::make_unique<MyListener>();
    }
    // The listener's signals come from the stream's side and are queued to this object's thread.
    connect(m_listener.get(), &MyListener::signalHit, this, &WorkThreadTweetCollector::reportHit, Qt::QueuedConnection);
    // A stream's failure is handled with its end (streamOver), which follows it in the same queue.
    connect(m_listener.get(), &MyListener::signalError, this, &WorkThreadTweetCollector::streamFailed, Qt::QueuedConnection);

    QueryItems parameters;
    if (m_inputs.languages)
        parameters.append({QStringLiteral("language"), m_inputs.languages->join(QLatin1Char(','))});
    // The sample stream gets only the language filter. A failed follow lookup has already been
    // reported, so the stream is not opened.
    if (!m_inputs.collectSample) {
        std::optional<QStringList> follow;
        if (m_inputs.follow) {
            follow = twitterValuesToIDs(*m_inputs.follow);
            if (!follow)
                return false;
        }
        if (m_inputs.track)
            parameters.append({QStringLiteral("track"), m_inputs.track->join(QLatin1Char(','))});
        if (follow)
            parameters.append({QStringLiteral("follow"), follow->join(QLatin1Char(','))});
        if (m_inputs.locations) {
            QStringList numbers;
            for (double number : *m_inputs.locations)
                numbers << realQText(number);
            parameters.append({QStringLiteral("locations"), numbers.join(QLatin1Char(','))});
        }
    }

    // Kept so that reconnect() opens each later stream with the same parameters.
    m_streamParameters = parameters;
    std::lock_guard<std::mutex> lock(m_lock);
    return connectStreamLocked();
}

bool WorkThreadTweetCollector::connectStreamLocked()
{
    // The caller holds m_lock, as stopListener does, so no stream can be created after a stop has
    // ended the current one.
    if (stopped())
        return false;
    // The old stream goes before the new one is made, and every stream shares the one listener.
    m_stream.reset();
    m_stream = std::make_unique<TwitterStream>(m_signer, m_listener.get());
    m_stream->moveToThread(thread());
    connect(m_stream.get(), &TwitterStream::signalEnded, this, &WorkThreadTweetCollector::streamOver, Qt::QueuedConnection);
    // deleteIfDone waits for this to turn true again, when streamOver handles this stream's end.
    m_streamOver = false;
    if (m_inputs.collectSample)
        m_stream->get(m_inputs.api.sampleStreamUrl(), m_streamParameters);
    else
        m_stream->post(m_inputs.api.filterStreamUrl(), m_streamParameters);
    return true;
}

void WorkThreadTweetCollector::streamFailed(const QString &status)
{
    m_failure = status;
}

void WorkThreadTweetCollector::reconnect()
{
    // The reconnection timer may still fire after a stop or a finish.
    if (stopped() || m_finished)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // The first record on the new stream sees this flag and emits signalStreamResumed.
    m_reconnected = connectStreamLocked();
}

std::optional<QStringList> WorkThreadTweetCollector::twitterValuesToIDs(const QStringList &values)
{
    return resolveAccounts(values, true);
}

std::optional<QStringList> WorkThreadTweetCollector::twitterValuesToScreenNames(const QStringList &values)
{
    return resolveAccounts(values, false);
}

std::optional<QStringList> WorkThreadTweetCollector::resolveAccounts(const QStringList &values, bool toIds)
{
    // Values of digits only are user ids, the others screen names; those of the other kind are
    // looked up in one request and follow the kept ones in the order the service returns them.
    QStringList ids;
    QStringList names;
    for (const QString &value : values)
        (isUserId(value) ? ids : names) << value;
    // kept refers to ids or names, so the lookup results are appended in place. With
    // {"123","alice"} and toIds, the result is "123" followed by alice's id. Duplicates are kept.
    QStringList &kept = toIds ? ids : names;
    const QStringList &asked = toIds ? names : ids;
    if (!asked.isEmpty()) {
        QString error;
        const std::optional<QStringList> found =
            toIds ? m_rest->lookupIds(asked, &error) : m_rest->lookupScreenNames(asked, &error);
        if (!found) {
            reportError(error);
            return std::nullopt;
        }
        kept << *found;
    }
    return kept;
}

void WorkThreadTweetCollector::get_all_tweets()
{
    // With no accounts given, the list is empty and the run finishes straight away.
    const std::optional<QStringList> names = twitterValuesToScreenNames(m_inputs.historyIDScreenNames.value_or(QStringList()));
    if (!names)
        return;
    qint64 total = 0;
    for (const QString &name : *names) {
        QString maxId;
        while (true) {
            // A stop is checked before each later page and before each record.
            if (!maxId.isEmpty() && m_stopAllTweets)
                return;
            QString error;
            const auto page = m_rest->userTimeline(name, m_inputs.include_history_retweets, maxId, &error);
            if (!page) {
                reportError(error);
                return;
            }
            // An empty page ends this account's walk.
            if (page->empty())
                break;
            for (const TweetJsonRewriter::Record &post : *page) {
                if (m_stopAllTweets)
                    return;
                ++total;
                // total counts across all accounts from 0. With a maximum of 100, the 101st record
                // finishes the run unwritten.
                if (m_maxHits && total > *m_maxHits) {
                    reportFinished();
                    return;
                }
                // The newline is appended only to be stripped again by reportHit; history records
                // are handled on the worker's thread.
                reportHit(QByteArray::fromStdString(post.json) + '\n');
            }
            // History records never start the flush timer (tab 1), so each page is flushed here.
            flushBatch();
            // If the page's oldest id is 500, the next max_id is 499. If the previous max_id was
            // already 499 or lower, the walk stops.
            const QString below = belowId(page->back().id);
            // Each page must reach further back, or the walk would go round for ever.
            if (below.isEmpty() || (!maxId.isEmpty() && below.toULongLong() >= maxId.toULongLong())) {
                Console::line(QStringLiteral("The timeline of %1 gives no older page").arg(name));
                break;
            }
            maxId = below;
        }
    }
    reportFinished();
}

void WorkThreadTweetCollector::reportHit(const QByteArray &message)
{
    // Once the run is finished or stopped, records are dropped.
    if (m_finished || stopped())
        return;
    if (m_backoff.attempts() > 0)
        m_backoff.reset(); // records come: the next failure waits from the start again
    if (m_reconnected) {
        m_reconnected = false;
        emit signalStreamResumed();
    }
    // The end time is checked only when a record arrives, so a silent stream does not finish on
    // its own.
    if (m_inputs.endTime && QDateTime::currentDateTime() > *m_inputs.endTime) {
        endStream();
        reportFinished();
        return;
    }
    // With start_count 0 and a maximum of 10, the 11th record gives count 11 > 10: it is not
    // written, and m_hitCount stays at 10.
    const qint64 count = m_hitCount.load() + 1;
    if (m_maxHits && count > *m_maxHits) {
        endStream();
        reportFinished();
        return;
    }
    m_hitCount = count;
    const QByteArray record = withoutLineEnd(message);
    if (!m_batch.write(record))
        Console::line(QStringLiteral("Error on_data: ") + m_batch.errorString());
    else if (m_inputs.tabIndex == 0 && !m_flushTimer.isActive())
        m_flushTimer.start(); // live records arrive on this object's thread
    // Past maxReportedHits, only the count is reported.
    emit signalHit(count, count <= m_inputs.maxReportedHits ? QString::fromUtf8(record) : QString());
    // With batch_size 1000, the batch changes right after records 1000, 2000 and so on.
    if (count % m_inputs.batch_size == 0)
        changeBatch();
}

void WorkThreadTweetCollector::reportError(const QString &status)
{
    // After a stop, errors are not reported.
    if (stopped())
        return;
    endStream();
    emit signalError(status);
}

void WorkThreadTweetCollector::reportFinished()
{
    if (m_finished || stopped())
        return;
    // Set before signalling, so later records and a second call do nothing.
    m_finished = true;
    m_batch.close();
    emit signalFinished(true); // last: a receiver may end this worker's life
}

void WorkThreadTweetCollector::changeBatch()
{
    const int next = m_batchId.load() + 1;
    m_batchId = next;
    m_batch.begin(next); // its file comes with its first record
}

void WorkThreadTweetCollector::stopListener()
{
    {
        // Taking m_lock orders this against connectStreamLocked and the start-time wait. The
        // notify happens after the lock is released.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        m_stopAllTweets = true;
        endStream();
    }
    m_wake.notify_all();
}

void WorkThreadTweetCollector::endStream()
{
    if (m_listener)
        m_listener->stopMe = true;
    // Closing at once frees the connection: the service allows one stream per account.
    if (m_stream)
        m_stream->close();
}

void WorkThreadTweetCollector::streamOver(const QString &reason)
{
    m_streamOver = true;
    // The listener's failure status takes precedence over the stream's own reason, then is cleared
    // so the next stream starts without it.
    const QString why = m_failure.isEmpty() ? reason : m_failure;
    m_failure.clear();
    m_reconnected = false;
    // No reconnection after a stop or a finish. This stream's end may be the last condition
    // deleteIfDone needs.
    if (stopped() || m_finished) {
        m_batch.close();
        deleteIfDone();
        return;
    }
    flushBatch();
    // Compared as a status text, e.g. "401" as passed by streamFailed or signalEnded.
    if (why == QLatin1String("401")) {
        // The token or the consumer was refused: opening again cannot help, the user must act.
        reportError(why);
        deleteIfDone();
        return;
    }
    emit signalStreamEnded(why);
    // The backoff grows with each attempt until reportHit resets it. QTimer takes int
    // milliseconds, hence the clamp.
    const ReconnectBackoff::Milliseconds wait = m_backoff.next(ReconnectBackoff::failureOf(why));
    Console::line(QStringLiteral("The stream ended (%1); opening it again in %2 ms, attempt %3")
                      .arg(why).arg(wait.count()).arg(m_backoff.attempts()));
    emit signalReconnecting(m_backoff.attempts(), qint64(wait.count()));
    m_reconnectTimer.start(int(std::min<qint64>(wait.count(), std::numeric_limits<int>::max())));
}

void WorkThreadTweetCollector::flushBatch()
{
    // Flush failures are only logged; the run continues.
    if (!m_batch.flush())
        Console::line(QStringLiteral("Error on_data: ") + m_batch.errorString());
}

void WorkThreadTweetCollector::threadOver()
{
    wait(); // finished is signalled just before the thread is marked as ended
    m_threadOver = true;
    deleteIfDone();
}

void WorkThreadTweetCollector::deleteWhenDone()
{
    m_deleteWhenDone = true;
    stopListener();
    // A thread that never started, or has already ended, emits no further finished signal, so it
    // is marked over here.
    if (!isRunning())
        m_threadOver = true;
    deleteIfDone();
}

void WorkThreadTweetCollector::deleteIfDone()
{
    // m_streamOver starts true, so a run that never opened a stream is deleted once its thread is
    // over.
    if (m_deleteWhenDone && m_threadOver && m_streamOver)
        deleteLater();
}
