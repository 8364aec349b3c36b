// SPDX-License-Identifier: GPL-3.0-or-later
// The collector's worker against the local fake of the Twitter API: streams, lookups, the history
// walk, batch files, errors; and the stream framing and history rewriting it relies on.
#include "FakeTwitterApiThread.h"
#include "collector/ReconnectBackoff.h"
#include "collector/StreamFramer.h"
#include "collector/TweetJsonRewriter.h"
#include "collector/WorkThreadTweetCollector.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArrayList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    // Dropping the empty piece after the final newline makes "x\ny\n" give two lines, not three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList batchFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // mid(6) skips "batch_" and the number is compared numerically, so batch_10.jsonl sorts
        // after batch_9.jsonl, as a plain name sort would not.
        return a.mid(6).toInt() < b.mid(6).toInt();
    });
    return names;
}

// What every signal of one worker brought.
struct Outcome {
    // counts and texts grow together, one entry for each signalHit, so the same index refers to
    // the same hit in both.
    QList<qint64> counts;
    QStringList texts;
    QStringList errors;
    int finished = 0;
    int streamEnded = 0;
    QList<bool> sleeps;
    // Filled only by record(); the signalStreamEnded connection in run() takes no reason.
    QStringList endReasons;
    // attempts and delays grow together, one entry for each signalReconnecting.
    QList<int> attempts;
    QList<qint64> delays;
    // Incremented by record() on each signalStreamResumed.
    int resumed = 0;
};

} // namespace

class TestCollector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void framing_data();
    void framing();
    void rewriting_data();
    void rewriting();

    void batchesUpToMaximum();
    void textsOfFirstHitsOnly();
    void restartContinuesInFreshBatch();
    void followListGetsLookedUpIds();
    void historyWalk_data();
    void historyWalk();
    void errorsReported_data();
    void errorsReported();
    void trailingLineEndsRemoved();
    void waitForStartEndsOnStop();
    void backoffSequences_data();
    void backoffSequences();
    void httpErrorsAreRetried_data();
    void httpErrorsAreRetried();
    void serverStoppedMidStream();

private:
    TweetCollectorInputs inputs() const;
    /// Gathers every signal of `worker` into `outcome` while `context` lives.
    static void record(WorkThreadTweetCollector *worker, Outcome &outcome, QObject *context);
    /// Runs a worker until it finishes, fails or its stream ends; returns what it signalled.
    Outcome run(const TweetCollectorInputs &in, WorkThreadTweetCollector **keep = nullptr);

    // A fresh fake server is made for each test by init(), so the request log and any plans start
    // empty.
    std::unique_ptr<FakeTwitterApiThread> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The current test's worker, held here so that cleanup() can destroy it before the server.
    std::unique_ptr<WorkThreadTweetCollector> m_worker;
};

void TestCollector::init()
{
    m_server = std::make_unique<FakeTwitterApiThread>();
    QVERIFY(m_server->isListening());
    m_folder = std::make_unique<QTemporaryDir>();
}

void TestCollector::cleanup()
{
    // The worker goes first so that no request can reach the server after its signature failures
    // are read.
    m_worker.reset();
    // Every request of the collector must have been signed as the service checks it.
    const QStringList failures = m_server->api()->signatureFailures();
    m_server.reset();
    // errorsReported is exempt because its wrongly signed row makes a failure that the test checks
    // itself.
    QVERIFY2(failures.isEmpty() || QTest::currentTestFunction() == QByteArray("errorsReported"), qPrintable(failures.join(u'\n')));
}

TweetCollectorInputs TestCollector::inputs() const
{
    TweetCollectorInputs in;
    // These credentials are the ones the fake server checks each request's signature against.
    in.consumer_key = FakeTwitterApi::ConsumerKey;
    in.consumer_secret = FakeTwitterApi::ConsumerSecret;
    in.twitter_keys = {{QStringLiteral("access_token_key"), FakeTwitterApi::AccessToken},
                       {QStringLiteral("access_token_secret"), FakeTwitterApi::AccessSecret}};
    in.path = m_folder->path();
    // Both bases point the worker at the local fake server in place of the real service.
    in.api.apiBase = QUrl(m_server->api()->apiBase());
    in.api.streamBase = QUrl(m_server->api()->streamBase());
    return in;
}

