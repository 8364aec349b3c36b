// SPDX-License-Identifier: GPL-3.0-or-later
// The count, date and include operations of a filter panel's factory: count values and their
// whole numbers, the largest count, date bounds with and without offsets, the earliest and latest
// date-time of a column, and the include list with its pages and its output.
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"
#include "WorkingDatabaseFixture.h"

namespace {

// Parses text in Qt's ISO 8601 form such as "2018-10-10T08:00:00"; a text with no offset gives a
// local time, and one that does not parse gives an invalid QDateTime.
QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

} // namespace

// Data-driven tests of FilterFactory, each on a fresh working database; the private helpers read
// tables back as plain strings, so every comparison also checks how SQLite stored each value.
class TestCountDateInclude : public QObject
{
    Q_OBJECT

private:
    // Owns the database for one test; it is replaced in init and destroyed in cleanup, so input
    // loaded by one row never reaches another.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;

    // Loads `input` with the columns value and other; each value goes to value, other gets "o<n>".
    void load(const QVariantList &values)
    {
        m_work->fillInput({QStringLiteral("value"), QStringLiteral("other")},
                          WorkingDatabaseFixture::rowsWithOther(values));
    }

    // Returns a factory on the column value whose filter table is created but not yet filled;
    // callers fill it with one of the populate calls.
    std::unique_ptr<FilterFactory> factory()
    {
        auto made = std::make_unique<FilterFactory>(m_db, QStringLiteral("value"));
        if (!made->create_unique_table(false))
            qFatal("filter table not created");
        return made;
    }

    // A factory with its include table whose filter table holds every value of the column.
    std::unique_ptr<FilterFactory> includeFactory()
    {
        auto made = factory();
        if (!made->createUniqIncludeTableName(false))
            qFatal("include table not created");
        made->populate_filter_table({SearchPattern()}, QString(), QStringLiteral("OR"), true);
        return made;
    }

    // Each value of a column as "storage class:text", in stored order.
    QStringList cells(const QString &table, const QString &column, const QString &order = QStringLiteral("rowid"))
    {
        QStringList out;
        // Table and column are double-quoted and so taken as written, while order is inserted
        // bare, so a caller may pass any SQL ordering expression such as rowid.
        QSqlQuery q = m_db->executeQuery(
            QStringLiteral("SELECT typeof(\"%1\"), \"%1\" FROM \"%2\" ORDER BY %3").arg(column, table, order));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    // The include list as "value:Freq", by value.
    QStringList included(FilterFactory *filter)
    {
        QStringList out;
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"value\", \"Freq\" FROM \"%1\" ORDER BY \"value\"")
                                             .arg(filter->uniqIncludeTableName()));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    // Maps each value to the key of its row in the include table, in the order given; a value with
    // no row adds nothing, so the result can be shorter than values.
    QVariantList includedKeys(FilterFactory *filter, const QStringList &values)
    {
        QVariantList keys;
        for (const QString &value : values) {
            QSqlQuery q = m_db->executeQuery(
                QStringLiteral("SELECT \"key\" FROM \"%1\" WHERE \"value\" = ?").arg(filter->uniqIncludeTableName()),
                {value});
            if (q.next())
                keys << q.value(0);
        }
        return keys;
    }

private slots:
    // QTest runs init before each test function and each of its data rows, so every row starts
    // from a new database.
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

    // Each row loads one value and keeps counts from 5 to 10; kept is the filter table's value
    // column as "class:text". The rows expect whole-number text, signed or blank-padded, stored as
    // an integer; other text and NULL dropped even with reset; reals truncated toward zero; and
    // reset to keep any count whatever the bounds.
    void countSearch_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QStringList>("kept");

