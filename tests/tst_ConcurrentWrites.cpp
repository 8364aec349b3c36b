// SPDX-License-Identifier: GPL-3.0-or-later
// The working database under concurrent use: a long search overlapped, in turn, by the writes a user
// makes meanwhile. Every write passes the write gate, so none waits longer than one batch and none
// runs into SQLite's (here short) busy time-out; no row is lost and no page shows the search before.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Global.h"
#include "WorkingDatabaseFixture.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/WriteGate.h"
#include "search/FilterChain.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

namespace {

struct Search {
    QList<SearchPattern> patterns;
    QString type;
};

Search build(const QString &text, bool regex = false)
{
    RegexSearches builder;
    builder.setSearchParameters(true, false, regex, text);
    if (!builder.createRegexSearchStrings())
        qFatal("search text does not build: %s", qPrintable(text));
    return {builder.regexSearchPatterns(), builder.regexSearchType()};
}

constexpr int kRows = 6000;

} // namespace

class TestConcurrentWrites : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;
    int m_savedBatch = 0;

    qint64 count(const QString &statement)
    {
        QSqlQuery q = m_db->executeQuery(statement);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    qint64 rowsOf(const QString &table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(table)));
    }

    std::unique_ptr<FilterFactory> factory(const QString &column)
    {
        auto made = std::make_unique<FilterFactory>(m_db, column);
        if (!made->create_unique_table(false))
            qFatal("filter table not created");
        return made;
    }

    // The values of one page of the frequency list as it is shown.
    static QStringList pageValues(FilterFactory &filter)
    {
        QStringList values;
        QSqlQueryModel *model = filter.mainTableSQLModel();
        for (int r = 0; r < model->rowCount(); ++r)
            values << model->index(r, 0).data().toString();
        return values;
    }