Outcome TestCollector::run(const TweetCollectorInputs &in, WorkThreadTweetCollector **keep)
{
    Outcome outcome;
    // Stored in m_worker, so a pointer handed back through keep stays valid until the next run()
    // or cleanup().
    m_worker = std::make_unique<WorkThreadTweetCollector>(in);
    WorkThreadTweetCollector *worker = m_worker.get();
    QObject context; // the connections end with this call
    // Set by an error, by finishing or by the stream ending; any one of the three ends the wait
    // below.
    bool over = false;
    connect(worker, &WorkThreadTweetCollector::signalHit, &context, [&](qint64 count, const QString &text) {
        outcome.counts << count;
        outcome.texts << text;
    });
    connect(worker, &WorkThreadTweetCollector::signalError, &context, [&](const QString &status) {
        outcome.errors << status;
        over = true;
    });
    connect(worker, &WorkThreadTweetCollector::signalFinished, &context, [&] {
        ++outcome.finished;
        over = true;
    });
    connect(worker, &WorkThreadTweetCollector::signalStreamEnded, &context, [&] {
        ++outcome.streamEnded;
        over = true;
    });
    connect(worker, &WorkThreadTweetCollector::signalSleepStatus, &context, [&](bool waiting) { outcome.sleeps << waiting; });
    connect(worker, &WorkThreadTweetCollector::signalReconnecting, &context, [&](int attempt, qint64 delay) {
        outcome.attempts << attempt;
        outcome.delays << delay;
    });
    worker->start();
    // After twenty seconds only a warning is printed; the caller's comparisons then show what was
    // signalled.
    if (!QTest::qWaitFor([&] { return over; }, 20000))
        qWarning("the worker neither finished nor failed");
    // Anything still queued (a record after the end) must be ignored: let it arrive.
    QTest::qWait(50);
    // Waits for the worker's thread to end, so the worker is no longer running when the outcome is
    // returned.
    worker->wait();
    if (keep)
        *keep = worker;
    return outcome;
}

void TestCollector::framing_data()
{
    // In these rows a message ends at CR LF, and lines that are empty or hold only a space are
    // keep-alives that never reach the sink.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("messages and keep-alives") << QByteArray("{\"a\":1}\r\n\r\n{\"b\":2}\r\n \r\n{\"c\":3}\r\n")
                                              << QByteArrayList{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"};
    // A bare LF does not end a message: it stays inside it, even just before the terminating CR
    // LF.
    QTest::newRow("bare LF stays inside") << QByteArray("{\"a\":\n1}\r\n{\"b\":2}\n\r\n")
                                          << QByteArrayList{"{\"a\":\n1}", "{\"b\":2}\n"};
    // The message without its CR LF is held back and never delivered.
    QTest::newRow("unfinished last message held") << QByteArray("{\"a\":1}\r\n{\"b\"") << QByteArrayList{"{\"a\":1}"};
    // Only the final CR LF ends the message, so the CR before it stays as part of the message.
    QTest::newRow("CR CR LF") << QByteArray("{}\r\r\n") << QByteArrayList{"{}\r"};
}

void TestCollector::framing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, expected);
    // Every way of cutting the bytes in two, and byte by byte, frames alike.
    for (int cut = 0; cut <= bytes.size() + 1; ++cut) {
        StreamFramer framer;
        QByteArrayList got;
        const auto sink = [&got](const QByteArray &m) {
            got << m;
            // Returning true tells the framer to go on delivering messages.
            return true;
        };
        if (cut <= bytes.size()) {
            framer.feed(bytes.left(cut), sink);
            framer.feed(bytes.mid(cut), sink);
        } else {
            for (char c : bytes)
                framer.feed(QByteArray(1, c), sink);
        }
        QCOMPARE(got, expected);
    }
    StreamFramer small(8);
    // Ten bytes with no terminator exceed the limit of 8, so feed returns false and overflowed()
    // reports it.
    QVERIFY(!small.feed("0123456789", [](const QByteArray &) { return true; }));
    QVERIFY(small.overflowed());
}

