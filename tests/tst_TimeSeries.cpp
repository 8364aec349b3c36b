// SPDX-License-Identifier: GPL-3.0-or-later
// Time series of filter groups: bins and their labels, several groups on common bins, the limit on
// bins, the first and last values of a column, and the table file.
#include <QFile>
#include <QtTest>

#include "database/DBHelper.h"
#include "dates/TimeBins.h"
#include "exports/TimeSeries.h"
#include "exports/TimeSeriesWriter.h"
#include "WorkingDatabaseFixture.h"
#include "XlsxReader.h"

// Lets QList<qint64> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// A panel that keeps the rows of `keys` (every row when empty), as a filter's output does.
PanelOutput keeps(DBHelper *db, const QList<int> &keys = {})
{
    // `db` is not used; the panel only selects keys, for example {2, 3} gives SELECT "key" FROM
    // "input" WHERE "key" IN (2,3).
    Q_UNUSED(db)
    QStringList list;
    for (int key : keys)
        list << QString::number(key);
    const QString where = keys.isEmpty() ? QString() : QStringLiteral(" WHERE \"key\" IN (%1)").arg(list.join(','));
    return PanelOutput{QStringLiteral("SELECT \"key\" FROM \"input\"%1").arg(where), {}};
}

// One single-column row per value, for the "date" column.
QList<QVariantList> dateRows(const QVariantList &values)
{
    QList<QVariantList> rows;
    for (const QVariant &value : values)
        rows << QVariantList{value};
    return rows;
}

QStringList labelsOf(const TimeSeries &series)
{
    QStringList labels;
    // One label per bin, in bin order.
    for (qint64 i = 0; i < series.binCount(); ++i)
        labels << series.labelText(i);
    return labels;
}

QList<qint64> countsOf(const TimeSeries &series, size_t group)
{
    // Copies one group's counts; a group with no rows has an empty list.
    return QList<qint64>(series.counts[group].begin(), series.counts[group].end());
}

TimePoint at(qint64 ms)
{
    // A time point from milliseconds since 1970, as labelText takes it.
    return TimePoint{std::chrono::milliseconds{ms}};
}

} // namespace

class TestTimeSeries : public QObject
{
    Q_OBJECT

private slots:
    void binsFollowTheUnits_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<qint64>>("counts");