private slots:
    void init()
    {
        // Short enough that a write waiting for a whole search would fail: the gate must serve it.
        SqlConnection::setBusyTimeoutMs(400);
        m_savedBatch = Global::General::TRANSACTION_MAX_SIZE;
        Global::General::TRANSACTION_MAX_SIZE = 150;
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
        m_db->writeGate().setBatchTime(WriteGate::Milliseconds(2));
        // Text: "cat <n>" for even rows, a list cell of two items for odd ones; other: "o<n>".
        QVariantList texts;
        for (int i = 0; i < kRows; ++i)
            texts << (i % 2 ? QStringLiteral("[\"cat x%1\", \"cat y%1\"]").arg(i) : QStringLiteral("cat %1").arg(i));
        m_work->fillInput({QStringLiteral("text"), QStringLiteral("other")}, WorkingDatabaseFixture::rowsWithOther(texts));
    }

    void cleanup()
    {
        m_db = nullptr;
        m_work.reset();
        Global::General::TRANSACTION_MAX_SIZE = m_savedBatch;
        SqlConnection::setBusyTimeoutMs(SqlConnection::DefaultBusyTimeoutMs);
    }

    void waitingWritersGoFirstInArrivalOrder()
    {
        WriteGate gate;
        QVERIFY(gate.acquire(WriteGate::Milliseconds(-1)));
        QVERIFY(gate.acquire(WriteGate::Milliseconds(0))); // reentrant on one thread
        gate.release();
        std::vector<int> order;
        std::mutex orderMutex;
        std::vector<std::thread> writers;
        for (int i = 0; i < 3; ++i) {
            writers.emplace_back([&, i] {
                WriteGate::Hold hold(gate, WriteGate::Milliseconds(-1));
                std::lock_guard lock(orderMutex);
                order.push_back(i);
            });
            // Each queues before the next one starts.
            QTRY_COMPARE(gate.waiting(), i + 1);
        }
        // A long writer taking its next batch queues behind every waiting writer.
        gate.release();
        QVERIFY(gate.acquire(WriteGate::Milliseconds(-1)));
        {
            std::lock_guard lock(orderMutex);
            QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        }
        gate.release();
        for (std::thread &writer : writers)
            writer.join();
        // A short write gives up after its limit while another holds the gate.
        std::atomic<bool> held{false};
        std::atomic<bool> done{false};
        std::thread holder([&] {
            WriteGate::Hold hold(gate, WriteGate::Milliseconds(-1));
            held = true;
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QTRY_VERIFY(held.load());
        QVERIFY(!WriteGate::Hold(gate, WriteGate::Milliseconds(30)));
        done = true;
        holder.join();
    }

    void aLongSearchOverlapped_data()
    {
        QTest::addColumn<QString>("overlap");
        QTest::newRow("a second search") << QStringLiteral("search");
        QTest::newRow("an Apply") << QStringLiteral("apply");
        QTest::newRow("an include add") << QStringLiteral("include");
        QTest::newRow("a new panel's tables") << QStringLiteral("create");
        QTest::newRow("a graph output") << QStringLiteral("graph");
        QTest::newRow("a writer outside the gate") << QStringLiteral("outside");
    }

    void aLongSearchOverlapped()
    {
        QFETCH(QString, overlap);
        QSignalSpy warnings(m_db, &DBHelper::signalWarning);
        auto searched = factory(QStringLiteral("text"));
        // An earlier search of the same panel keeps the items "cat y...", which the long search does
        // not keep: they must never show again once it has begun.
        const Search earlier = build(QStringLiteral("^cat y"), true);
        searched->populate_filter_table(earlier.patterns, earlier.type, QStringLiteral("OR"), false);
        QCOMPARE(searched->mainTableRowsTotal(), qint64(kRows / 2));
        const auto isStale = [](const QString &value) { return value.startsWith(QLatin1String("cat y")); };

        auto second = factory(QStringLiteral("other"));
        auto panel = factory(QStringLiteral("other"));
        QVERIFY(panel->createUniqIncludeTableName(false));
        const Search someOthers = build(QStringLiteral("^o(10|20|30)$"), true);
        panel->populate_filter_table(someOthers.patterns, someOthers.type, QStringLiteral("OR"), false);
        QCOMPARE(panel->mainTableRowsTotal(), qint64(3));

        // The operation under test, run again and again while the search runs; true when it made
        // its change, false when it reported that it could not.
        std::vector<std::unique_ptr<FilterFactory>> created;
        std::function<bool()> operation;
        std::function<void()> verify = [] {};
        std::unique_ptr<SqlConnection> outside;
        QStringList applyStale;
        std::function<qint64()> apply;
        if (overlap == QLatin1String("search")) {
            operation = [&] {
                second->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
                return true;
            };
            verify = [&] {
                QCOMPARE(rowsOf(second->uniqMainTableName()), qint64(kRows));
                QCOMPARE(second->uniqMainTableNamePageRows(), qint64(kRows));
            };
        } else if (overlap == QLatin1String("apply")) {
            // The chain Filter(the running search), SubFilter(o10, o20, o30), as Apply walks it.
            apply = [&] {
                const QList<FilterChainStep> steps{{true, searched->panelOutput()}, {false, panel->panelOutput()}};
                return FilterChain(m_db).apply(steps).value_or(-1);
            };
            operation = [&] {
                // Once the search has begun it gives what it has committed, never the last search's rows.
                const bool begun = searched->isPopulating();
                apply();
                QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"text\" FROM \"filtered\""));
                while (begun && q.next()) {
                    if (isStale(q.value(0).toString()))
                        applyStale << q.value(0).toString();
                }
                return true;
            };
            verify = [&] {
                QCOMPARE(apply(), qint64(3));
                QVERIFY2(applyStale.isEmpty(), qPrintable(applyStale.join(QLatin1String(", "))));
            };
        } else if (overlap == QLatin1String("include")) {
            operation = [&] {
                panel->populateTableViewIncluded({QStringLiteral("o20")}, true);
                return panel->populateTableViewIncluded({QStringLiteral("o10"), QStringLiteral("o30")}, false) == 3;
            };
            verify = [&] { QCOMPARE(rowsOf(panel->uniqIncludeTableName()), qint64(3)); };
        } else if (overlap == QLatin1String("create")) {
            operation = [&] {
                created.push_back(std::make_unique<FilterFactory>(m_db, QStringLiteral("other")));
                return created.back()->create_unique_table(false);
            };
            verify = [&] {
                for (const auto &made : created)
                    QCOMPARE(rowsOf(made->uniqMainTableName()), qint64(0));
            };
        } else if (overlap == QLatin1String("graph")) {
            // The network export's appends: one edge per kept row of the panel, each time.
            QVERIFY(m_db->graphTables().create(
                *m_db, QStringLiteral("nodes"), QStringLiteral("edges"),
                {GraphRelationship{QStringLiteral("other"), QStringLiteral("other"), false, false, {}}}, {}));
            operation = [&] { return panel->output_graph_results(QStringLiteral("f")); };
            verify = [&] { QCOMPARE(rowsOf(QStringLiteral("edges")) % 3, qint64(0)); };
        } else {
            // A writer that does not know the gate holds SQLite's lock: the include add cannot get
            // it within the busy time-out, says so, and leaves the list as it was.
            panel->populateTableViewIncluded({QStringLiteral("o20")}, true);
            outside = std::make_unique<SqlConnection>(m_db->databasePath(), QStringLiteral("outside"));
            operation = [&] {
                // Taken while the test holds the gate, so the search is not inside a batch then.
                WriteGate::Hold hold(m_db->writeGate());
                QSqlQuery lock(outside->database());
                if (!lock.exec(QStringLiteral("begin immediate")))
                    qFatal("the outside writer did not get the lock");
                const qint64 total =
                    panel->populateTableViewIncluded({QStringLiteral("o10"), QStringLiteral("o30")}, true);
                lock.exec(QStringLiteral("rollback"));
                return total == 3;
            };
            verify = [&] {
                QCoreApplication::processEvents();
                QCOMPARE(warnings.count(), 1);
                QCOMPARE(warnings.first().first().toString(), DBHelper::busyWarningText());
                QCOMPARE(rowsOf(panel->uniqIncludeTableName()), qint64(1));
            };
        }

        // The long search: every plain text and every "cat x..." item, a row per input row.
        const Search cats = build(QStringLiteral("^cat [0-9x]"), true);
        std::atomic<bool> done{false};
        std::thread search([&] {
            searched->populate_filter_table(cats.patterns, cats.type, QStringLiteral("OR"), false);
            done = true;
        });
        const auto join = qScopeGuard([&] {
            if (search.joinable())
                search.join();
        });
        int made = 0;
        int refused = 0;
        QStringList stale;
        while (!done.load()) {
            (operation() ? made : refused) += 1;
            // What the list shows once the search has begun: what it has committed, never the last
            // search's values.
            const bool begun = searched->isPopulating();
            searched->show_table_view(QStringLiteral("first"), 10);
            for (const QString &value : pageValues(*searched)) {
                if (begun && isStale(value))
                    stale << value;
            }
            if (overlap == QLatin1String("outside"))
                break;
        }
        search.join();
        QCoreApplication::processEvents();
        QVERIFY2(made + refused > 0, "the operation never overlapped the search");
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1String(", "))));
        // Every refusal was told to the user; none happened without the outside writer.
        if (overlap == QLatin1String("outside")) {
            QCOMPARE(refused, 1);
        } else {
            QCOMPARE(refused, 0);
            QCOMPARE(warnings.count(), 0);
        }
        verify();

        // No row of the long search is lost, and its list counts every one of them.
        const qint64 kept = kRows;
        QCOMPARE(searched->mainTableRowsTotal(), kept);
        QCOMPARE(rowsOf(searched->uniqMainTableName()), kept);
        QCOMPARE(searched->uniqMainTableNamePageRows(), kept);
        QCOMPARE(count(QStringLiteral("SELECT SUM(\"Freq\") FROM %1").arg(SqlConnection::quote(searched->frequencyTableName()))),
                 kept);
        // Ranks are numbered 1, 2, 3 ... by count, then value.
        QCOMPARE(count(QStringLiteral("SELECT MIN(\"rank\") = 1 AND MAX(\"rank\") = COUNT(*) FROM %1")
                           .arg(SqlConnection::quote(searched->frequencyTableName()))),
                 qint64(1));
        QCOMPARE(searched->show_table_view(QStringLiteral("first"), 10), QStringLiteral("1"));
        QCOMPARE(pageValues(*searched).first(), QStringLiteral("cat 0"));
    }
};

QTEST_MAIN(TestConcurrentWrites)
#include "tst_ConcurrentWrites.moc"