void TestCollector::rewriting_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("id");
    // Keys keep their order, separators become ", " and ": ", and numbers keep the exact text they
    // were sent with; with no id_str, the top-level id is taken.
    QTest::newRow("order, separators, numbers as sent")
        << QByteArray("{\"z\":1,\"id\":1234567890123456789,\"a\":[1.50E+2,-0.0,true,null],\"o\":{}}")
        << QByteArray("{\"z\": 1, \"id\": 1234567890123456789, \"a\": [1.50E+2, -0.0, true, null], \"o\": {}}")
        << QByteArray("1234567890123456789");
    QTest::newRow("outside ASCII and escapes")
        << QByteArray("{ \"t\" : \"caf\xc3\xa9 \\u00E9 \xe2\x98\x95 \xf0\x9f\x98\x80 \\ud83d\\ude00 \\/ \\\" \\\\ \\t \\u0041 \x7f\" }")
        << QByteArray("{\"t\": \"caf\\u00e9 \\u00e9 \\u2615 \\ud83d\\ude00 \\ud83d\\ude00 / \\\" \\\\ \\t A \\u007f\"}")
        << QByteArray();
    // id_str is preferred over the nested user.id, which is never taken as the record's id.
    QTest::newRow("id from id_str, nested id ignored")
        << QByteArray("{\"user\":{\"id\":5},\"id_str\":\"77\"}") << QByteArray("{\"user\": {\"id\": 5}, \"id_str\": \"77\"}")
        << QByteArray("77");
    // Found by fuzzing: the id is the string's value, however its characters are escaped.
    QTest::newRow("id from an escaped id_str")
        << QByteArray("{\"id_str\":\"\\u0037\\/7\"}") << QByteArray("{\"id_str\": \"7/7\"}") << QByteArray("7/7");
}

void TestCollector::rewriting()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, id);
    TweetJsonRewriter::Record record;
    QVERIFY(TweetJsonRewriter::rewrite(json.toStdString(), record));
    QCOMPARE(QByteArray::fromStdString(record.json), expected);
    QCOMPARE(QByteArray::fromStdString(record.id), id);
    // Cut short anywhere, the text is refused.
    for (int length = 0; length < json.size(); ++length) {
        TweetJsonRewriter::Record partial;
        // Every proper prefix must be refused; the empty text is left free to go either way.
        QVERIFY(!TweetJsonRewriter::rewrite(json.left(length).toStdString(), partial) || length == 0);
    }
}

void TestCollector::batchesUpToMaximum()
{
    FakeTwitterApi::StreamPlan plan;
    // Forty messages against a maximum of 25 and batches of 10 should give files of 10, 10 and 5
    // lines and a single finish.
    plan.messages = 40;
    m_server->api()->setStreamPlan(plan);
    TweetCollectorInputs in = inputs();
    in.batch_size = 10;
    in.maxHits = 25;
    const Outcome outcome = run(in);

    QCOMPARE(outcome.errors, QStringList());
    QCOMPARE(outcome.finished, 1);
    QCOMPARE(outcome.counts.size(), 25);
    QCOMPARE(outcome.counts.last(), 25);
    QCOMPARE(batchFiles(m_folder->path()), (QStringList{"batch_1.jsonl", "batch_2.jsonl", "batch_3.jsonl"}));
    const QByteArrayList first = linesOf(m_folder->filePath("batch_1.jsonl"));
    QCOMPARE(first.size(), 10);
    QCOMPARE(linesOf(m_folder->filePath("batch_2.jsonl")).size(), 10);
    const QByteArrayList third = linesOf(m_folder->filePath("batch_3.jsonl"));
    QCOMPARE(third.size(), 5);
    // Live records are stored exactly as the stream sent them.
    QVERIFY(first.first().startsWith("{\"created_at\":\"Wed Dec 16 10:00:00 +0000 2026\",\"id\":900000000000000001,"));
    QVERIFY(third.last().contains("stream message 25 caf\xc3\xa9"));

    const QList<FakeTwitterApi::Request> requests = m_server->api()->requests();
    // One GET to the sample stream with no parameters; nothing else is requested.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().path, QStringLiteral("/stream/1.1/statuses/sample.json"));
    QCOMPARE(requests.first().parameters, (QMap<QString, QString>()));
}

