// SPDX-License-Identifier: GPL-3.0-or-later
// The text search of a filter panel: value tests, list cells, the frequency list and its pages, the
// output to tempResults, progress, two searches at once and a search whose input is gone.
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

#include <latch>
#include <memory>
#include <thread>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "Global.h"
#include "search/RegexSearches.h"
#include "WorkingDatabaseFixture.h"

namespace {

// Pairs the patterns with the search type that one RegexSearches run produced, since setSearch and
// populate_filter_table both take the two together.
struct Search {
    QList<SearchPattern> patterns;
    QString type;
};

// Defaults to a whole-word, case-insensitive, non-regex search. A text that fails
// createRegexSearchStrings ends the whole test run through qFatal, so every case below starts from
// a search that built.
Search build(const QString &text, bool words = true, bool matchCase = false, bool regex = false)
{
    RegexSearches builder;
    builder.setSearchParameters(words, matchCase, regex, text);
    if (!builder.createRegexSearchStrings())
        qFatal("search text does not build: %s", qPrintable(text));
    return {builder.regexSearchPatterns(), builder.regexSearchType()};
}

} // namespace

// Each slot gets a fresh working database through init, so no filter table, trigger or tempResults
// row carries over from one test to the next.
class TestFilterFactory : public QObject
{
    Q_OBJECT

private:
    // The fixture owns the database. m_db is only a borrowed pointer into it and is null between
    // tests.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;

    // Loads `input` with the columns text and other; each value goes to text, other gets "o<n>".
    void load(const QVariantList &texts)
    {
        // The first loaded value gets key 1 and other "o0", as listItemsKeepTheRestOfTheirRow and
        // outputAppendsEachKeptRowOnceAsLoaded read them back.
        m_work->fillInput({QStringLiteral("text"), QStringLiteral("other")},
                          WorkingDatabaseFixture::rowsWithOther(texts));
    }

    // Every test loads input before calling this. A table that create_unique_table(false) cannot
    // make aborts the run, so a test never searches into a table that does not exist.
    std::unique_ptr<FilterFactory> factory(const QString &column = QStringLiteral("text"))
    {
        auto made = std::make_unique<FilterFactory>(m_db, column);
        if (!made->create_unique_table(false))
            qFatal("filter table not created");
        return made;
    }

    // Each value of a column as "storage class:text", in stored order.
    QStringList cells(const QString &table, const QString &column)
    {
        QStringList out;
        // typeof gives the SQLite storage class, so a value stored as text "42" and one stored as
        // integer 42 compare differently. ORDER BY rowid gives insertion order.
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM \"%2\" ORDER BY rowid")
                                             .arg(column, table));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    qint64 count(const QString &table)
    {
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        // Gives -1 when the query yields no row, so a failed query does not read as an empty
        // table.
        return q.next() ? q.value(0).toLongLong() : -1;
    }