        const QStringList none;
        QTest::newRow("lower bound included") << QVariant(5) << false << QStringList{"integer:5"};
        QTest::newRow("upper bound included") << QVariant(10) << false << QStringList{"integer:10"};
        QTest::newRow("below") << QVariant(4) << false << none;
        QTest::newRow("above") << QVariant(11) << false << none;
        QTest::newRow("text of an integer is that integer") << QVariant("7") << false << QStringList{"integer:7"};
        QTest::newRow("signed, with blanks") << QVariant(" +7\t") << false << QStringList{"integer:7"};
        QTest::newRow("text of a real is not a count") << QVariant("7.5") << true << none;
        QTest::newRow("empty text is not a count") << QVariant("") << true << none;
        QTest::newRow("a list is not a count") << QVariant("[7]") << true << none;
        QTest::newRow("two signs") << QVariant("+-7") << true << none;
        // Twenty digits exceed the signed 64-bit maximum of 9223372036854775807, so this text is
        // not a count even with reset.
        QTest::newRow("beyond 64 bits") << QVariant("99999999999999999999") << true << none;
        QTest::newRow("NULL is never kept") << QVariant() << true << none;
        QTest::newRow("a real is stored whole") << QVariant(7.9) << false << QStringList{"integer:7"};
        // 10.5 would be stored as 10, inside the range, yet the row is dropped: the bound test
        // uses the value before truncation.
        QTest::newRow("the fraction counts for the range") << QVariant(10.5) << false << none;
        // -7.9 becomes -7, not -8; reset is needed because -7 lies below the lower bound 5.
        QTest::newRow("toward zero") << QVariant(-7.9) << true << QStringList{"integer:-7"};
        QTest::newRow("reset keeps any count") << QVariant(100000) << true << QStringList{"integer:100000"};
    }

    void countSearch()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, reset);
        QFETCH(QStringList, kept);

        load({value});
        auto filter = factory();
        filter->populate_filter_table_with_count(5, 10, reset);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("value")), kept);
        if (!kept.isEmpty())
            QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("other")), QStringList{"text:o0"});
    }

    // parseCount is tested on one value at a time against the bounds 5 to 10 left by the populate
    // call; "10" as text passes at the upper bound, 10.5 fails it, and with reset 11 passes
    // although it is above 10.
    void parseCount_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("passes");

        QTest::newRow("integer within") << QVariant(qlonglong(5)) << false << true;
        QTest::newRow("text within") << QVariant("10") << false << true;
        QTest::newRow("real above") << QVariant(10.5) << false << false;
        QTest::newRow("not a count") << QVariant("7.5") << false << false;
        QTest::newRow("reset") << QVariant(11) << true << true;
    }

    void parseCount()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, reset);
        QFETCH(bool, passes);

        load({});
        auto filter = factory();
        filter->populate_filter_table_with_count(5, 10, false);
        QCOMPARE(filter->parseCount(value, reset), passes);
    }

    // Every row keeps counts from 0 to 10. distinct is the reported total of kept rows, and
    // maximum is the largest count in the whole column, kept or not. In the first row, 3 and 7.5
    // (as 7) are kept, giving 2, while "1500" lies out of range yet sets the maximum. Negative
    // counts leave the maximum at 0.
    void largestCount_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("distinct");

        QTest::newRow("kept or not") << QVariantList{3, "1500", 7.5, "x"} << qint64(1500) << qint64(2);
        QTest::newRow("a real's whole number") << QVariantList{1500.9} << qint64(1500) << qint64(0);
        QTest::newRow("all negative gives 0") << QVariantList{-3, "-40", -0.5} << qint64(0) << qint64(0);
        QTest::newRow("no count gives 0") << QVariantList{"x", QVariant()} << qint64(0) << qint64(0);
    }

    void largestCount()
    {
        QFETCH(QVariantList, values);
        QFETCH(qint64, maximum);
        QFETCH(qint64, distinct);

        load(values);
        auto filter = factory();
        QStringList reports;
        // Both signals append to one list, so the comparison also checks that each fires once and
        // that the total comes before the maximum.
        connect(filter.get(), &FilterFactory::signalTotalRows, this,
                [&](qint64 total) { reports << QStringLiteral("total %1").arg(total); });
        connect(filter.get(), &FilterFactory::signalMaxCount, this,
                [&](qint64 max) { reports << QStringLiteral("max %1").arg(max); });
        filter->populate_filter_table_with_count(0, 10, false);
        QCOMPARE(reports, (QStringList{QStringLiteral("total %1").arg(distinct), QStringLiteral("max %1").arg(maximum)}));
        QCOMPARE(filter->maximumCount(), maximum);
    }

    void countFrequencyListHoldsWholeNumbers()
    {
        // "7", 7 and 7.2 all become the integer 7 and 9.9 becomes 9, so five rows give three
        // counts: 7 three times, 8 and 9 once each.
        load({"7", 7, 7.2, "8", 9.9});
        auto filter = factory();
        filter->populate_filter_table_with_count(0, 100, false);
        QCOMPARE(filter->show_table_view(QStringLiteral("first"), 10), QStringLiteral("1"));
        QSqlQueryModel *model = filter->mainTableSQLModel();
        QCOMPARE(model->rowCount(), 3);
        // Row 0 is 7 read back as an integer, not as text, and column 1 holds its frequency 3.
        QCOMPARE(model->data(model->index(0, 0)), QVariant(qlonglong(7)));
        QCOMPARE(model->data(model->index(0, 1)).toInt(), 3);
    }

    // Each row keeps the values between from and to and lists the kept texts as stored. Bounds are
    // inclusive to the second, so c is kept and a value a millisecond later is not. The first
    // value decides whether bounds and values carry an offset; values of the other kind are
    // dropped. With reset, every value that parses is kept, of either kind, even when from comes
    // after to.
    void dateSearch_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QStringList>("kept");

        const QString a = QStringLiteral("2018-10-10 08:00:00");
        const QString b = QStringLiteral("2018-10-11 08:00:00");
        const QString c = QStringLiteral("2018-10-12 08:00:00");
        QTest::newRow("both bounds included") << QVariantList{a, b, c, "2018-10-12 08:00:00.001"}
                                              << "2018-10-10T08:00:00" << "2018-10-12T08:00:00" << false
                                              << QStringList{a, b, c};
        QTest::newRow("from after to keeps nothing")
            << QVariantList{a, b} << "2018-10-12T00:00:00" << "2018-10-10T00:00:00" << false << QStringList{};
        QTest::newRow("stored text stays")
            << QVariantList{"Wed Oct 10 20:19:24 +0000 2018"} << "2018-10-10T20:19:24" << "2018-10-10T20:19:24"
            << false << QStringList{"Wed Oct 10 20:19:24 +0000 2018"};
        // 12:00 at +02:00 is 10:00 UTC, equal to the from bound read as UTC, so it is kept;
        // 09:59:59Z is one second before it, and the plain 10:00:00 is dropped for having no
        // offset.
        QTest::newRow("bounds are UTC after an offset first value")
            << QVariantList{"2018-10-10T12:00:00+02:00", "2018-10-10T09:59:59Z", "2018-10-10T10:00:00"}
            << "2018-10-10T10:00:00" << "2018-10-11T00:00:00" << false << QStringList{"2018-10-10T12:00:00+02:00"};
        QTest::newRow("an offset-free value after +0000 is never kept")
            << QVariantList{"Wed Oct 10 20:19:24 +0000 2018", "2018-10-10 21:00:00"} << "2000-01-01T00:00:00"
            << "2030-01-01T00:00:00" << false << QStringList{"Wed Oct 10 20:19:24 +0000 2018"};
        QTest::newRow("an offset value after a plain first value is never kept")
            << QVariantList{a, "2018-10-10T09:00:00Z"} << "2000-01-01T00:00:00" << "2030-01-01T00:00:00" << false
            << QStringList{a};
        QTest::newRow("an unparsable first value leaves the bounds plain")
            << QVariantList{"soon", a} << "2000-01-01T00:00:00" << "2030-01-01T00:00:00" << false
            << QStringList{a};
        QTest::newRow("reset leaves out what does not parse")
            << QVariantList{"soon", a, QVariant(), "2018-10-10T09:00:00Z", "10:00 EST"} << "2030-01-01T00:00:00"
            << "2000-01-01T00:00:00" << true << QStringList{a, "2018-10-10T09:00:00Z"};
        // Integers and reals stored as numbers never parse as dates, so even reset keeps nothing.
        QTest::newRow("numbers do not parse") << QVariantList{2018, 1.5} << "2000-01-01T00:00:00"
                                              << "2030-01-01T00:00:00" << true << QStringList{};
    }

    void dateSearch()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, reset);
        QFETCH(QStringList, kept);

        load(values);
        auto filter = factory();
        QSignalSpy totals(filter.get(), &FilterFactory::signalTotalRows);
        filter->populate_filter_table_with_date(at(from), at(to), reset);
        QStringList keptValues;
        // section with only a start index keeps every field from the second on, so the colons
        // inside a time such as 08:00:00 stay in the text.
        for (const QString &cell : cells(filter->uniqMainTableName(), QStringLiteral("value")))
            keptValues << cell.section(QLatin1Char(':'), 1);
        QCOMPARE(keptValues, kept);
        QCOMPARE(totals.count(), 1);
    }

    // The bounds are plain, 2018-10-10 00:00 to 2018-12-31 23:59, so a value with Z fails though
    // it lies within them; "Dec 31, 2018 23:59", in another format, equals the upper bound and
    // passes. With reset a parsable value passes anywhere, but an unparsable one still fails.
    void parseDate_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("passes");

        QTest::newRow("equal to From") << QVariant("2018-10-10T00:00:00") << false << true;
        QTest::newRow("equal to To") << QVariant("Dec 31, 2018 23:59") << false << true;
        QTest::newRow("after To") << QVariant("2019-01-01") << false << false;
        QTest::newRow("offset against plain bounds") << QVariant("2018-11-01T00:00:00Z") << false << false;
        QTest::newRow("reset") << QVariant("2030-01-01") << true << true;
        QTest::newRow("reset, unparsable") << QVariant("tomorrow") << true << false;
    }

    void parseDate()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, reset);
        QFETCH(bool, passes);

        load({});
        auto filter = factory();
        filter->populate_filter_table_with_date(at("2018-10-10T00:00:00"), at("2018-12-31T23:59:00"), false);
        QCOMPARE(filter->parseDate(value, reset), passes);
    }

    // The expected times are the fields as written, with -1 for no offset, but the choice is by
    // instant. 20:00 at +0900 is 11:00 UTC, before 12:00 at +0000, so it is the earliest. 01:00
    // the next day at +0900, 16:00 UTC, is the latest. Unparsable values, and values of the other
    // kind than the first, are skipped.
    void earliestAndLatest_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("earliest");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("offsetSeconds");

        QTest::newRow("plain values") << QVariantList{"2018-10-11", "x", QVariant(), "2018-10-10 08:00", "2018-10-12"}
                                      << "2018-10-10T08:00:00" << "2018-10-12T00:00:00" << -1;
        QTest::newRow("by instant, as parsed")
            << QVariantList{"Wed Oct 10 20:00:00 +0900 2018", "Wed Oct 10 12:00:00 +0000 2018",
                            "Thu Oct 11 01:00:00 +0900 2018"}
            << "2018-10-10T20:00:00" << "2018-10-11T01:00:00" << 9 * 3600;
        QTest::newRow("values of the other kind are skipped")
            << QVariantList{"2018-10-10T10:00:00Z", "1999-01-01", "2031-01-01", "2018-10-11T10:00:00Z"}
            << "2018-10-10T10:00:00" << "2018-10-11T10:00:00" << 0;
        QTest::newRow("nothing parses") << QVariantList{"x", 12, QVariant()} << "" << "" << -1;
    }

    void earliestAndLatest()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, earliest);
        QFETCH(QString, latest);
        QFETCH(int, offsetSeconds);

        load(values);
        auto filter = factory();
        const auto [low, high] = filter->get_min_and_max_datetimes();
        QCOMPARE(low.has_value(), !earliest.isEmpty());
        QCOMPARE(high.has_value(), !latest.isEmpty());
        if (!low || !high)
            return;
        // A QDateTime made from date and time alone drops any offset, so this compares the fields
        // exactly as they were parsed.
        QCOMPARE(QDateTime(low->date, low->time).toString(Qt::ISODate), earliest);
        QCOMPARE(QDateTime(high->date, high->time).toString(Qt::ISODate), latest);
        QCOMPARE(low->hasOffset ? low->offsetSeconds : -1, offsetSeconds);
        QCOMPARE(high->hasOffset ? high->offsetSeconds : -1, offsetSeconds);
    }

    void nineHourOffsetBoundsShiftTheSearch()
    {
        // The widget drops the offset of the earliest and latest values; the search reads the bare
        // fields as UTC, nine hours after the instants.
        load({"2018-10-10T00:00:00+09:00", "2018-10-10T08:59:59+09:00", "2018-10-10T09:00:00+09:00",
              "2018-10-10T20:00:00+09:00"});
        auto filter = factory();
        const auto [low, high] = filter->get_min_and_max_datetimes();
        QVERIFY(low && high);
        // Here the bounds are 00:00 and 20:00 UTC. The values at 00:00 and 08:59:59 +09:00 are
        // 15:00 and 23:59:59 UTC the day before and fall out; those at 09:00 and 20:00 +09:00,
        // 00:00 and 11:00 UTC, are kept.
        filter->populate_filter_table_with_date(QDateTime(low->date, low->time), QDateTime(high->date, high->time),
                                                false);
        QCOMPARE(cells(filter->uniqMainTableName(), QStringLiteral("value")),
                 (QStringList{"text:2018-10-10T09:00:00+09:00", "text:2018-10-10T20:00:00+09:00"}));
        QVERIFY(filter->dateTimeFrom().hasOffset);
        QCOMPARE(filter->dateTimeFrom().offsetSeconds, 0);
    }

    void includeAllThenASelection()
    {
        load({"a", "b", "b", "c", "c", "c"});
        auto filter = includeFactory();
        QCOMPARE(filter->uniqIncludeTableName().size(), 33);
        QVERIFY(filter->uniqIncludeTableName().startsWith(QLatin1Char('b')));
        // Each call returns the number of rows now in the include table: 1 after adding b, 3 after
        // adding all, with Freq the number of input rows holding each value.
        QCOMPARE(filter->populateTableViewIncluded({QStringLiteral("b")}, false), qint64(1));
        QCOMPARE(filter->populateTableViewIncludedAll(), qint64(3));
        QCOMPARE(included(filter.get()), (QStringList{"a:1", "b:2", "c:3"}));

        filter->removeIncludedValues(includedKeys(filter.get(), {QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(included(filter.get()), QStringList{"b:2"});
        // c twice, b already listed and the unknown zzz leave 2 rows: a value already listed or
        // repeated is added once, and one not in the column adds nothing.
        const qint64 total = filter->populateTableViewIncluded(
            {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("zzz")}, false);
        QCOMPARE(total, qint64(2));
        QCOMPARE(included(filter.get()), (QStringList{"b:2", "c:3"}));
        QCOMPARE(filter->populateTableViewIncluded({QStringLiteral("a")}, true), qint64(1));
        QCOMPARE(included(filter.get()), QStringList{"a:1"});
    }

    void includeMatchesValuesByType()
    {
        load({7, "7", 7, 8});
        auto filter = includeFactory();
        // The integer 7 matches only the two integer rows, so Freq is 2 and the text "7" is left
        // out.
        QCOMPARE(filter->populateTableViewIncluded({QVariant(qlonglong(7))}, false), qint64(1));
        QCOMPARE(cells(filter->uniqIncludeTableName(), QStringLiteral("value")), QStringList{"integer:7"});
        QCOMPARE(cells(filter->uniqIncludeTableName(), QStringLiteral("Freq")), QStringList{"integer:2"});
        // The text "8" does not match the stored integer 8, so the list still holds 1 row.
        QCOMPARE(filter->populateTableViewIncluded({QStringLiteral("8")}, false), qint64(1));
    }

    void removingWithoutKeysEmptiesTheList()
    {
        load({"a", "b"});
        auto filter = includeFactory();
        filter->populateTableViewIncludedAll();
        QCOMPARE(filter->showIncludedTableView(QStringLiteral("first"), 10), QStringLiteral("1"));
        // With no keys every row is removed and the returned total is 0; the label then becomes
        // "0" because no row is shown.
        QCOMPARE(filter->removeIncludedValues(), qint64(0));
        QCOMPARE(filter->getTotalIncludedTableRows(), qint64(0));
        QCOMPARE(filter->showIncludedTableView(QStringLiteral("current"), 10), QStringLiteral("0"));
        QCOMPARE(filter->includeTableSQLModel()->rowCount(), 0);
    }

    // 25 values shown in pages of 10; the label is the one-based number of the first row shown,
    // and firstValue is that row's value. Rows fall in count order: v24 first, v14 at offset 10,
    // v04 at 20. A third next goes to offset 24, not 30, showing v00 alone; previous goes back one
    // page, and current keeps the offset.
    void includePages_data()
    {
        QTest::addColumn<QStringList>("navigation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("firstValue");

        using L = QStringList;
        QTest::newRow("first") << L{"first"} << "1" << 10 << "v24";
        QTest::newRow("next twice") << L{"first", "next", "next"} << "21" << 5 << "v04";
        QTest::newRow("next past the end shows the last row alone")
            << L{"first", "next", "next", "next"} << "25" << 1 << "v00";
        QTest::newRow("previous") << L{"first", "next", "previous"} << "1" << 10 << "v24";
        QTest::newRow("current keeps the offset") << L{"first", "next", "current"} << "11" << 10 << "v14";
    }

    void includePages()
    {
        QFETCH(QStringList, navigation);
        QFETCH(QString, label);
        QFETCH(int, shown);
        QFETCH(QString, firstValue);

        // 25 values, value i held i + 1 times: the count order is the reverse of the names.
        QVariantList values;
        for (int v = 0; v < 25; ++v) {
            // n runs from 0 to v, so v is written v + 1 times; arg pads to two digits, giving v04
            // rather than v4.
            for (int n = 0; n <= v; ++n)
                values << QStringLiteral("v%1").arg(v, 2, 10, QLatin1Char('0'));
        }
        load(values);
        auto filter = includeFactory();
        filter->populateTableViewIncludedAll();
        QString result;
        for (const QString &nav : navigation)
            result = filter->showIncludedTableView(nav, 10);
        QCOMPARE(result, label);
        QSqlQueryModel *model = filter->includeTableSQLModel();
        QCOMPARE(model->rowCount(), shown);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("key"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("value"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Freq"));
        QCOMPARE(model->data(model->index(0, 1)).toString(), firstValue);
    }

    // Counts order the rows c, b, a; with pages of 2, next moves to offset 2, label "3", where a
    // is shown alone. Once a is removed, current keeps offset 2 though no row is left there, so
    // the page is empty.
    void removingTheLastPageKeepsItsOffset()
    {
        load({"a", "b", "b", "c", "c", "c"});
        auto filter = includeFactory();
        filter->populateTableViewIncludedAll();
        filter->showIncludedTableView(QStringLiteral("first"), 2);
        QCOMPARE(filter->showIncludedTableView(QStringLiteral("next"), 2), QStringLiteral("3"));
        filter->removeIncludedValues(includedKeys(filter.get(), {QStringLiteral("a")}));
        QCOMPARE(filter->showIncludedTableView(QStringLiteral("current"), 2), QStringLiteral("3"));
        QCOMPARE(filter->includeTableOffset(), qint64(2));
        QCOMPARE(filter->includeTableSQLModel()->rowCount(), 0);
    }

    // keys lists tempResults' key column as "class:text"; input rows are keyed from 1: the list
    // cell 1, w 2, y 3, gone 4. Including x and y brings the list cell once plus the row y; z is
    // found only inside the list cell; gone is included but leaves the filter table with the later
    // search, so nothing is output.
    void includeOutput_data()
    {
        QTest::addColumn<QStringList>("include");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("an empty list passes nothing") << QStringList{} << QStringList{};
        QTest::newRow("a list cell with two included items goes once")
            << QStringList{"x", "y"} << QStringList{"integer:1", "integer:3"};
        QTest::newRow("one item of a list cell") << QStringList{"z"} << QStringList{"integer:1"};
        QTest::newRow("a value the search did not keep") << QStringList{"gone"} << QStringList{};
    }

    void includeOutput()
    {
        QFETCH(QStringList, include);
        QFETCH(QStringList, keys);

        // The first cell is a list of items; the include list is expected to match its items x, y
        // and z.
        load({R"(["x", "y", "z"])", "w", "y", "gone"});
        auto filter = includeFactory();
        QVariantList values;
        for (const QString &value : include)
            values << value;
        filter->populateTableViewIncluded(values, false);
        // A later search that drops "gone" leaves the include list as it was.
        RegexSearches builder;
        builder.setSearchParameters(true, false, false, QStringLiteral("gone"));
        QVERIFY(builder.createRegexSearchStrings());
        // NOT with the pattern for gone drops that row from the filter table while the other rows
        // stay.
        filter->populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), QStringLiteral("NOT"),
                                      false);
        filter->outputResultsIncluded();
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("key")), keys);
        if (!keys.isEmpty())
            QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("other")).first(), QStringLiteral("text:o0"));
        // The list cell is written whole, as it was stored, not split into its items.
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("value")).value(0),
                 keys.isEmpty() ? QString() : QStringLiteral(R"(text:["x", "y", "z"])"));
        // The call is made again with true; the same keys, each once, are expected, so the second
        // output does not add to the first.
        filter->outputResultsIncluded(true);
        QCOMPARE(cells(QStringLiteral("tempResults"), QStringLiteral("key")), keys);
    }
};

QTEST_MAIN(TestCountDateInclude)
#include "tst_CountDateInclude.moc"