void TestCollector::textsOfFirstHitsOnly()
{
    FakeTwitterApi::StreamPlan plan;
    // Thirty messages with no maximum: the run ends because the stream does, not by finishing.
    plan.messages = 30;
    m_server->api()->setStreamPlan(plan);
    TweetCollectorInputs in = inputs();
    in.languages = QStringList{"en", "fr"};
    const Outcome outcome = run(in);
    QCOMPARE(outcome.streamEnded, 1);
    QCOMPARE(outcome.counts.size(), 30);
    for (int i = 0; i < 30; ++i) {
        QCOMPARE(outcome.counts.at(i), qint64(i + 1));
        // Only the first 25 hits carry their text; from the 26th on, the text is a null string.
        QCOMPARE(outcome.texts.at(i).isNull(), i >= 25);
    }
    QVERIFY(outcome.texts.at(24).contains(QStringLiteral("stream message 25 caf\u00e9")));
    // The languages are sent as a single comma-joined parameter.
    QCOMPARE(m_server->api()->requests().first().parameters.value("language"), QStringLiteral("en,fr"));
}

void TestCollector::restartContinuesInFreshBatch()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 15;
    m_server->api()->setStreamPlan(plan);
    TweetCollectorInputs in = inputs();
    in.batch_size = 10;
    WorkThreadTweetCollector *first = nullptr;
    run(in, &first);
    // Fifteen hits in batches of 10 fill batch 1 and leave 5 in batch 2, so the batchId is 2 and
    // the restart asks for batch 3.
    const int nextBatch = first->batchId() + 1;
    QCOMPARE(nextBatch, 3);

    in.batch_id = nextBatch;
    // The restart continues the count at 15, so its hits are numbered 16 to 30.
    in.start_count = first->hitCount();
    const Outcome outcome = run(in);
    QCOMPARE(outcome.counts.first(), 16);
    QCOMPARE(outcome.counts.last(), 30);
    QCOMPARE(batchFiles(m_folder->path()),
             (QStringList{"batch_1.jsonl", "batch_2.jsonl", "batch_3.jsonl", "batch_4.jsonl"})); // none left empty
    // Switches stay at multiples of the batch size of the running count.
    const QList<int> sizes{10, 5, 5, 10};
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(linesOf(m_folder->filePath(QStringLiteral("batch_%1.jsonl").arg(n))).size(), sizes.at(n - 1));
}