        // Each bin is labelled by its right edge: 2018-10-10 20:19 is counted in the day labelled
        // 2018-10-11 00:00:00, and the empty 11th to 12th still gets a bin.
        QTest::newRow("day, an empty bin between") << QVariantList{"2018-10-10 20:19", "2018-10-12 08:00"} << "1D"
            << QStringList{"2018-10-11 00:00:00", "2018-10-12 00:00:00", "2018-10-13 00:00:00"} << QList<qint64>{1, 0, 1};
        QTest::newRow("two days from midnight") << QVariantList{"2018-10-10 20:00", "2018-10-12 01:00"} << "2D"
            << QStringList{"2018-10-12 00:00:00", "2018-10-14 00:00:00"} << QList<qint64>{1, 1};
        // Edges lie at 05:00, 10:00 and 15:00, so 07:30 ends at 10:00, while 10:00 itself, on an
        // edge, is counted in the bin ending at 15:00.
        QTest::newRow("hour x5 from 05:00") << QVariantList{"2018-10-10 07:30", "2018-10-10 10:00"} << "5H"
            << QStringList{"2018-10-10 10:00:00", "2018-10-10 15:00:00"} << QList<qint64>{1, 1};
        QTest::newRow("week ends on Sunday") << QVariantList{"Mon Jan 01 12:00:00 2018", "2018-01-03"} << "1W"
            << QStringList{"2018-01-07 00:00:00"} << QList<qint64>{2};
        // 2018-01-31 10:00 is after the January edge at midnight, so it falls in the bin ending on
        // 28 February.
        QTest::newRow("month end: the 31st counts in February") << QVariantList{"2018-01-30", "2018-01-31 10:00"} << "1M"
            << QStringList{"2018-01-31 00:00:00", "2018-02-28 00:00:00"} << QList<qint64>{1, 1};
        QTest::newRow("month start labels the next first") << QVariantList{"2018-02-15"} << "1MS"
            << QStringList{"2018-03-01 00:00:00"} << QList<qint64>{1};
        QTest::newRow("quarter start") << QVariantList{"2018-02-15", "2018-04-01"} << "1QS"
            << QStringList{"2018-04-01 00:00:00", "2018-07-01 00:00:00"} << QList<qint64>{1, 1};
        QTest::newRow("quarter end, two at a time") << QVariantList{"2018-03-31 09:00", "2018-10-01"} << "2Q"
            << QStringList{"2018-09-30 00:00:00", "2019-03-31 00:00:00"} << QList<qint64>{1, 1};
        QTest::newRow("year end on 31 December") << QVariantList{"2018-12-31 05:00", "2019-06-01"} << "1A"
            << QStringList{"2019-12-31 00:00:00"} << QList<qint64>{2};
        QTest::newRow("year start") << QVariantList{"2018-12-31", "2019-01-01"} << "1AS"
            << QStringList{"2019-01-01 00:00:00", "2020-01-01 00:00:00"} << QList<qint64>{1, 1};
        QTest::newRow("milliseconds keep microseconds in labels") << QVariantList{"2018-10-10 00:00:00.001", "2018-10-10 00:00:00.003"} << "2L"
            << QStringList{"2018-10-10 00:00:00.002000", "2018-10-10 00:00:00.004000"} << QList<qint64>{1, 1};
        // 86400000000005 ns is one day and 5 ns, so it lands in the bin ending 1970-01-03.
        QTest::newRow("plain integers are nanoseconds after 1970") << QVariantList{0, qlonglong(86400000000005)} << "1D"
            << QStringList{"1970-01-02 00:00:00", "1970-01-03 00:00:00"} << QList<qint64>{1, 1};
        // 1.5e9 ns is 1.5 s, so it lands in the second ending at 00:00:02.
        QTest::newRow("reals too") << QVariantList{1.5e9} << "1S" << QStringList{"1970-01-01 00:00:02"} << QList<qint64>{1};
        // Whitespace-only text is left out like empty text and NULL.
        QTest::newRow("empty and NULL values are left out") << QVariantList{"", QVariant(), " ", "2018-10-10"} << "1D"
            << QStringList{"2018-10-11 00:00:00"} << QList<qint64>{1};
        QTest::newRow("one offset: binned and labelled in it") << QVariantList{"2018-10-10T23:30:00+02:00", "Wed Oct 10 20:19:24 +0200 2018"} << "1D"
            << QStringList{"2018-10-11 00:00:00+02:00"} << QList<qint64>{2};
        QTest::newRow("UTC") << QVariantList{"Wed Oct 10 20:19:24 +0000 2018"} << "1H"
            << QStringList{"2018-10-10 21:00:00+00:00"} << QList<qint64>{1};
        // 01:30+02:00 is 23:30 UTC on the 10th, so both values share the UTC day ending on the
        // 11th.
        QTest::newRow("different offsets: binned in UTC") << QVariantList{"2018-10-11T01:30:00+02:00", "2018-10-10T23:30:00Z"} << "1D"
            << QStringList{"2018-10-11 00:00:00+00:00"} << QList<qint64>{2};
    }

    // A fresh database per data row; one group holding one panel that keeps every row.
    void binsFollowTheUnits()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, rule);
        QFETCH(QStringList, labels);
        QFETCH(QList<qint64>, counts);
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows(values));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", rule);
        QCOMPARE(series.status, TimeSeries::Status::Ok);
        QCOMPARE(labelsOf(series), labels);
        QCOMPARE(countsOf(series, 0), counts);
        QVERIFY(series.note.isEmpty());
    }

    void labelText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("hasOffset");
        QTest::addColumn<QString>("text");
        // 1539216000000 ms is 2018-10-11 00:00:00 UTC; any nonzero millisecond part is printed as
        // six digits, so 123 ms reads .123000.
        QTest::newRow("plain") << qint64(1539216000000) << 0 << false << "2018-10-11 00:00:00";
        QTest::newRow("microseconds") << qint64(1539216000123) << 0 << false << "2018-10-11 00:00:00.123000";
        QTest::newRow("UTC") << qint64(1539216000000) << 0 << true << "2018-10-11 00:00:00+00:00";
        // The offset is only appended, never added: the same instant keeps its clock text and
        // gains +02:00.
        QTest::newRow("east, with microseconds") << qint64(1539216000001) << 7200 << true << "2018-10-11 00:00:00.001000+02:00";
        QTest::newRow("west, half hour") << qint64(1539216000000) << -(5 * 3600 + 1800) << true << "2018-10-11 00:00:00-05:30";
        // -1000 ms is one second before 1970 and is printed as 23:59:59 of the day before.
        QTest::newRow("before 1970") << qint64(-1000) << 0 << false << "1969-12-31 23:59:59";
    }

    void labelText()
    {
        QFETCH(qint64, ms);
        QFETCH(int, offset);
        QFETCH(bool, hasOffset);
        QFETCH(QString, text);
        QCOMPARE(TimeBins::labelText(at(ms), hasOffset ? std::optional<int>(offset) : std::nullopt), text);
    }

    void valuesWithAndWithoutOffsetAreCountedAsUtc()
    {
        WorkingDatabaseFixture fx;
        // 23:30 and 01:00+02:00 (23:00 UTC) both fall in the day ending on the 11th, and 00:10 in
        // the next, giving counts 2 and 1.
        fx.fillInput({"date"}, dateRows({"2018-10-10 23:30", "2018-10-11T01:00:00+02:00", "2018-10-11 00:10"}));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", "1D");
        QCOMPARE(series.status, TimeSeries::Status::Ok);
        QCOMPARE(labelsOf(series), (QStringList{"2018-10-11 00:00:00+00:00", "2018-10-12 00:00:00+00:00"}));
        QCOMPARE(countsOf(series, 0), (QList<qint64>{2, 1}));
        QCOMPARE(series.note, QStringLiteral("2 of the 3 date/time values carry no UTC offset while others do; they were counted as UTC."));
    }

    // The status is kept as an int, so the data column needs no metatype for TimeSeries::Status.
    void groupsFailOrHaveNoRows_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<int>("status");
        // One unreadable value fails the group, and so does a column with only empty values; a
        // panel keeping the absent key 99 gives NoRows.
        QTest::newRow("unreadable value") << QVariantList{"2018-10-10", "not a date"} << QList<int>{} << int(TimeSeries::Status::Failed);
        QTest::newRow("every value empty") << QVariantList{"", QVariant()} << QList<int>{} << int(TimeSeries::Status::Failed);
        QTest::newRow("no rows") << QVariantList{"2018-10-10"} << QList<int>{99} << int(TimeSeries::Status::NoRows);
    }

    void groupsFailOrHaveNoRows()
    {
        QFETCH(QVariantList, values);
        QFETCH(QList<int>, kept);
        QFETCH(int, status);
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows(values));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db(), kept)}}, "date", "1D");
        QCOMPARE(int(series.groups.at(0)), status);
        // Only a failed group fails the whole series; a group without rows leaves it Ok.
        QCOMPARE(series.status, status == int(TimeSeries::Status::Failed) ? TimeSeries::Status::Failed : TimeSeries::Status::Ok);
        QVERIFY(!series.hasSeries(0));
        QCOMPARE(series.binCount(), 0);
    }

    void aGroupCountsOnlyTheRowsEveryPanelKept()
    {
        // The row keys run 1, 2, 3 in fill order: {1, 2} and {2, 3} share only key 2, 2018-10-11,
        // which is counted in the bin labelled the 12th.
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows({"2018-10-10", "2018-10-11", "2018-10-12"}));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db(), {1, 2}), keeps(fx.db(), {2, 3})}}, "date", "1D");
        QCOMPARE(labelsOf(series), QStringList{"2018-10-12 00:00:00"});
        QCOMPARE(countsOf(series, 0), QList<qint64>{1});
    }

    void severalGroupsShareOneSetOfBins()
    {
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows({"2018-10-11 12:00", "2018-10-10 07:30", "2018-10-12 00:00"}));
        // The second group starts a day earlier; five-hour bins of the first alone would run from
        // its own midnight and end at 15:00, not at the shared edge 16:00.
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db(), {1})}, {keeps(fx.db(), {99})}, {keeps(fx.db(), {2, 3})}},
                                                         "date", "5H");
        // The values are key 1 at 10-11 12:00, key 2 at 10-10 07:30 and key 3 at 10-12 00:00; the
        // edges run every five hours from 10-10 midnight, so bin 6 ends at 10:00 plus 30 hours,
        // 10-11 16:00.
        QCOMPARE(series.status, TimeSeries::Status::Ok);
        QCOMPARE(series.groups, (std::vector<TimeSeries::Status>{TimeSeries::Status::Ok, TimeSeries::Status::NoRows, TimeSeries::Status::Ok}));
        QCOMPARE(series.binCount(), 9);
        QCOMPARE(series.labelText(0), QStringLiteral("2018-10-10 10:00:00"));
        QCOMPARE(series.labelText(6), QStringLiteral("2018-10-11 16:00:00"));
        QCOMPARE(series.labelText(8), QStringLiteral("2018-10-12 02:00:00"));
        QCOMPARE(countsOf(series, 0), (QList<qint64>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
        QCOMPARE(countsOf(series, 2), (QList<qint64>{1, 0, 0, 0, 0, 0, 0, 0, 1}));
        // The NoRows group has no counts at all, while the other groups share the nine bins.
        QVERIFY(series.counts[1].empty());
    }

    void valuesReadOnceOrTwiceGiveTheSameSeries_data()
    {
        QTest::addColumn<QString>("rule");
        // Each rule is run with a budget of 5 and with the default.
        QTest::addColumn<int>("budget");
        // A budget of a few steps runs out partway through the first group.
        for (const char *rule : {"1D", "5H", "7T", "3S", "1W", "2M", "1AS"}) {
            for (const int budget : {5, int(TimeSeries::kDefaultStepBudget)})
                QTest::newRow(qPrintable(QStringLiteral("%1, budget %2").arg(QLatin1String(rule)).arg(budget)))
                    << QString::fromLatin1(rule) << budget;
        }
    }

    void valuesReadOnceOrTwiceGiveTheSameSeries()
    {
        QFETCH(QString, rule);
        QFETCH(int, budget);
        WorkingDatabaseFixture fx;
        // Before and after 1970, with and without offsets (so binned in UTC), out of order.
        fx.fillInput({"date"}, dateRows({qlonglong(-86400000000000), "1970-01-02T03:00:00+02:00", qlonglong(-1500000000), 0,
                                         "1970-01-01 13:59:59.999", qlonglong(86400000000005), "1970-01-03T00:00:00-05:00"}));
        const std::vector<std::vector<PanelOutput>> groups{{keeps(fx.db())}, {keeps(fx.db(), {2, 4, 6})}};
        // The step budget is a static setting; the guard restores the default even when a
        // comparison below returns early.
        const auto restore = qScopeGuard([] { TimeSeries::setStepBudget(TimeSeries::kDefaultStepBudget); });
        // The series computed with a budget of 0 is the reference that the run with the data row's
        // budget must equal.
        TimeSeries::setStepBudget(0);
        const TimeSeries twice = TimeSeries::compute(*fx.db(), groups, "date", rule);
        TimeSeries::setStepBudget(size_t(budget));
        const TimeSeries once = TimeSeries::compute(*fx.db(), groups, "date", rule);
        QCOMPARE(twice.status, TimeSeries::Status::Ok);
        QCOMPARE(once.status, twice.status);
        QCOMPARE(labelsOf(once), labelsOf(twice));
        QCOMPARE(countsOf(once, 0), countsOf(twice, 0));
        QCOMPARE(countsOf(once, 1), countsOf(twice, 1));
        QCOMPARE(once.note, twice.note);
        // The mixed offsets yield a note, so the note is compared as well.
        QVERIFY(!twice.note.isEmpty());
    }

    void tooManyBinsAreRefusedBeforeAnyIsMade()
    {
        WorkingDatabaseFixture fx;
        // 2018-01-01 to 2018-12-31 is 364 days, 31,449,600,000 ms, so one-millisecond bins number
        // 31,449,600,001, all refused before any count is made.
        fx.fillInput({"date"}, dateRows({"2018-01-01", "2018-12-31"}));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", "1L");
        QCOMPARE(series.status, TimeSeries::Status::TooManyBins);
        QVERIFY(series.counts.empty());
        QVERIFY(series.message.contains("from 2018-01-01 00:00:00 to 2018-12-31 00:00:00"));
        QVERIFY(series.message.contains("1 x Millisecond"));
        QVERIFY(series.message.contains("31,449,600,001 bins"));
        // 364 days and one minute of minutes: the limit itself is made, one bin more is not.
        QCOMPARE(TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", {1, SamplingUnit::Minute}, 524161).status,
                 TimeSeries::Status::Ok);
        // 364 days of minutes are 524,160, plus one gives 524,161 bins; a limit of 524,161 is met,
        // and 524,160 is one short.
        QCOMPARE(TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", {1, SamplingUnit::Minute}, 524160).status,
                 TimeSeries::Status::TooManyBins);
    }

    void firstAndLastValuesOfAColumn_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("last");
        // The unreadable "x" in the middle does not matter, and an empty first or NULL last row
        // leaves that end without a value, as the rows below show.
        QTest::newRow("text dates") << QVariantList{"2018-10-10", "x", "Oct 12 2018"} << true << true;
        QTest::newRow("empty first value") << QVariantList{"", "2018-10-10"} << false << true;
        QTest::newRow("NULL last value") << QVariantList{"2018-10-10", QVariant()} << true << false;
        QTest::newRow("plain integers") << QVariantList{5, 7} << true << true;
        QTest::newRow("unreadable text") << QVariantList{"soon"} << false << false;
    }

    void firstAndLastValuesOfAColumn()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, first);
        QFETCH(bool, last);
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows(values));
        QCOMPARE(fx.db()->getDateTimeStartValue("date").has_value(), first);
        QCOMPARE(fx.db()->getDateTimeEndValue("date").has_value(), last);
        // A column that does not exist gives no value.
        QVERIFY(!fx.db()->getDateTimeStartValue("gone").has_value());
    }

    void theTableIsWrittenAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The two groups give 1, 0, 1 and 0, 0, 2 over three days; CSV quotes the header cell
        // holding a comma, TSV does not, and both end lines with CRLF.
        QTest::newRow("csv") << "t.csv" << QByteArray("date,\"1_a,b\",2_c\r\n2018-10-11 00:00:00,1,0\r\n2018-10-12 00:00:00,0,0\r\n2018-10-13 00:00:00,1,2\r\n");
        QTest::newRow("tsv") << "t.tsv" << QByteArray("date\t1_a,b\t2_c\r\n2018-10-11 00:00:00\t1\t0\r\n2018-10-12 00:00:00\t0\t0\r\n2018-10-13 00:00:00\t1\t2\r\n");
        // An extension other than .csv, here .txt, is written tab-separated like .tsv.
        QTest::newRow("other extensions as tsv") << "t.txt" << QByteArray("date\t1_a,b\t2_c\r\n2018-10-11 00:00:00\t1\t0\r\n2018-10-12 00:00:00\t0\t0\r\n2018-10-13 00:00:00\t1\t2\r\n");
    }

    void theTableIsWrittenAsText()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows({"2018-10-10 20:19", "2018-10-12 08:00", "2018-10-12 09:00"}));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db(), {1, 2})}, {keeps(fx.db(), {2, 3})}}, "date", "1D");
        const ExportResult result = TimeSeriesWriter::write(series, fx.filePath(name), {"date", "1_a,b", "2_c"});
        QVERIFY(result.ok);
        // Three bins, so three rows; the header line is not counted.
        QCOMPARE(result.rowsWritten, 3);
        QFile file(fx.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void workbookCellsAreText()
    {
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, dateRows({"2018-10-10 20:19", "2018-10-12 08:00"}));
        const TimeSeries series = TimeSeries::compute(*fx.db(), {{keeps(fx.db())}}, "date", "1D");
        QVERIFY(TimeSeriesWriter::write(series, fx.filePath("t.xlsx"), {"date", "1_a"}).ok);
        XlsxReader reader;
        QVERIFY2(reader.open(fx.filePath("t.xlsx")), qPrintable(reader.errorString()));
        CellRow row;
        // The first row is the header, the second the first bin with its label and count.
        QCOMPARE(reader.next(row), RowReader::Status::Row);
        QCOMPARE(row.at(1).text, std::string("1_a"));
        QCOMPARE(reader.next(row), RowReader::Status::Row);
        QCOMPARE(row.at(0).text, std::string("2018-10-11 00:00:00"));
        // Counts are stored as text cells, not numbers.
        QCOMPARE(row.at(1).kind, CellValue::Kind::Text);
        QCOMPARE(row.at(1).text, std::string("1"));
        // The directory "missing" does not exist, so no file can be created.
        const ExportResult failed = TimeSeriesWriter::write(series, fx.filePath("missing/t.csv"), {"date", "1_a"});
        QVERIFY(!failed.ok);
        QCOMPARE(failed.message, QStringLiteral("No file could be created"));
    }
};

QTEST_MAIN(TestTimeSeries)
#include "tst_TimeSeries.moc"
