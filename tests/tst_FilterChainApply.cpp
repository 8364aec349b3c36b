// SPDX-License-Identifier: GPL-3.0-or-later
// Apply of the filter chain in the core: groups over a column of list cells count each panel once
// per row, and `filtered` holds the input rows as loaded.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "WorkingDatabaseFixture.h"
#include "database/DBHelper.h"
#include "database/FilteredPositions.h"
#include "database/SqlConnection.h"
#include "database/groups/FilterGroupRows.h"
#include "loading/WorkThreadLoadData.h"
#include "exports/FilterReport.h"
#include "search/FilterChain.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

namespace {

// key 1: German, both tags; 2: French, one tag twice; 3 and 5: English with a tag; 4: English, sport.
const QByteArray kPosts = "hashtags,lang,retweets\n"
                          "\"[\"\"climate\"\",\"\"vaccine\"\"]\",de,3\n"
                          "\"[\"\"climate\"\",\"\"climate\"\"]\",fr,1\n"
                          "\"[\"\"climate\"\",\"\"sport\"\"]\",en,5\n"
                          "\"[\"\"sport\"\"]\",en,2\n"
                          "\"[\"\"vaccine\"\"]\",en,7\n";

} // namespace

// Builds panels directly with FilterFactory over a working database loaded with kPosts. It runs
// FilterChain::apply on them and checks `filtered`, the export rows of a group, pages, and the
// report.
class TestFilterChainApply : public QObject
{
    Q_OBJECT

private:
    // m_factories keeps each factory alive for as long as the steps that refer to its tables.
    // cleanup clears the factories before it resets the database fixture.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    std::vector<std::unique_ptr<FilterFactory>> m_factories;

    // One panel from "F column=terms" or "S column=terms" (a text search with OR logic), or with
    // "#min..max" in place of "=terms" a count search.
    FilterChainStep panel(const QString &spec)
    {
        // For "F hashtags=climate, vaccine", opens is true, column is hashtags and terms is
        // "climate, vaccine". For "S retweets#1..5", opens is false and the count range is 1 to 5.
        const bool opens = spec.startsWith(QLatin1Char('F'));
        // Skips the letter and the space after it.
        const QString rest = spec.mid(2);
        const bool count = rest.contains(QLatin1Char('#'));
        const QString column = rest.section(count ? QLatin1Char('#') : QLatin1Char('='), 0, 0);
        // Field 1 onward is taken, so the terms keep any later separators.
        const QString terms = rest.section(count ? QLatin1Char('#') : QLatin1Char('='), 1);
        auto factory = std::make_unique<FilterFactory>(m_work->db(), column);
        // qFatal ends the whole run, since no step can be built without its table.
        if (!factory->create_unique_table(false))
            qFatal("no filter table");
        if (count) {
            factory->populate_filter_table_with_count(terms.section(QStringLiteral(".."), 0, 0).toLongLong(),
                                                      terms.section(QStringLiteral(".."), 1).toLongLong(), false);
        } else {
            RegexSearches builder;
            builder.setSearchParameters(false, false, false, terms);
            if (!builder.createRegexSearchStrings())
                qFatal("bad search");
            factory->populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(),
                                           QStringLiteral("OR"), false);
        }
        FilterFactory *f = factory.get();
        m_factories.push_back(std::move(factory));
        // The step carries whatever the factory reports after it is populated, such as its key
        // select and key table.
        return FilterChainStep{opens, f->panelOutput()};
    }

    QList<int> keys(QSqlQuery query)
    {
        QList<int> found;
        while (query.next())
            found << query.value(0).toInt();
        return found;
    }

    // Every row of `filtered` against the input row of its key, all columns.
    void verifyFilteredRowsAreAsLoaded()
    {
        // Each `filtered` row is matched to its input row by its first column, the key.
        QSqlQuery f = m_work->db()->executeQuery(QStringLiteral("SELECT * FROM \"filtered\" ORDER BY \"key\""));
        while (f.next()) {
            QSqlQuery i = m_work->db()->executeQuery(QStringLiteral("SELECT * FROM \"input\" WHERE \"key\" = ?"),
                                                     {f.value(0)});
            QVERIFY(i.next());
            for (int c = 0; c < f.record().count(); ++c) {
                // Comparing types as well as values catches a value that would compare equal after
                // conversion but was stored with another type.
                QCOMPARE(f.value(c).userType(), i.value(c).userType());
                QCOMPARE(f.value(c), i.value(c));
            }
        }
    }