private slots:
    void init()
    {
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
    }

    void cleanup()
    {
        m_db = nullptr;
        m_work.reset();
    }

    // Two factories over the same column must get different table names.
    void tableNames()
    {
        load({QStringLiteral("x")});
        auto one = factory();
        auto two = factory();
        // The name is 'a' followed by 32 hex digits, the thirteenth of which is 1.
        const QRegularExpression form(QStringLiteral("^a[0-9a-f]{12}1[0-9a-f]{19}$")); // version 1
        QVERIFY2(form.match(one->uniqMainTableName()).hasMatch(), qPrintable(one->uniqMainTableName()));
        QVERIFY(one->uniqMainTableName() != two->uniqMainTableName());
        QVERIFY(FilterFactory::newTableName('b').startsWith(QLatin1Char('b')));
        // The key column comes first, then the loaded columns in load order.
        QCOMPARE(one->inputColNames(), (QStringList{"key", "text", "other"}));
    }

    // Each row gives a search text, whether it is a regex, the logic word, the reset flag, one
    // cell value and whether parseValue passes it.
    void parseValue_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("logic");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("passes");

        // An empty search, like reset, passes any value without testing it.
        QTest::newRow("empty search passes") << "" << false << "OR" << false << QVariant("x") << true;
        QTest::newRow("reset passes") << "cat" << false << "OR" << true << QVariant("dog") << true;
        QTest::newRow("OR, one term found") << "cat,dog" << false << "OR" << false << QVariant("a dog") << true;
        QTest::newRow("OR, none found") << "cat,dog" << false << "OR" << false << QVariant("bird") << false;
        QTest::newRow("AND, all found") << "cat,dog" << false << "AND" << false << QVariant("cat and dog") << true;
        QTest::newRow("AND, one missing") << "cat,dog" << false << "AND" << false << QVariant("cat") << false;
        QTest::newRow("NOT, none found") << "cat,dog" << false << "NOT" << false << QVariant("bird") << true;
        QTest::newRow("NOT, one found") << "cat,dog" << false << "NOT" << false << QVariant("dog") << false;
        // ", ," builds a search with no terms: OR then finds nothing to match, while AND and NOT
        // pass as there is no term to miss or to find.
        QTest::newRow("OR, no terms") << ", ," << false << "OR" << false << QVariant("x") << false;
        QTest::newRow("AND, no terms") << ", ," << false << "AND" << false << QVariant("x") << true;
        QTest::newRow("NOT, no terms") << ", ," << false << "NOT" << false << QVariant("x") << true;
        // A logic word other than OR, AND and NOT rejects even a value that matches.
        QTest::newRow("unknown logic") << "cat" << false << "XOR" << false << QVariant("cat") << false;
        // With a regex the logic word is not applied: NOT still passes "cat" for "c.t".
        QTest::newRow("regex ignores the logic") << "c.t" << true << "NOT" << false << QVariant("cat") << true;
        // Numbers are matched as text. An integer reads as its decimal digits, and a real keeps
        // its point when whole (2.0 as "2.0"). It turns to exponent form with a sign and two
        // digits when large or small (1e16 as "1e+16", 1e-5 as "1e-05").
        QTest::newRow("integer in decimal") << "42" << false << "OR" << false << QVariant(qlonglong(42)) << true;
        QTest::newRow("negative integer") << "^-7$" << true << "OR" << false << QVariant(-7) << true;
        QTest::newRow("real with its point") << "^2\\.0$" << true << "OR" << false << QVariant(2.0) << true;
        QTest::newRow("real in shortest form") << "^0\\.1$" << true << "OR" << false << QVariant(0.1) << true;
        QTest::newRow("large real in exponent form") << "^1e\\+16$" << true << "OR" << false << QVariant(1e16) << true;
        QTest::newRow("small real in exponent form") << "^1e-05$" << true << "OR" << false << QVariant(1e-5) << true;
    }

    // The input is loaded empty because parseValue judges the one value it is given, not rows of
    // the table.
    void parseValue()
    {
        QFETCH(QString, search);
        QFETCH(bool, regex);
        QFETCH(QString, logic);
        QFETCH(bool, reset);
        QFETCH(QVariant, value);
        QFETCH(bool, passes);

        load({});
        auto filter = factory();
        const Search s = build(search, true, false, regex);
        filter->setSearch(s.patterns, s.type, logic);
        QCOMPARE(filter->parseValue(value, reset), passes);
    }

    // test_for_NOT returns whether a whole list of items is kept.
    void testForNot_data()
    {
        QTest::addColumn<QString>("logic");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<bool>("keeps");

        QTest::newRow("NOT drops a list with a found item") << "NOT" << false << QVariantList{"dog", "cat"} << false;
        QTest::newRow("NOT keeps a list without one") << "NOT" << false << QVariantList{"dog", "bird"} << true;
        QTest::newRow("NOT with reset keeps all") << "NOT" << true << QVariantList{"cat"} << true;
        // Under OR this gives true whatever the items are, since only NOT drops a list as a whole.
        QTest::newRow("other logics judge items alone") << "OR" << false << QVariantList{"dog"} << true;
    }

    void testForNot()
    {
        QFETCH(QString, logic);
        QFETCH(bool, reset);
        QFETCH(QVariantList, items);
        QFETCH(bool, keeps);

        load({});
        auto filter = factory();
        const Search s = build(QStringLiteral("cat"));
        filter->setSearch(s.patterns, s.type, logic);
        QCOMPARE(filter->test_for_NOT(items, reset), keeps);
    }

    // Each row loads `values` into the text column and lists the cells of the filter table
    // afterwards as "class:text", in written order.
    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("logic");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("kept");

        // A null QVariant is stored as SQL NULL, which no search writes to the filter table.
        const QVariant null;
        QTest::newRow("empty search keeps every value but NULL")
            << "" << "OR" << false << QVariantList{"cat", null, qlonglong(42), 1.5}
            << QStringList{"text:cat", "integer:42", "real:1.5"};
        QTest::newRow("reset keeps every value but NULL")
            << "zzz" << "OR" << true << QVariantList{"cat", null} << QStringList{"text:cat"};
        // With reset every item of a JSON list becomes its own row: ["a","b","a"] gives three
        // rows, not two.
        QTest::newRow("reset writes every item, repeats too")
            << "zzz" << "OR" << true << QVariantList{R"(["a","b","a"])"} << QStringList{"text:a", "text:b", "text:a"};
        QTest::newRow("an empty list gives no row") << "" << "OR" << true << QVariantList{"[]"} << QStringList{};
        // The default search is case-insensitive, so "cat" keeps both "cat" and "Cat" but not
        // "dog".
        QTest::newRow("OR keeps the found items")
            << "cat" << "OR" << false << QVariantList{R"(["cat","dog","Cat"])"} << QStringList{"text:cat", "text:Cat"};
        // NOT drops the whole first list because one item is "cat", yet writes every item of the
        // second list.
        QTest::newRow("NOT judges the whole list")
            << "cat" << "NOT" << false << QVariantList{R"(["dog","cat"])", R"(["dog","bird"])"}
            << QStringList{"text:dog", "text:bird"};
        // AND needs all terms inside a single item: the list with "cat" and "dog" as separate
        // items gives nothing.
        QTest::newRow("AND asks for all terms in one item")
            << "cat, dog" << "AND" << false << QVariantList{R"(["cat","dog"])", "cat and dog"}
            << QStringList{"text:cat and dog"};
        QTest::newRow("only commas: OR keeps nothing") << ",," << "OR" << false << QVariantList{"a", "[\"b\"]"}
                                                       << QStringList{};
        QTest::newRow("only commas: AND keeps all") << ",," << "AND" << false << QVariantList{"a", "[\"b\"]"}
                                                    << QStringList{"text:a", "text:b"};
        QTest::newRow("only commas: NOT keeps all")
            << ",," << "NOT" << false << QVariantList{"a"} << QStringList{"text:a"};
        // "[1, 2]" is a list, so its item 1 is stored as an integer. The plain text "42" does not
        // match "1" as a whole word.
        QTest::newRow("numbers in a list are list items")
            << "1" << "OR" << false << QVariantList{"[1, 2]", "42"} << QStringList{"integer:1"};
        QTest::newRow("a plain number text is tested unchanged")
            << "42" << "OR" << false << QVariantList{"42", qlonglong(42)} << QStringList{"text:42", "integer:42"};
        QTest::newRow("a JSON object is plain text")
            << "cat" << "OR" << false << QVariantList{R"({"a": "cat"})"} << QStringList{R"(text:{"a": "cat"})"};
        // Only text that parses as a JSON list is split. A bracketed prefix with more text after
        // it stays one value.
        QTest::newRow("text that only starts like a list is plain text")
            << "cat" << "OR" << false << QVariantList{"[citation needed] cat"}
            << QStringList{"text:[citation needed] cat"};
        // Leading blanks and newlines before the bracket still let the text parse as a list.
        QTest::newRow("blanks before the bracket") << "" << "OR" << false << QVariantList{" \n [\"x\"]"}
                                                   << QStringList{"text:x"};
        QTest::newRow("escaped items are searched decoded")
            << "CAFÉ" << "OR" << false << QVariantList{R"(["caf\u00e9", "tea"])"} << QStringList{"text:café"};
        // Non-string items are written back as JSON text, with objects reformatted as {"k": "v"}.
        // Reals stay real, and an integer too large for 64 bits stays text.
        QTest::newRow("other items keep their JSON text")
            << "" << "OR" << false << QVariantList{R"([true, null, {"k":"v"}, [1,2.5], 1.5, 18446744073709551615])"}
            << QStringList{"text:true", "text:null", R"(text:{"k": "v"})", "text:[1, 2.5]", "real:1.5",
                           "text:18446744073709551615"};
        // The kept reals are shown here as Qt writes them; the test used 2.0 and 1e+16.
        QTest::newRow("reals are tested in their shortest form")
            << "2.0, 1e+16" << "OR" << false << QVariantList{2.0, 1e16, 2.5} << QStringList{"real:2", "real:1e+16"};
    }

    // mainTableRowsTotal must equal the number of rows written, list items counted one by one.
    void search()
    {
        QFETCH(QString, search);
        QFETCH(QString, logic);
        QFETCH(bool, reset);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, kept);

        load(values);
        auto filter = factory();
        const Search s = build(search);
        filter->populate_filter_table(s.patterns, s.type, logic, reset);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("text")), kept);
        QCOMPARE(filter->mainTableRowsTotal(), qint64(kept.size()));
    }

    // Each list item row copies the key and other cells of its source row, so two items from row 1
    // give key 1 twice. The default SearchPattern keeps every item here even without reset.
    void listItemsKeepTheRestOfTheirRow()
    {
        load({R"(["x","y"])", "plain"});
        auto filter = factory();
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), false);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("key")),
                 (QStringList{"integer:1", "integer:1", "integer:2"}));
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("other")),
                 (QStringList{"text:o0", "text:o0", "text:o1"}));
    }

    // Running a second search on the same factory empties the table of the first search's rows and
    // replaces the stored patterns and logic word.
    void aSecondSearchReplacesTheFirst()
    {
        load({"cat", "dog", "cat dog"});
        auto filter = factory();
        const Search cat = build(QStringLiteral("cat"));
        const Search dog = build(QStringLiteral("dog"));
        filter->populate_filter_table(cat.patterns, cat.type, QStringLiteral("OR"), false);
        filter->populate_filter_table(dog.patterns, dog.type, QStringLiteral("OR"), false);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("text")), (QStringList{"text:dog", "text:cat dog"}));
        QCOMPARE(filter->regexSearchPatterns().size(), 1);
        QCOMPARE(filter->searchLogic(), QStringLiteral("OR"));
    }

    // label is the 1-based number of the first shown row, that is offset + 1. "next" moves on by
    // the limit but stops at the last row: from 20 with 30 rows it goes to 29, not 30. "previous"
    // goes back by the limit but not below 0. Any other word shows the current offset again.
    void frequencyPages_data()
    {
        QTest::addColumn<QStringList>("navigation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("firstValue");
        QTest::addColumn<int>("firstCount");

        using L = QStringList;
        QTest::newRow("first") << L{"first"} << "1" << qint64(0) << 10 << "v29" << 30;
        QTest::newRow("next twice") << L{"first", "next", "next"} << "21" << qint64(20) << 10 << "v09" << 10;
        QTest::newRow("next from 20 shows the last value alone")
            << L{"first", "next", "next", "next"} << "30" << qint64(29) << 1 << "v00" << 1;
        QTest::newRow("next at the end stays") << L{"first", "next", "next", "next", "next"} << "30" << qint64(29) << 1
                                               << "v00" << 1;
        QTest::newRow("previous from the end") << L{"first", "next", "next", "next", "previous"} << "20" << qint64(19)
                                               << 10 << "v10" << 11;
        QTest::newRow("previous below zero") << L{"first", "next", "previous", "previous"} << "1" << qint64(0) << 10
                                             << "v29" << 30;
        QTest::newRow("anything else redisplays") << L{"first", "next", "Show"} << "11" << qint64(10) << 10 << "v19"
                                                  << 20;
    }

    // With reset every value is kept. Each of the 30 values is one frequency row, so
    // signalTotalRows reports 30 once, not the 465 rows written.
    void frequencyPages()
    {
        QFETCH(QStringList, navigation);
        QFETCH(QString, label);
        QFETCH(qint64, offset);
        QFETCH(int, shown);
        QFETCH(QString, firstValue);
        QFETCH(int, firstCount);

        // 30 values, value i kept i + 1 times: the count order is the reverse of the names.
        QVariantList values;
        // Value v is appended v + 1 times, which gives 465 rows. The two-digit padding keeps the
        // names in step with their counts, so v29 ranks first with 30 and v00 last with 1.
        for (int v = 0; v < 30; ++v) {
            for (int n = 0; n <= v; ++n)
                values << QStringLiteral("v%1").arg(v, 2, 10, QLatin1Char('0'));
        }
        load(values);
        auto filter = factory();
        QSignalSpy totals(filter.get(), &FilterFactory::signalTotalRows);
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.first().first().toLongLong(), qint64(30));
        QCOMPARE(filter->getTotalMainTablePageRows(), qint64(30));

        QString result;
        // Only the label returned by the last navigation step is compared.
        for (const QString &nav : navigation)
            result = filter->show_table_view(nav, 10);
        QCOMPARE(result, label);
        QCOMPARE(filter->mainTableOffset(), offset);
        QSqlQueryModel *model = filter->mainTableSQLModel();
        QCOMPARE(model->rowCount(), shown);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("text"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Freq"));
        // At offset 20 the row ranked 21st is v09 with count 10. At offset 19 it is v10 with 11.
        QCOMPARE(model->data(model->index(0, 0)).toString(), firstValue);
        QCOMPARE(model->data(model->index(0, 1)).toInt(), firstCount);
        QCOMPARE(filter->mainTableSQLModel()->rowCount(), shown);
    }

    // The frequency list as a plain GROUP BY over the filter table ranks it: "value:count" in rank
    // order. While a search runs, ties go by first kept row; once it ends, by value.
    QStringList groupedList(const FilterFactory &filter, bool finished)
    {
        QStringList out;
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"text\", COUNT(*) FROM \"%1\" GROUP BY \"text\" "
                                                        "ORDER BY COUNT(*) DESC, %2")
                                             .arg(filter.uniqMainTableName(),
                                                  finished ? QStringLiteral("\"text\"") : QStringLiteral("MIN(rowid)")));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    // The page of `limit` rows shown after `navigation`, as "value:count".
    QStringList shownPage(FilterFactory &filter, const QStringList &navigation, int limit)
    {
        for (const QString &nav : navigation)
            filter.show_table_view(nav, limit);
        QStringList out;
        QSqlQueryModel *model = filter.mainTableSQLModel();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0)).toString() + QLatin1Char(':')
                       + model->data(model->index(row, 1)).toString();
        return out;
    }

    bool tableExists(const QString &table)
    {
        // The table name is bound as a parameter, and a row in sqlite_master means the table
        // exists.
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"), {table});
        return q.next();
    }

    // every is the stride of repeated values, with 0 for none. gap is the stride of rows the
    // search leaves out, with 0 for none.
    void aTallyPastItsBudgetPagesAsTheGroupedRows_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("gap");

        // Every third row repeats one of 20 values, so repeats meet their spilled counts again.
        QTest::newRow("all distinct") << 0 << 0;
        QTest::newRow("repeats across spills") << 3 << 0;
        // A search that leaves out every fifth and seventh row keeps runs of rows of many lengths.
        QTest::newRow("runs between rows left out") << 3 << 5;
    }

    // Builds 400 rows while recording the distinct values the search will keep and the number of
    // rows it will write, to check the paged counts against.
    void aTallyPastItsBudgetPagesAsTheGroupedRows()
    {
        QFETCH(int, every);
        QFETCH(int, gap);
        QVariantList values;
        QSet<QString> kept;
        qint64 keptRows = 0;
        for (int i = 0; i < 400; ++i) {
            // With gap 5, rows 4, 9, 14 and so on are left out, and so are rows 6, 13, 20 and so
            // on. They are named "x<i>", which "^[ru]" does not match.
            const bool left = gap > 0 && (i % gap == gap - 1 || i % 7 == 6);
            const QString value = left ? QStringLiteral("x%1").arg(i)
                                  : every > 0 && i % every == 0 ? QStringLiteral("r%1").arg(i / every % 20)
                                                                : QStringLiteral("u%1").arg(i);
            values << value;
            if (!left) {
                kept << value;
                ++keptRows;
            }
        }
        load(values);
        // A batch of 8 rows makes progress signals frequent. The scope guard puts the old size
        // back even when a QCOMPARE returns early.
        const int savedBatch = Global::General::TRANSACTION_MAX_SIZE;
        Global::General::TRANSACTION_MAX_SIZE = 8;
        const auto restore = qScopeGuard([savedBatch] { Global::General::TRANSACTION_MAX_SIZE = savedBatch; });
        auto filter = factory();
        // A budget of several batches: pages meet counts in memory and in the table side by side.
        filter->setTallyBudget(30);
        // This table exists only while counts are spilled out of memory, which is how the slot
        // below tells that a spill happened.
        const QString tally = filter->uniqMainTableName() + QStringLiteral("_tally");

        // Progress comes between batches, each committed and counted: the whole list, then a
        // page from an offset, must be the committed rows grouped.
        int checks = 0;
        bool spilled = false;
        connect(filter.get(), &FilterFactory::signalProgress, this, [&] {
            // Signals that arrive after populating ends are skipped. Checking only every fifth
            // signal keeps the cost of the comparisons down.
            if (!filter->isPopulating() || ++checks % 5 != 0)
                return;
            spilled = spilled || tableExists(tally);
            const QStringList expected = groupedList(*filter, false);
            // A limit of 1000 is more than any list here holds, so one page shows the whole list.
            QCOMPARE(shownPage(*filter, {QStringLiteral("first")}, 1000), expected);
            // "first" then "next" with limit 9 puts the offset at 9, so the page is ranks 10 to
            // 18.
            QCOMPARE(shownPage(*filter, {QStringLiteral("first"), QStringLiteral("next")}, 9),
                     expected.mid(9, 9));
            QCOMPARE(filter->uniqMainTableNamePageRows(), qint64(expected.size()));
        });
        if (gap > 0) {
            // A regex without word bounds that keeps values starting with r or u and drops every
            // x<i>.
            const Search s = build(QStringLiteral("^[ru]"), false, false, true);
            filter->populate_filter_table(s.patterns, s.type, QStringLiteral("OR"), false);
        } else {
            filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        }
        // checks above 10 proves the comparisons ran during the search, and spilled proves the
        // tally table was really used.
        QVERIFY(checks > 10);
        QVERIFY(spilled);

        QVERIFY(!filter->isPopulating());
        const QStringList expected = groupedList(*filter, true);
        QCOMPARE(expected.size(), kept.size());
        // The filter table keeps one row per kept input row, while the page count is the number of
        // distinct values.
        QCOMPARE(count(filter->uniqMainTableName()), keptRows);
        QCOMPARE(filter->getTotalMainTablePageRows(), qint64(expected.size()));
        QCOMPARE(shownPage(*filter, {QStringLiteral("first")}, 1000), expected);
        QCOMPARE(shownPage(*filter, {QStringLiteral("first"), QStringLiteral("next")}, 9), expected.mid(9, 9));
        // The spilled counts go with the search.
        QVERIFY(!tableExists(tally));
    }

    // b, 3 and a each appear twice, so all three tie on count. The order 3, a, b shows the integer
    // ranked before the texts.
    void equalCountsAreRankedByValue()
    {
        load({"b", 3, "a", "b", "a", 3});
        auto filter = factory();
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QCOMPARE(filter->showMainTableView(QStringLiteral("first"), 10), QStringLiteral("1"));
        QSqlQueryModel *model = filter->mainTableSQLModel();
        QCOMPARE(model->rowCount(), 3);
        // The integer cell is read back as an integer QVariant, not as the text "3".
        QCOMPARE(model->data(model->index(0, 0)), QVariant(3));
        QCOMPARE(model->data(model->index(1, 0)).toString(), QStringLiteral("a"));
        QCOMPARE(model->data(model->index(2, 0)).toString(), QStringLiteral("b"));
    }

    // When nothing matches, the total 0 is still reported once, and both "first" and "next" give
    // the label "0".
    void aSearchKeepingNothingShowsAnEmptyPage()
    {
        load({"cat"});
        auto filter = factory();
        QSignalSpy totals(filter.get(), &FilterFactory::signalTotalRows);
        const Search s = build(QStringLiteral("dog"));
        filter->populate_filter_table(s.patterns, s.type, QStringLiteral("OR"), false);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(totals.first().first().toLongLong(), qint64(0));
        QCOMPARE(filter->show_table_view(QStringLiteral("first"), 10), QStringLiteral("0"));
        QCOMPARE(filter->show_table_view(QStringLiteral("next"), 10), QStringLiteral("0"));
        QCOMPARE(filter->mainTableSQLModel()->rowCount(), 0);
    }

    // Row 1 is kept twice, for "cat" and "cat fish", and row 2 once, while row 3 "bird" is
    // dropped.
    void outputAppendsEachKeptRowOnceAsLoaded()
    {
        load({R"(["cat","dog","cat fish"])", "cat", "bird"});
        auto filter = factory();
        const Search s = build(QStringLiteral("cat"));
        filter->populate_filter_table(s.patterns, s.type, QStringLiteral("OR"), false);
        // A row already in tempResults must survive the append that output_results does without an
        // argument.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" (\"key\") VALUES (99)"));
        // The output carries the whole source cell, here the full JSON list, together with the
        // row's other column, and writes each source row only once.
        filter->output_results();
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("key")),
                 (QStringList{"integer:99", "integer:1", "integer:2"}));
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("text")),
                 (QStringList{"null:", R"(text:["cat","dog","cat fish"])", "text:cat"}));
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("other")),
                 (QStringList{"null:", "text:o0", "text:o1"}));
        // With true, the earlier content of tempResults is gone and only the two kept rows remain.
        filter->output_results(true);
        QCOMPARE(count(QStringLiteral("tempResults")), qint64(2));
        // Two kept items of one row are one panel's row: they do not make a group of two.
        m_db->addToFilteredResults(2);
        QCOMPARE(count(QStringLiteral("filtered")), qint64(0));
    }

    // 1000 rows written with reset give exactly 100 progress signals, one per percent from 1.0 to
    // 100.0.
    void progressFollowsRowsWrittenInHundredSteps()
    {
        QVariantList values;
        for (int i = 0; i < 1000; ++i)
            values << QStringLiteral("r%1").arg(i);
        load(values);
        auto filter = factory();
        QSignalSpy progress(filter.get(), &FilterFactory::signalProgress);
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QCOMPARE(progress.count(), 100);
        QCOMPARE(progress.first().first().toDouble(), 1.0);
        QCOMPARE(progress.last().first().toDouble(), 100.0);
    }

    // In the text column, odd rows are two-item lists and even rows plain text. That writes 10000
    // + 2 × 10000 = 30000 rows with 20001 distinct values: 10000 "cat <n>", one "cat" and 10000
    // "dog <n>". The other column writes 20000 distinct rows.
    void twoSearchesAtOnceBothComplete()
    {
        // Small transactions make the two writers take turns many times.
        const int savedBatch = Global::General::TRANSACTION_MAX_SIZE;
        // The guard is made before the size changes, so the size is restored on every way out of
        // the test.
        const auto restore = qScopeGuard([savedBatch] { Global::General::TRANSACTION_MAX_SIZE = savedBatch; });
        Global::General::TRANSACTION_MAX_SIZE = 300;
        QVariantList values;
        for (int i = 0; i < 20000; ++i)
            values << (i % 2 ? QStringLiteral("[\"cat\", \"dog %1\"]").arg(i) : QStringLiteral("cat %1").arg(i));
        load(values);
        auto byText = factory(QStringLiteral("text"));
        auto byOther = factory(QStringLiteral("other"));
        // Several rounds: a lost row shows up even when one round's threads barely overlap.
        for (int round = 0; round < 5; ++round) {
            // Both threads wait at the latch, so the two populate calls begin together.
            std::latch start(2);
            const auto run = [&start](FilterFactory *filter) {
                start.arrive_and_wait();
                filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
            };
            std::thread one(run, byText.get());
            std::thread two(run, byOther.get());
            one.join();
            two.join();
            // The same totals each round show that every run replaces the previous one and that no
            // row was lost while the two writers alternated.
            QCOMPARE(count(byText->uniqMainTableName()), qint64(30000));
            QCOMPARE(count(byOther->uniqMainTableName()), qint64(20000));
            QCOMPARE(byText->getTotalMainTablePageRows(), qint64(20001));
            QCOMPARE(byOther->getTotalMainTablePageRows(), qint64(20000));
        }
    }

    void aRefusedRowIsSkipped()
    {
        load({"cat 1", "cat bad", "cat 3"});
        auto filter = factory();
        // The trigger aborts the insert of "cat bad" alone, so the search has to go on with the
        // rows after it.
        m_db->executeQuery(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"%1\" WHEN NEW.\"text\" = 'cat bad' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                               .arg(filter->uniqMainTableName()));
        const Search s = build(QStringLiteral("cat"));
        filter->populate_filter_table(s.patterns, s.type, QStringLiteral("OR"), false);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("text")), (QStringList{"text:cat 1", "text:cat 3"}));
        // The total counts only the rows actually written, not the three matches.
        QCOMPARE(filter->mainTableRowsTotal(), qint64(2));
    }

    void aStopFlagEndsThePassAndSendsNoTotal()
    {
        load({"a", "b", "c"});
        auto filter = factory();
        // The first pass fills the table, and the spy is made after it so that it sees only the
        // stopped pass.
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QSignalSpy totals(filter.get(), &FilterFactory::signalTotalRows);
        // The flag is already set when the search starts, so populate_filter_table sees it set
        // from its first check.
        const std::atomic<bool> stop{true};
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true, &stop);
        // A stopped search's tables are about to go: it ends at once and reports nothing.
        QCOMPARE(totals.count(), 0);
        QVERIFY(!filter->isPopulating());
    }

    void anUnreadableInputLeavesTheTableEmpty()
    {
        load({"cat", "dog"});
        auto filter = factory();
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QCOMPARE(count(filter->uniqMainTableName()), qint64(2));
        // With input gone, the next search cannot read any row.
        m_db->executeQuery(QStringLiteral("DROP TABLE \"input\""));
        QSignalSpy totals(filter.get(), &FilterFactory::signalTotalRows);
        filter->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        QCOMPARE(totals.count(), 0);
        // The rows of the earlier search are gone too, and the first page shows the label "0".
        QCOMPARE(count(filter->uniqMainTableName()), qint64(0));
        QCOMPARE(filter->show_table_view(QStringLiteral("first"), 10), QStringLiteral("0"));
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestFilterFactory)
#include "tst_FilterFactory.moc"
