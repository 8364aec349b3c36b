// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchCollect.h"

#include "BenchArgs.h"
#include "collector/WorkThreadTweetCollector.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Returns nullopt for an absent or empty option, otherwise the comma-split list. Empty entries are
// kept, so "a,,b" gives three items.
std::optional<QStringList> listOption(const BenchArgs &args, const char *name)
{
    const QString value = args.option(QString::fromLatin1(name));
    if (value.isEmpty())
        return std::nullopt;
    return value.split(QLatin1Char(','));
}

// ok is only ever cleared, so one unparsable time makes the whole input invalid. The invalid
// QDateTime is still returned, not nullopt, so the field is set.
std::optional<QDateTime> timeOption(const BenchArgs &args, const char *name, bool *ok)
{
    const QString value = args.option(QString::fromLatin1(name));
    if (value.isEmpty())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value, Qt::ISODate);
    *ok = *ok && time.isValid();
    return time;
}

// A value that is not a number becomes 0 rather than nullopt.
std::optional<qint64> numberOption(const BenchArgs &args, const char *name)
{
    const QString value = args.option(QString::fromLatin1(name));
    return value.isEmpty() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

bool readInputs(const BenchArgs &args, TweetCollectorInputs &in)
{
    bool ok = true;
    in.api.apiBase = QUrl(args.option(QStringLiteral("api-base")));
    in.api.streamBase = QUrl(args.option(QStringLiteral("stream-base")));
    in.consumer_key = args.option(QStringLiteral("consumer-key"));
    in.consumer_secret = args.option(QStringLiteral("consumer-secret"));
    in.twitter_keys = {{QStringLiteral("access_token_key"), args.option(QStringLiteral("token"))},
                       {QStringLiteral("access_token_secret"), args.option(QStringLiteral("token-secret"))}};
    in.path = args.option(QStringLiteral("folder"));
    // --batch-size has no default: when absent it reads as 0 and fails the final check. --batch-id
    // defaults to 1 and --start-count to 0.
    in.batch_size = args.option(QStringLiteral("batch-size")).toInt();
    in.batch_id = args.option(QStringLiteral("batch-id"), QStringLiteral("1")).toInt();
    in.start_count = args.option(QStringLiteral("start-count"), QStringLiteral("0")).toLongLong();
    in.maxHits = numberOption(args, "max");
    in.startTime = timeOption(args, "start", &ok);
    in.endTime = timeOption(args, "end", &ok);
    in.languages = listOption(args, "languages");
    in.collectSample = args.flag(QStringLiteral("sample"));
    in.track = listOption(args, "track");
    in.follow = listOption(args, "follow");
    // Every comma-separated entry must parse as a double. A bad entry clears ok, yet the list,
    // with 0 in its place, is still stored.
    if (const std::optional<QStringList> numbers = listOption(args, "locations")) {
        QList<double> locations;
        for (const QString &number : *numbers) {
            bool isNumber = false;
            locations << number.toDouble(&isNumber);
            ok = ok && isNumber;
        }
        in.locations = locations;
    }
    in.historyIDScreenNames = listOption(args, "history");
    in.maxHistoryHits = numberOption(args, "max-history");
    in.include_history_retweets = args.flag(QStringLiteral("retweets"));
    // Giving --history selects tab 1 (the history walk), and otherwise tab 0 is used. The
    // quit-on-thread-end handler in collectCommand relies on this value.
    in.tabIndex = in.historyIDScreenNames ? 1 : 0;
    // Needs valid URLs, a folder, positive batch numbers, and at least one of --sample, --track,
    // --follow, --locations or --history. The key options are copied but not checked here.
    return ok && in.api.apiBase.isValid() && in.api.streamBase.isValid() && !in.path.isEmpty() && in.batch_size > 0
           && in.batch_id > 0 && (in.collectSample || in.track || in.follow || in.locations || in.tabIndex == 1);
}

} // namespace

int collectCommand(const BenchArgs &args)
{
    TweetCollectorInputs in;
    if (!readInputs(args, in)) {
        std::fprintf(stderr, "collect needs --api-base, --stream-base, the four keys, --folder, --batch-size and "
                             "--sample, a filter or --history (see BenchCollect.h)\n");
        return 2;
    }
    // All handlers are connected before start(), so no signal the worker emits early is missed.
    WorkThreadTweetCollector worker(in);
    int status = 0;
    qint64 records = 0;
    // records keeps the latest count the worker reports, not a running sum. The final rate
    // therefore subtracts start_count.
    QObject::connect(&worker, &WorkThreadTweetCollector::signalHit, [&records](qint64 count, const QString &) {
        records = count;
        std::printf("hit %lld\n", static_cast<long long>(count));
    });
    // An error sets the exit status to 1 and ends the event loop, even though the stream may still
    // be open.
    QObject::connect(&worker, &WorkThreadTweetCollector::signalError, [&status](const QString &text) {
        std::printf("error %s\n", qPrintable(text));
        status = 1;
        QCoreApplication::quit();
    });
    QObject::connect(&worker, &WorkThreadTweetCollector::signalFinished, [] {
        std::printf("finished\n");
        QCoreApplication::quit();
    });
    QObject::connect(&worker, &WorkThreadTweetCollector::signalSleepStatus,
                     [](bool waiting) { std::printf("sleep %s\n", waiting ? "true" : "false"); });
    QObject::connect(&worker, &WorkThreadTweetCollector::signalStreamEnded, [] { QCoreApplication::quit(); });
    // A history walk that ends without a signal (nothing to say) ends with its thread.
    QObject::connect(&worker, &QThread::finished, [&in] {
        if (in.tabIndex == 1)
            QCoreApplication::quit();
    });

    QElapsedTimer clock;
    clock.start();
    worker.start();
    // Blocks in the event loop, which delivers the worker's signals to the handlers above, until
    // one of them calls quit().
    QCoreApplication::exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // stopListener() runs only after the loop has ended, and the timing is already taken, so
    // stopping is not counted.
    worker.stopListener();
    // For example, --start-count 100, a last hit of 600 and 10 s give records=500 and
    // records_per_s=50. With zero seconds the rate prints 0.
    std::printf("records=%lld seconds=%.4f records_per_s=%.0f\n", static_cast<long long>(records - in.start_count),
                seconds, seconds > 0 ? double(records - in.start_count) / seconds : 0.0);
    std::fflush(stdout);
    return status;
}