private slots:
    // Loads kPosts synchronously, by starting the load and then waiting for it. Pending events are
    // processed before the row count is read.
    void init()
    {
        m_work = std::make_unique<WorkingDatabaseFixture>();
        const QString file = m_work->writeFile(QStringLiteral("posts.csv"), kPosts);
        WorkThreadLoadData load(m_work->db(), {file},
                                {QStringLiteral("hashtags"), QStringLiteral("lang"), QStringLiteral("retweets")},
                                QStringLiteral("csv"));
        load.start();
        load.wait();
        QCoreApplication::processEvents();
        QCOMPARE(m_work->db()->getTotalInputRows(), qint64(5));
    }

    void cleanup()
    {
        m_factories.clear();
        m_work.reset();
    }

    // Key 1 holds both tags, and key 2 holds climate twice. Climate or vaccine keeps {1,2,3,5},
    // and en keeps {3,4,5}, so their group is {3,5}. A row matched by several items of one panel
    // must still need the other panel.
    void groupsCountEachPanelOncePerRow_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QList<int>>("filtered");
        QTest::addColumn<QList<int>>("firstGroupRows");

        QTest::newRow("two items kept beside a SubFilter that fails")
            << QStringList{"F hashtags=climate, vaccine", "S lang=en"} << QList<int>{3, 5} << QList<int>{3, 5};
        QTest::newRow("an item kept twice")
            << QStringList{"F hashtags=climate", "S lang=en"} << QList<int>{3} << QList<int>{3};
        // Retweets 1 to 5 drops key 5, which has 7, leaving {3}.
        QTest::newRow("three panels in one group, one of them a count")
            << QStringList{"F hashtags=climate, vaccine", "S lang=en", "S retweets#1..5"} << QList<int>{3}
            << QList<int>{3};
        // sport {3,4} ∩ en {3,4,5} gives {3,4}, and de adds {1}.
        QTest::newRow("two groups unite")
            << QStringList{"F hashtags=sport", "S lang=en", "F lang=de"} << QList<int>{1, 3, 4} << QList<int>{3, 4};
        QTest::newRow("a single panel")
            << QStringList{"F hashtags=climate"} << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
        // The leading SubFilter still opens the first group: en {3,4,5} ∩ sport {3,4} gives {3,4}.
        QTest::newRow("a chain that begins with a SubFilter")
            << QStringList{"S lang=en", "S hashtags=sport"} << QList<int>{3, 4} << QList<int>{3, 4};
    }

    void groupsCountEachPanelOncePerRow()
    {
        QFETCH(QStringList, chain);
        QFETCH(QList<int>, filtered);
        QFETCH(QList<int>, firstGroupRows);

        QList<FilterChainStep> steps;
        for (const QString &spec : std::as_const(chain))
            steps << panel(spec);
        FilterChain apply(m_work->db());
        // apply returns how many rows it kept.
        QCOMPARE(apply.apply(steps), std::optional<qint64>(filtered.size()));
        QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""))),
                 filtered);
        verifyFilteredRowsAreAsLoaded();

        // An export's rows of the first group, through the same rule.
        std::vector<PanelOutput> group{steps.first().output};
        for (int i = 1; i < steps.size() && !steps.at(i).opensGroup; ++i)
            group.push_back(steps.at(i).output);
        FilterGroupRows rows(*m_work->db(), group, {QStringLiteral("key"), QStringLiteral("hashtags")});
        QList<int> rowKeys;
        // next fills `row` and returns false at the end. hasError then tells the end apart from a
        // failure.
        for (CellRow row; rows.next(row);)
            rowKeys << int(row.at(0).integer);
        QVERIFY(!rows.hasError());
        QCOMPARE(rowKeys, firstGroupRows);
    }

    void aListColumnInFilteredHoldsTheWholeList()
    {
        FilterChain apply(m_work->db());
        // sport ∩ retweets 5..5 keeps only key 3. Its hashtags cell holds the whole list, not the
        // matched item, and retweets stays the text "5" it was loaded as.
        apply.apply({panel("F hashtags=sport"), panel("S retweets#5..5")});
        QSqlQuery f = m_work->db()->executeQuery(QStringLiteral("SELECT \"key\", \"hashtags\", \"retweets\" FROM \"filtered\""));
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toInt(), 3);
        QCOMPARE(f.value(1).toString(), QStringLiteral(R"(["climate","sport"])"));
        QCOMPARE(f.value(2).userType(), int(QMetaType::QString));
        QCOMPARE(f.value(2).toString(), QStringLiteral("5"));
        QVERIFY(!f.next());
    }

    void anEmptyChainChangesNothing()
    {
        FilterChain apply(m_work->db());
        apply.apply({panel("F lang=en")});
        // An empty chain returns no value and leaves the three English rows from the first Apply.
        QCOMPARE(apply.apply({}), std::optional<qint64>());
        QCOMPARE(m_work->db()->getTotalFilteredRows(), qint64(3));
    }

    void cleaningFollowsTheGroups()
    {
        m_work->fillInput({QStringLiteral("full_text")}, {{QStringLiteral("a #tag b")}, {QStringLiteral("c")}});
        FilterChain apply(m_work->db());
        // With the first cleaning flag set, the kept row's "#tag" is removed from its `filtered`
        // copy, leaving the spaces on either side.
        QCOMPARE(apply.apply({panel("F full_text=tag")}, FilterCleaning{true, false, false}), std::optional<qint64>(1));
        QSqlQuery f = m_work->db()->executeQuery(QStringLiteral("SELECT \"full_text\" FROM \"filtered\""));
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toString(), QStringLiteral("a  b"));
    }

    // Groups given as lists of key selects over `input` ("" for a panel without a result), each
    // list one group in chain order.
    void keyFormingCases_data()
    {
        QTest::addColumn<QList<QStringList>>("groups");
        QTest::addColumn<QList<int>>("filtered");
        // Adding "+ 0" in the selects below compares retweets as a number.
        const QString lang = QStringLiteral("SELECT \"key\" FROM \"input\" WHERE \"lang\" = '%1'");
        QTest::newRow("within a group the keys every panel kept, across groups any")
            << QList<QStringList>{{lang.arg("en"), QStringLiteral("SELECT \"key\" FROM \"input\" WHERE \"retweets\" + 0 >= 5")},
                                  {lang.arg("de")}}
            << QList<int>{1, 3, 5};
        // The first panel names every key, plus key 2 a second time. The second panel names only
        // 4, so the group keeps only {4}.
        QTest::newRow("a key one panel names twice still needs the other panel")
            << QList<QStringList>{{QStringLiteral("SELECT \"key\" FROM \"input\" UNION ALL SELECT 2"), QStringLiteral("SELECT 4")}}
            << QList<int>{4};
        QTest::newRow("a panel without a result empties its group only")
            << QList<QStringList>{{QString()}, {lang.arg("fr")}} << QList<int>{2};
        // en {3,4,5} and retweets ≥ 5 {3,5} overlap. Their union keeps key 3 and key 5 once each.
        QTest::newRow("overlapping groups keep each row once")
            << QList<QStringList>{{lang.arg("en")}, {QStringLiteral("SELECT \"key\" FROM \"input\" WHERE \"retweets\" + 0 >= 5")}}
            << QList<int>{3, 4, 5};
        // The empty panel empties the single group. The result is zero rows, which is a value and
        // not an empty optional.
        QTest::newRow("every group empty") << QList<QStringList>{{QString(), lang.arg("en")}} << QList<int>{};
    }

    void keyFormingCases()
    {
        QFETCH(QList<QStringList>, groups);
        QFETCH(QList<int>, filtered);
        QList<FilterChainStep> steps;
        for (const QStringList &group : std::as_const(groups)) {
            for (int i = 0; i < group.size(); ++i)
                steps << FilterChainStep{i == 0, PanelOutput{group.at(i), {}}};
        }
        FilterChain apply(m_work->db());
        QCOMPARE(apply.apply(steps), std::optional<qint64>(filtered.size()));
        QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""))),
                 filtered);
        verifyFilteredRowsAreAsLoaded();
    }

    // After each Apply its page and total show the rows it kept, in stored or shuffled order, the
    // pages looking their rows up by the positions Apply wrote with them; a second Apply replaces them.
    void pagesAfterApply_data()
    {
        QTest::addColumn<QStringList>("chains");
        QTest::addColumn<bool>("shuffled");
        // Each case is added once in stored order and once shuffled.
        for (const bool shuffled : {false, true}) {
            const char *order = shuffled ? "shuffled" : "stored order";
            QTest::addRow("%s", order) << QStringList{QStringLiteral("F lang=en")} << shuffled;
            // The first Apply keeps all five rows, and the second keeps only {2}, replacing them.
            QTest::addRow("%s, fewer rows on a second Apply", order)
                << QStringList{QStringLiteral("F retweets#0..100"), QStringLiteral("F lang=fr")} << shuffled;
            QTest::addRow("%s, no rows", order) << QStringList{QStringLiteral("F lang=xx")} << shuffled;
        }
    }

    void pagesAfterApply()
    {
        QFETCH(QStringList, chains);
        QFETCH(bool, shuffled);
        // A fixed seed makes the shuffled order repeat.
        const std::optional<quint64> seed = shuffled ? std::optional<quint64>(7) : std::nullopt;
        DBHelper *db = m_work->db();
        db->setFilteredRandomOrder(seed);
        for (const QString &spec : std::as_const(chains)) {
            FilterChain apply(db);
            const std::optional<qint64> total = apply.apply({panel(spec)});
            QVERIFY(total);
            // The total is set on the helper before paging, because the page loop and the position
            // check both use it.
            db->setFilteredRowsTotal(*total);
            QVERIFY(FilteredPositions::usable(db->database(), db->filteredTable(), *total));
            const QList<int> kept = keys(db->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\"")));
            const auto pass = [&] {
                QList<int> shown;
                // Pages hold 2 rows. For 5 rows this reads pages 0, 1 and 2, and with no rows it
                // still reads one page.
                for (int page = 0; page * 2 < qMax<qint64>(*total, 1); ++page) {
                    db->showFilteredTableView(page == 0 ? QStringLiteral("first") : QStringLiteral("next"), 2);
                    for (int r = 0; r < db->filteredModel()->rowCount(); ++r)
                        shown << db->filteredModel()->index(r, 0).data().toInt();
                }
                return shown;
            };
            const QList<int> shown = pass();
            QList<int> sorted = shown;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(sorted, kept);
            // Only stored order must equal key order. Shuffled pages need only hold the same keys.
            if (!seed)
                QCOMPARE(shown, kept);
            // A second pass must repeat the same sequence.
            QCOMPARE(pass(), shown);
            // Every column as stored.
            if (!kept.isEmpty())
                QCOMPARE(db->filteredModel()->columnCount(), 4);
        }
    }

    void keysAreBoundValues()
    {
        FilterChain apply(m_work->db());
        const PanelOutput english{QStringLiteral("SELECT \"key\" FROM \"input\" WHERE \"lang\" = ?"), {QStringLiteral("en")}};
        const PanelOutput many{QStringLiteral("SELECT \"key\" FROM \"input\" WHERE \"retweets\" + 0 >= ?"), {5}};
        // The first group, en ∩ retweets ≥ 5, is {3,5}. The second group reuses the English select
        // bound to "de", which gives {1}. Three rows in all.
        QCOMPARE(apply.apply({{true, english}, {false, many}, {true, PanelOutput{english.keySelect, {QStringLiteral("de")}}}}),
                 std::optional<qint64>(3));
        std::vector<PanelOutput> group{english, many};
        FilterGroupRows rows(*m_work->db(), group, {QStringLiteral("key")});
        QList<int> rowKeys;
        for (CellRow row; rows.next(row);)
            rowKeys << int(row.at(0).integer);
        QCOMPARE(rowKeys, (QList<int>{3, 5}));
    }

    // Each searched panel's key table holds the distinct keys of its filter table, and forming
    // from key tables, from the filter tables' own keys, or from a mix of both (a panel taken over
    // from an older saved database beside searched ones) gives the same rows.
    void keyTablesAndFilterTablesFormAlike_data()
    {
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QList<int>>("filtered");

        QTest::newRow("list items kept twice, with a SubFilter")
            << QStringList{"F hashtags=climate, vaccine", "S lang=en"} << QList<int>{3, 5};
        QTest::newRow("three panels joined in one group")
            << QStringList{"F hashtags=climate, vaccine", "S lang=en", "S retweets#1..5"} << QList<int>{3};
        // climate keeps {1,2,3}. en {3,4,5} ∩ retweets 5..7 {3,5} gives {3,5}. The union is
        // {1,2,3,5}.
        QTest::newRow("overlapping groups")
            << QStringList{"F hashtags=climate", "F lang=en", "S retweets#5..7"} << QList<int>{1, 2, 3, 5};
        QTest::newRow("a panel that keeps nothing empties its group only")
            << QStringList{"F hashtags=nothing", "S lang=en", "F lang=fr"} << QList<int>{2};
    }

    void keyTablesAndFilterTablesFormAlike()
    {
        QFETCH(QStringList, chain);
        QFETCH(QList<int>, filtered);

        QList<FilterChainStep> keyed;
        QList<FilterChainStep> fromFilterTables;
        for (const QString &spec : std::as_const(chain)) {
            keyed << panel(spec);
            // The factory of the panel just built.
            const FilterFactory &factory = *m_factories.back();
            QVERIFY(!keyed.last().output.keyTable.isEmpty());
            const QString table = SqlConnection::quote(factory.uniqMainTableName());
            // The key table is read without ORDER BY but compared with sorted distinct keys, so
            // its plain read must already come back ascending and free of duplicates.
            QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM %1")
                                                         .arg(SqlConnection::quote(keyed.last().output.keyTable)))),
                     keys(m_work->db()->executeQuery(
                         QStringLiteral("SELECT DISTINCT \"key\" FROM %1 ORDER BY \"key\"").arg(table))));
            // Reads the filter table's key column directly, duplicates included.
            fromFilterTables << FilterChainStep{keyed.last().opensGroup,
                                                PanelOutput{QStringLiteral("SELECT \"key\" FROM %1").arg(table), {}}};
        }
        QList<FilterChainStep> mixed = keyed;
        // Even positions read filter tables, and the others keep their key tables.
        for (qsizetype i = 0; i < mixed.size(); i += 2)
            mixed[i] = fromFilterTables.at(i);
        for (const QList<FilterChainStep> &steps : {keyed, fromFilterTables, mixed}) {
            FilterChain apply(m_work->db());
            QCOMPARE(apply.apply(steps), std::optional<qint64>(filtered.size()));
            QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""))),
                     filtered);
            verifyFilteredRowsAreAsLoaded();
        }
    }

    // A filter table saved before key tables existed, or beside something else of the key table's
    // name, is formed from its own keys; its next search makes the key table.
    void aFilterTableWithoutKeyTableIsFormedFromItsKeys_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("no key table") << QString();
        QTest::newRow("a view of that name") << QStringLiteral("CREATE VIEW %1 AS SELECT 4 AS \"key\"");
        QTest::newRow("a table without primary key") << QStringLiteral("CREATE TABLE %1 (\"key\")");
    }

    // The key table is dropped, and a view or a table of the same name may take its place. A
    // factory that adopts the filter table then reports no key table, and Apply forms its rows
    // from the filter table's keys: climate gives {1,2,3}.
    void aFilterTableWithoutKeyTableIsFormedFromItsKeys()
    {
        QFETCH(QString, replacement);
        const FilterChainStep searched = panel("F hashtags=climate");
        const QString filterTable = m_factories.back()->uniqMainTableName();
        const QString keyTable = SqlConnection::quote(searched.output.keyTable);
        m_work->db()->executeQuery(QStringLiteral("DROP TABLE %1").arg(keyTable));
        if (!replacement.isEmpty())
            QVERIFY(m_work->db()->executeQuery(replacement.arg(keyTable)).isActive());
        FilterFactory adopted(m_work->db(), QStringLiteral("hashtags"));
        QVERIFY(adopted.create_unique_table(false));
        QVERIFY(adopted.adoptTables(filterTable));
        QVERIFY(adopted.panelOutput().keyTable.isEmpty());
        FilterChain apply(m_work->db());
        QCOMPARE(apply.apply({{true, adopted.panelOutput()}}), std::optional<qint64>(3));

        RegexSearches builder;
        builder.setSearchParameters(false, false, false, QStringLiteral("vaccine"));
        QVERIFY(builder.createRegexSearchStrings());
        // A fresh search creates the key table under the factory's own name. Vaccine keeps {1,5}.
        adopted.populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), QStringLiteral("OR"), false);
        QCOMPARE(adopted.panelOutput().keyTable, adopted.keysTableName());
        QCOMPARE(apply.apply({{true, adopted.panelOutput()}}), std::optional<qint64>(2));
        QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""))),
                 (QList<int>{1, 5}));
    }

    // A stopped or failed Apply leaves `filtered` as the last Apply left it, whenever it ends.
    void cancelOrFailureLeavesFiltered_data()
    {
        QTest::addColumn<QString>("keySelect");
        QTest::addColumn<bool>("cancel");
        // Counts long enough to be running when the stop comes; an Apply that ignored it would finish.
        QTest::newRow("cancelled while copying")
            << QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000000) "
                              "SELECT i AS \"key\" FROM n WHERE i > 29999998")
            << true;
        QTest::newRow("a panel whose keys cannot be read") << QStringLiteral("SELECT \"key\" FROM \"gone\"") << false;
    }

    void cancelOrFailureLeavesFiltered()
    {
        QFETCH(QString, keySelect);
        QFETCH(bool, cancel);
        FilterChain apply(m_work->db());
        // The baseline is en, {3,4,5}. Both cases must leave exactly this.
        QCOMPARE(apply.apply({panel("F lang=en")}), std::optional<qint64>(3));
        std::atomic<bool> stop{false};
        // Starts at -1, so a worker that never assigned it would fail the comparison with an empty
        // optional.
        std::optional<qint64> result{-1};
        const QString path = m_work->db()->databasePath();
        std::thread worker([&] {
            // The worker opens its own connection to the same database file and passes its name to
            // apply, because the Apply runs off the main thread.
            SqlConnection connection(path, QStringLiteral("apply-test"));
            // The stop flag is passed only in the cancel case. The failing select ends on its own.
            result = apply.apply({{true, PanelOutput{keySelect, {}}}}, {}, connection.name(), cancel ? &stop : nullptr);
        });
        if (cancel) {
            // Gives the count time to be under way before the stop is set.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.store(true);
        }
        worker.join();
        QCOMPARE(result, std::optional<qint64>());
        QCOMPARE(keys(m_work->db()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""))),
                 (QList<int>{3, 4, 5}));
        // The positions went back with the rows.
        QVERIFY(FilteredPositions::usable(m_work->db()->database(), m_work->db()->filteredTable(), 3));
    }

    void percentageIsTruncated_data()
    {
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("1 of 3") << qint64(1) << qint64(3) << 33;
        QTest::newRow("29 of 100, just below 29") << qint64(29) << qint64(100) << 28;
        // With no input rows the percentage is 0.
        QTest::newRow("empty input") << qint64(0) << qint64(0) << 0;
    }

    void percentageIsTruncated()
    {
        QFETCH(qint64, kept);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(FilterChain::filteredPercentage(kept, total), percent);
    }

    // The report counts what the window counts: the filtered total and its percentage after Apply,
    // each group's rows as the exports form them, each panel's rows, and the load's files.
    void reportFiguresEqualTheCounters()
    {
        // climate {1,2,3} ∩ en {3,4,5} gives {3}, and retweets 5..7 gives {3,5}, so the total is
        // 2. Each panel by itself keeps 3, 3 and 2 rows.
        const QList<FilterChainStep> steps{panel("F hashtags=climate"), panel("S lang=en"), panel("F retweets#5..7")};
        DBHelper *db = m_work->db();
        const std::optional<qint64> total = FilterChain(db).apply(steps);
        QVERIFY(total);
        QList<FilterReport::Panel> panels;
        const QStringList names{"climate", "english", "shared"};
        for (int i = 0; i < steps.size(); ++i) {
            FilterReport::Panel p;
            p.name = names.at(i);
            p.opensGroup = steps.at(i).opensGroup;
            p.output = steps.at(i).output;
            // The factory at index i is the one that built step i, because panel() pushes one
            // factory per call.
            p.hits = m_factories.at(size_t(i))->getTotalMainTablePageRows();
            panels << p;
        }
        const std::optional<FilterReport> report = FilterReport::gather(panels, db->inputTable(), db->filteredTable());
        QVERIFY(report);
        QCOMPARE(report->filteredRows, *total);
        QCOMPARE(report->filteredRows, db->getTotalFilteredRows());
        QCOMPARE(report->inputRows, db->getTotalInputRows());
        QCOMPARE(report->percentage, FilterChain::filteredPercentage(db->getTotalFilteredRows(), db->getTotalInputRows()));
        QCOMPARE(report->chainRows, *total);
        const auto groups = FilterChain::groupsOf(steps);
        QCOMPARE(report->groups.size(), int(groups.size()));
        for (size_t g = 0; g < groups.size(); ++g) {
            FilterGroupRows rows(*db, groups[g], {QStringLiteral("key")});
            CellRow row;
            qint64 formed = 0;
            while (rows.next(row))
                ++formed;
            QCOMPARE(report->groups.at(int(g)).rows, formed);
        }
        // Each group's choice is its number joined to the name of its first panel.
        QCOMPARE(report->groups.at(0).choice, QStringLiteral("1_climate"));
        QCOMPARE(report->groups.at(1).choice, QStringLiteral("2_shared"));
        QList<qint64> kept;
        for (const FilterReport::Panel &p : report->panels)
            kept << p.rowsKept;
        QCOMPARE(kept, (QList<qint64>{3, 3, 2}));
        QCOMPARE(report->load.files.size(), 1);
        QCOMPARE(report->load.files.first().rowsLoaded, qint64(5));

        // Both renderings carry the same figures.
        const QJsonObject json = QJsonDocument::fromJson(report->toJson()).object();
        // JSON numbers are read as doubles and converted back for the comparison.
        QCOMPARE(qint64(json.value("filtered_rows").toDouble()), *total);
        QCOMPARE(json.value("percentage").toInt(), report->percentage);
        QCOMPARE(qint64(json.value("groups").toArray().at(1).toObject().value("rows").toDouble()), report->groups.at(1).rows);
        QCOMPARE(qint64(json.value("panels").toArray().at(0).toObject().value("hits").toDouble()), panels.at(0).hits);
        QCOMPARE(json.value("load").toObject().value("files").toArray().at(0).toObject().value("sha256").toString(),
                 report->load.files.first().sha256);
        const QString markdown = report->toMarkdown();
        QVERIFY2(markdown.contains(QStringLiteral("- Filtered rows: %1 (%2%)").arg(*total).arg(report->percentage)), qPrintable(markdown));
        QVERIFY(markdown.contains(QStringLiteral("| 1_climate | %1 |").arg(report->groups.at(0).rows)));
        QVERIFY(markdown.contains(report->load.files.first().sha256));
    }

    void reportPathBesideTheExport_data()
    {
        QTest::addColumn<QString>("exportPath");
        QTest::addColumn<QString>("reportPath");
        QTest::newRow("extension") << "/d/out.csv" << "/d/out.report.md";
        // Only the last extension is replaced, and a path without one gets ".report.md" appended.
        QTest::newRow("two dots") << "/d/my.data.xlsx" << "/d/my.data.report.md";
        QTest::newRow("no extension") << "/d/out" << "/d/out.report.md";
    }

    void reportPathBesideTheExport()
    {
        QFETCH(QString, exportPath);
        QFETCH(QString, reportPath);
        QCOMPARE(FilterReport::pathBeside(exportPath), reportPath);
    }
};

QTEST_MAIN(TestFilterChainApply)
#include "tst_FilterChainApply.moc"