void TestCollector::followListGetsLookedUpIds()
{
    TweetCollectorInputs in = inputs();
    // Without the sample stream, the filter parameters below go to the filter endpoint.
    in.collectSample = false;
    in.maxHits = 3;
    // "12345" is used as an id as it stands; only the two names are looked up.
    in.follow = QStringList{"12345", "alice", "bob"};
    in.track = QStringList{"a b", "#c"};
    in.locations = QList<double>{-122.75, 36.8, -121.75, 37.8};
    in.languages = QStringList{"en"};
    const Outcome outcome = run(in);
    QCOMPARE(outcome.finished, 1);

    const QList<FakeTwitterApi::Request> requests = m_server->api()->requests();
    QCOMPARE(requests.size(), 2);
    // A single lookup request carries both screen names.
    QCOMPARE(requests.at(0).path, QStringLiteral("/1.1/users/lookup.json"));
    QCOMPARE(requests.at(0).parameters.value("screen_name"), QStringLiteral("alice,bob"));
    QCOMPARE(requests.at(1).method, QByteArray("POST"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/stream/1.1/statuses/filter.json"));
    // The given id first, then the ids in the order the lookup returned them (bob's first).
    const QMap<QString, QString> expected{{"follow", "12345,1002,1001"}, {"track", "a b,#c"},
                                          {"locations", "-122.75,36.8,-121.75,37.8"}, {"language", "en"}};
    QCOMPARE(requests.at(1).parameters, expected);
}

void TestCollector::historyWalk_data()
{
    QTest::addColumn<QStringList>("accounts");
    // Ten lines above the rows: an account may be given by name or by id; 1002 is bob's id in the
    // fake.
    QTest::addColumn<int>("maximum"); // 0: none
    QTest::addColumn<QList<int>>("perAccount"); // posts stored of each account, newest first
    QTest::addColumn<int>("timelineRequests");
    QTest::newRow("maximum reached in the second account") << QStringList{"alice", "1002"} << 300 << QList<int>{250, 50} << 4;
    QTest::newRow("maximum within the first") << QStringList{"alice", "bob"} << 230 << QList<int>{230, 0} << 2;
    QTest::newRow("all posts, an empty timeline skipped") << QStringList{"carol", "bob"} << 0 << QList<int>{0, 120} << 3;
}

void TestCollector::historyWalk()
{
    QFETCH(QStringList, accounts);
    QFETCH(int, maximum);
    QFETCH(QList<int>, perAccount);
    QFETCH(int, timelineRequests);
    TweetCollectorInputs in = inputs();
    // With tabIndex 1 the worker walks the accounts' timelines instead of opening a stream.
    in.tabIndex = 1;
    in.historyIDScreenNames = accounts;
    if (maximum > 0)
        in.maxHistoryHits = maximum;
    in.maxHits = 5; // the live maximum does not apply to a history
    const Outcome outcome = run(in);
    QCOMPARE(outcome.errors, QStringList());
    QCOMPARE(outcome.finished, 1);

    const QByteArrayList lines = linesOf(m_folder->filePath("batch_1.jsonl"));
    // value() gives 0 for a missing entry.
    const int total = perAccount.value(0) + perAccount.value(1);
    QCOMPARE(lines.size(), total);
    QCOMPARE(outcome.counts.size(), total);
    // Posts come newest first, account after account, rewritten with spaces and ASCII escapes.
    const QList<QPair<QString, quint64>> users{{"alice", 1001}, {"bob", 1002}, {"carol", 1003}};
    int line = 0;
    for (int a = 0; a < 2; ++a) {
        // The account given by id "1002" is bob, so its posts are checked as bob's.
        const QString name = accounts.at(a) == QLatin1String("1002") ? QStringLiteral("bob") : accounts.at(a);
        const quint64 id = std::find_if(users.begin(), users.end(), [&](const auto &u) { return u.first == name; })->second;
        // The post counts the fake server holds for each account: alice 250, bob 120, carol none.
        const int posts = name == QLatin1String("alice") ? 250 : name == QLatin1String("bob") ? 120 : 0;
        // The k-th stored post of an account is its post number posts - k: alice's first line is
        // post 250, her second post 249.
        for (int k = 0; k < perAccount.at(a); ++k, ++line)
            QVERIFY(lines.at(line).startsWith("{\"created_at\": \"Tue Dec 15 08:00:00 +0000 2026\", \"id\": "
                                              + QByteArray::number(FakeTwitterApi::postId(id, posts - k)) + ", "));
    }
    // The whole first line is checked: history records are rewritten with spaces and ASCII
    // escapes, and the number 1.50E+2 keeps its form.
    if (accounts.first() == QLatin1String("alice")) {
        const QByteArray id = QByteArray::number(FakeTwitterApi::postId(1001, 250));
        QCOMPARE(lines.first(),
                 "{\"created_at\": \"Tue Dec 15 08:00:00 +0000 2026\", \"id\": " + id + ", \"id_str\": \"" + id
                     + "\", \"full_text\": \"Post 250 of alice: caf\\u00e9 \\u00e9 \\u2615 \\ud83d\\ude00 \\\"q\\\" a/b\\tc\", "
                       "\"truncated\": false, \"entities\": {\"hashtags\": [{\"text\": \"t\\u00e9st\", \"indices\": [0, 5]}], "
                       "\"urls\": []}, \"user\": {\"id\": 1001, \"screen_name\": \"alice\"}, \"geo\": null, "
                       "\"coordinates\": {\"type\": \"Point\", \"coordinates\": [-0.1275, 51.50722]}, \"score\": 1.50E+2, "
                       "\"retweet_count\": 0, \"lang\": \"en\"}");
    }

    QList<FakeTwitterApi::Request> timelines;
    for (const FakeTwitterApi::Request &r : m_server->api()->requests()) {
        if (r.path.endsWith(QLatin1String("user_timeline.json")))
            timelines << r;
    }
    QCOMPARE(timelines.size(), timelineRequests);
    // The first page asks for 200 posts without retweets, in extended mode.
    const QMap<QString, QString> firstPage{{"screen_name", accounts.first()}, {"include_rts", "false"},
                                           {"count", "200"}, {"tweet_mode", "extended"}};
    // carol's timeline request is left out of this check.
    if (accounts.first() != QLatin1String("carol"))
        QCOMPARE(timelines.first().parameters, firstPage);
    if (accounts.first() == QLatin1String("alice"))
        QCOMPARE(timelines.at(1).parameters.value("max_id"), QString::number(FakeTwitterApi::postId(1001, 51) - 1));
}

void TestCollector::errorsReported_data()
{
    // tab 1 runs the history walk and tab 0 the stream; endpoint and status set an error reply,
    // and wrongSecret signs with a different consumer secret.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("wrongSecret");
    QTest::addColumn<QString>("expected");
    QTest::newRow("timeline 429") << 1 << "statuses/user_timeline.json" << 429 << false << "429 Rate limit exceeded";
    // With no error reply set, the account "404404" is unknown to the fake, whose lookup answers
    // 404 with this message.
    QTest::newRow("unknown accounts") << 1 << QString() << 0 << false << "404 No user matches for specified terms.";
    // A wrong consumer secret makes the server refuse the stream with 401 and log one signature
    // failure.
    QTest::newRow("wrongly signed") << 0 << QString() << 0 << true << "401";
}

void TestCollector::errorsReported()
{
    QFETCH(int, tab);
    QFETCH(QString, endpoint);
    QFETCH(int, status);
    QFETCH(bool, wrongSecret);
    QFETCH(QString, expected);
    if (!endpoint.isEmpty())
        m_server->api()->setErrorStatus(endpoint, status);
    TweetCollectorInputs in = inputs();
    in.tabIndex = tab;
    in.collectSample = false;
    in.track = QStringList{"x"};
    // With an endpoint set, the real account alice is used, so the error comes from the timeline
    // and not from the lookup.
    in.historyIDScreenNames = QStringList{endpoint.isEmpty() ? "404404" : "alice"};
    if (wrongSecret)
        in.consumer_secret = QStringLiteral("not the secret");
    const Outcome outcome = run(in);
    QCOMPARE(outcome.errors, QStringList{expected});
    QCOMPARE(outcome.finished, 0);
    QCOMPARE(outcome.counts.size(), 0);
    QCOMPARE(m_server->api()->signatureFailures().size(), wrongSecret ? 1 : 0);
    // A refused token is not retried; nor are failed lookups and timelines.
    QTest::qWait(100);
    QCOMPARE(outcome.attempts, QList<int>());
    QCOMPARE(batchFiles(m_folder->path()), QStringList());
}

void TestCollector::trailingLineEndsRemoved()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 3;
    // The last message is followed by CR LF, then CR CR.
    plan.lastSuffix = "\r\n\r\r";
    m_server->api()->setStreamPlan(plan);
    run(inputs());
    QFile file(m_folder->filePath("batch_1.jsonl"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Three messages give exactly three newlines, and no CR of any kind reaches the stored file.
    QCOMPARE(text.count('\n'), 3);
    QVERIFY(!text.contains('\r'));
    QVERIFY(text.endsWith("\"screen_name\":\"alice\"}}\n"));
}

void TestCollector::waitForStartEndsOnStop()
{
    TweetCollectorInputs in = inputs();
    // Two days and an hour away, so the worker is still asleep when it is stopped.
    in.startTime = QDateTime::currentDateTime().addDays(2).addSecs(3600);
    auto worker = std::make_unique<WorkThreadTweetCollector>(in);
    QSignalSpy sleeps(worker.get(), &WorkThreadTweetCollector::signalSleepStatus);
    worker->start();
    QTRY_COMPARE(sleeps.size(), 1);
    QCOMPARE(sleeps.first().first().toBool(), true);
    QTest::qWait(200);
    QVERIFY(worker->isRunning()); // still waiting, hours to go
    // stopListener ends the wait without any request being sent.
    worker->stopListener();
    QVERIFY(worker->wait(5000));
    QTest::qWait(50);
    QCOMPARE(sleeps.size(), 1); // a stopped worker signals nothing more
    QCOMPARE(m_server->api()->requests().size(), 0);
}

void TestCollector::record(WorkThreadTweetCollector *worker, Outcome &outcome, QObject *context)
{
    // Unlike run(), these connections set no end flag, so tests that use them wait for their own
    // conditions and stop the worker themselves; they also keep end reasons and resumes.
    connect(worker, &WorkThreadTweetCollector::signalHit, context, [&outcome](qint64 count, const QString &) { outcome.counts << count; });
    connect(worker, &WorkThreadTweetCollector::signalError, context, [&outcome](const QString &status) { outcome.errors << status; });
    connect(worker, &WorkThreadTweetCollector::signalFinished, context, [&outcome] { ++outcome.finished; });
    connect(worker, &WorkThreadTweetCollector::signalStreamEnded, context, [&outcome](const QString &reason) {
        ++outcome.streamEnded;
        outcome.endReasons << reason;
    });
    connect(worker, &WorkThreadTweetCollector::signalReconnecting, context, [&outcome](int attempt, qint64 delay) {
        outcome.attempts << attempt;
        outcome.delays << delay;
    });
    connect(worker, &WorkThreadTweetCollector::signalStreamResumed, context, [&outcome] { ++outcome.resumed; });
}

void TestCollector::backoffSequences_data()
{
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QList<qint64>>("waits");
    // The streaming API's own schedule: network failures linear from 250 ms to 16 s; HTTP errors
    // doubling from 5 s to 320 s; 420 and 429 doubling from a minute.
    QStringList network;
    QList<qint64> linear;
    for (int i = 1; i <= 66; ++i) {
        // Odd attempts carry "Connection refused" and even ones an empty reason; both count as
        // network failures in the expected sequence.
        network << (i % 2 ? QStringLiteral("Connection refused") : QString());
        // 250 ms times the attempt, capped at 16 s, which is reached at attempt 64; attempt 3, for
        // example, waits 750 ms.
        linear << std::min<qint64>(250 * i, 16000);
    }
    QTest::newRow("network") << network << linear;
    // Each wait doubles from 5 s, with 320 s held as the ceiling from the seventh attempt on.
    QTest::newRow("HTTP") << QStringList{"503", "503", "503", "503", "503", "503", "503", "503"}
                          << QList<qint64>{5000, 10000, 20000, 40000, 80000, 160000, 320000, 320000};
    // 420 and 429 share one sequence, doubling from 60 s; no ceiling is reached within five
    // attempts.
    QTest::newRow("rate limited") << QStringList{"420", "429", "420", "420", "420"}
                                  << QList<qint64>{60000, 120000, 240000, 480000, 960000};
    // Each kind keeps its own step: the second 503 waits 10 s and the second network failure waits
    // 500 ms.
    QTest::newRow("each kind its own") << QStringList{"503", "Host not found", "503", "420", "Host not found"}
                                       << QList<qint64>{5000, 250, 10000, 60000, 500};
}

void TestCollector::backoffSequences()
{
    QFETCH(QStringList, reasons);
    QFETCH(QList<qint64>, waits);
    ReconnectBackoff backoff;
    QList<qint64> got;
    for (const QString &reason : reasons)
        got << backoff.next(ReconnectBackoff::failureOf(reason)).count();
    QCOMPARE(got, waits);
    // attempts() counts failures of every kind together.
    QCOMPARE(backoff.attempts(), reasons.size());
    backoff.reset();
    // After reset, the first failure again gets the first wait of its kind.
    QCOMPARE(backoff.next(ReconnectBackoff::failureOf(reasons.first())).count(), waits.first());
}

void TestCollector::httpErrorsAreRetried_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<qint64>>("delays");
    QTest::newRow("503: from the first HTTP wait, doubling to its ceiling") << 503 << QList<qint64>{10, 20, 40, 40};
    QTest::newRow("420: from the first rate-limit wait, doubling") << 420 << QList<qint64>{15, 30, 60, 120};
    QTest::newRow("429 likewise") << 429 << QList<qint64>{15, 30, 60, 120};
}

// A stream refused with an error status is said and opened again after each wait, never reported
// as the run's error; nothing is stored, so no batch file is made.
void TestCollector::httpErrorsAreRetried()
{
    QFETCH(int, status);
    QFETCH(QList<qint64>, delays);
    m_server->api()->setErrorStatus(QStringLiteral("statuses/sample.json"), status);
    TweetCollectorInputs in = inputs();
    // Shortened waits keep the test quick: 503 gives 10, 20, 40, 40 ms, and 420 or 429 give 15,
    // 30, 60, 120 ms.
    in.backoff.httpFirst = std::chrono::milliseconds(10);
    in.backoff.httpCeiling = std::chrono::milliseconds(40);
    in.backoff.rateLimitedFirst = std::chrono::milliseconds(15);
    Outcome outcome;
    m_worker = std::make_unique<WorkThreadTweetCollector>(in);
    QObject context;
    record(m_worker.get(), outcome, &context);
    m_worker->start();
    // Up to ten seconds are allowed for four reconnects to be signalled.
    QTRY_VERIFY_WITH_TIMEOUT(outcome.delays.size() >= 4, 10000);
    m_worker->stopListener();
    QCOMPARE(outcome.delays.mid(0, 4), delays);
    QCOMPARE(outcome.attempts.mid(0, 4), (QList<int>{1, 2, 3, 4}));
    // Each stream end is reported with the HTTP status as its reason text.
    for (const QString &reason : outcome.endReasons)
        QCOMPARE(reason, QString::number(status));
    QCOMPARE(outcome.errors, QStringList());
    QVERIFY(m_server->api()->requests().size() >= 4);
    QCOMPARE(batchFiles(m_folder->path()), QStringList());
}

// The server goes away in the middle of a stream: the end is said at once, each attempt while it
// is away waits one step longer, and once it is back the stream goes on, the count with it.
void TestCollector::serverStoppedMidStream()
{
    FakeTwitterApi::StreamPlan plan;
    plan.messages = 5;
    plan.closeAtEnd = false; // keep-alive lines after the last message
    m_server->api()->setStreamPlan(plan);
    // Kept so the server can be brought back on the same address later.
    const quint16 port = m_server->api()->port();
    TweetCollectorInputs in = inputs();
    in.batch_size = 4;
    // Network waits step by 40 ms up to 100 ms, so they should read 40, 80, 100, 100.
    in.backoff.networkStep = std::chrono::milliseconds(40);
    in.backoff.networkCeiling = std::chrono::milliseconds(100);
    Outcome outcome;
    m_worker = std::make_unique<WorkThreadTweetCollector>(in);
    QObject context;
    record(m_worker.get(), outcome, &context);
    m_worker->start();
    // All five messages must be counted before the server is stopped.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.counts.size(), 5, 10000);

    m_server.reset(); // the server stops with the stream open
    QTRY_VERIFY_WITH_TIMEOUT(outcome.attempts.size() >= 4, 10000);
    // Each reconnect attempt follows one stream-end signal, so the two counts match.
    QCOMPARE(outcome.streamEnded, outcome.attempts.size());
    QVERIFY(!outcome.endReasons.first().isEmpty());
    QCOMPARE(outcome.attempts.mid(0, 4), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(outcome.delays.mid(0, 4), (QList<qint64>{40, 80, 100, 100}));
    QCOMPARE(outcome.errors, QStringList());
    // No resume can be signalled while the server is away.
    QCOMPARE(outcome.resumed, 0);

    m_server = std::make_unique<FakeTwitterApiThread>(port); // back on the same address
    QVERIFY(m_server->isListening());
    m_server->api()->setStreamPlan(plan);
    // The five messages sent after the resume are counted as 6 to 10, continuing the earlier
    // count.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.counts.size(), 10, 10000);
    QCOMPARE(outcome.counts.last(), qint64(10));
    QCOMPARE(outcome.resumed, 1);
    m_worker->stopListener();
    QTest::qWait(50);
    QCOMPARE(outcome.errors, QStringList());
    // Batches of 4: 1-4, 5-8, 9-10; none empty.
    QCOMPARE(batchFiles(m_folder->path()), (QStringList{"batch_1.jsonl", "batch_2.jsonl", "batch_3.jsonl"}));
    QCOMPARE(linesOf(m_folder->filePath("batch_3.jsonl")).size(), 2);
}

QTEST_GUILESS_MAIN(TestCollector)
#include "tst_Collector.moc"
