// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/DateTimeParser.h"

#include <QtTest>

namespace {

// A fixed "today" in a year without 29 February, so that missing fields are predictable.
const QDate kToday(2021, 6, 15);

// Seconds in one hour; the expected offsets are written in seconds.
constexpr int kHour = 3600;

} // namespace

// Each parsing case is checked through both the UTF-8 and the QString overloads, each failing case
// by a part of its error text, and each ordering case through operator<=> and the plain comparison
// operators.
class tst_DateTimeParser : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void fails_data();
    void fails();
    void orders_data();
    void orders();
    void convertsToQt();
};

// Columns: the text to parse, the expected date and time, whether an offset was given, and the
// offset in seconds east of UTC.
void tst_DateTimeParser::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("hasOffset");
    QTest::addColumn<int>("offsetSeconds");

    const QDate oct10(2018, 10, 10);
    const QTime t201924(20, 19, 24);
    const QTime midnight(0, 0);

    // Twitter API creation time and its relatives with the year last.
    QTest::newRow("twitter") << "Wed Oct 10 20:19:24 +0000 2018" << oct10 << t201924 << true << 0;
    // An offset of -0530 is -(5 * 3600 + 30 * 60) = -19800 seconds.
    QTest::newRow("twitter negative") << "Sun Mar 04 01:02:03 -0530 2018" << QDate(2018, 3, 4)
                                      << QTime(1, 2, 3) << true << -(5 * kHour + 30 * 60);
    // A day padded to two places with a blank parses like a two-digit day.
    QTest::newRow("twitter one-digit day") << "Mon Oct  1 20:19:24 +0900 2018" << QDate(2018, 10, 1)
                                           << t201924 << true << 9 * kHour;
    // Without a zone there is no offset, and hasOffset stays false.
    QTest::newRow("ctime") << "Mon Oct  1 20:19:24 2018" << QDate(2018, 10, 1) << t201924 << false << 0;
    // A UTC token counts as an offset of zero.
    QTest::newRow("year after UTC") << "Wed Oct 10 20:19:24 UTC 2018" << oct10 << t201924 << true << 0;

    // ISO 8601.
    QTest::newRow("iso date") << "2018-10-10" << oct10 << midnight << false << 0;
    QTest::newRow("iso T") << "2018-10-10T20:19:24" << oct10 << t201924 << false << 0;
    QTest::newRow("iso blank no seconds") << "2018-10-10 20:19" << oct10 << QTime(20, 19) << false << 0;
    QTest::newRow("iso Z fraction") << "2018-10-10T20:19:24.123Z" << oct10 << QTime(20, 19, 24, 123) << true << 0;
    // Digits past milliseconds are cut, not rounded: .1239999 becomes 123 ms, not 124.
    QTest::newRow("iso long fraction cut") << "2018-10-10T20:19:24.1239999+09:00" << oct10
                                           << QTime(20, 19, 24, 123) << true << 9 * kHour;
    QTest::newRow("iso offset no colon") << "2018-10-10 20:19:24-0530" << oct10 << t201924 << true
                                         << -(5 * kHour + 30 * 60);
    QTest::newRow("iso offset hours") << "2018-10-10T20:19:24+09" << oct10 << t201924 << true << 9 * kHour;
    // Lower-case t and z are taken like T and Z, and ".5" is 500 ms.
    QTest::newRow("iso lower case") << "2018-10-10t20:19:24.5z" << oct10 << QTime(20, 19, 24, 500) << true << 0;
    // Leading and trailing blanks, tabs and line breaks are trimmed, and a blank may stand before
    // the offset.
    QTest::newRow("iso padded, blank offset") << " \t2018-10-10 20:19:24 +09:00\n" << oct10 << t201924 << true
                                              << 9 * kHour;

    // ISO 8601 basic form.
    const QDate oct16(2018, 10, 16);
    const QTime t144442(14, 44, 42);
    QTest::newRow("basic date") << "20181016" << oct16 << midnight << false << 0;
    QTest::newRow("basic date-time") << "20181016T144442" << oct16 << t144442 << false << 0;
    QTest::newRow("basic Z") << "20181016T144442Z" << oct16 << t144442 << true << 0;
    QTest::newRow("basic offset") << "20181016T144442+0200" << oct16 << t144442 << true << 2 * kHour;
    QTest::newRow("basic offset hours") << "20181016T144442-05" << oct16 << t144442 << true << -5 * kHour;
    QTest::newRow("basic extended offset") << "20181016T144442+05:30" << oct16 << t144442 << true
                                           << 5 * kHour + 30 * 60;
    QTest::newRow("basic fraction") << "20181016T144442.25Z" << oct16 << QTime(14, 44, 42, 250) << true << 0;
    // A comma may stand for the decimal point, and lower-case t is accepted here as well.
    QTest::newRow("basic comma fraction") << "20181016t144442,5" << oct16 << QTime(14, 44, 42, 500) << false << 0;
    QTest::newRow("basic minutes") << "20181016T1444" << oct16 << QTime(14, 44) << false << 0;
    // The time may stop at the hour, and blanks around the text are trimmed.
    QTest::newRow("basic hour, padded") << " 20181016T14Z " << oct16 << QTime(14, 0) << true << 0;

    // Mail dates.
    QTest::newRow("rfc 2822") << "Wed, 10 Oct 2018 20:19:24 +0000" << oct10 << t201924 << true << 0;
    QTest::newRow("rfc 2822 GMT") << "Wed, 10 Oct 2018 20:19:24 GMT" << oct10 << t201924 << true << 0;
    // An offset of -0000 still counts as given, with hasOffset true and zero seconds.
    QTest::newRow("rfc 2822 -0000") << "10 Oct 2018 20:19 -0000" << oct10 << QTime(20, 19) << true << 0;

    // Month names in the common orders.
    QTest::newRow("day month year") << "10 Oct 2018" << oct10 << midnight << false << 0;
    QTest::newRow("day-month-year") << "10-Oct-2018" << oct10 << midnight << false << 0;
    QTest::newRow("long month, comma, PM") << "October 10, 2018 8:19 PM" << oct10 << QTime(20, 19) << false << 0;
    QTest::newRow("month day year") << "Oct 10 2018" << oct10 << midnight << false << 0;
    // Midnight plus five minutes: 12 a.m. maps to hour 0, and the period after "Oct" and the
    // ordinal are accepted.
    QTest::newRow("ordinal, a.m.") << "Oct. 10th, 2018, 12:05 a.m." << oct10 << QTime(0, 5) << false << 0;
    QTest::newRow("year month day") << "2018 Oct 10" << oct10 << midnight << false << 0;
    QTest::newRow("year-month-day") << "2018-Oct-10" << oct10 << midnight << false << 0;
    QTest::newRow("upper case Sept") << "SEPT 3 2018" << QDate(2018, 9, 3) << midnight << false << 0;
    // The offset after GMT is applied: +0200 is 7200 seconds.
    QTest::newRow("GMT with offset") << "Wed Oct 10 2018 20:19:24 GMT+0200" << oct10 << t201924 << true
                                     << 2 * kHour;
    // With no year, the year of kToday, 2021, is used.
    QTest::newRow("no year: day month") << "10 Oct" << QDate(2021, 10, 10) << midnight << false << 0;
    QTest::newRow("no year: month ordinal") << "October 1st" << QDate(2021, 10, 1) << midnight << false << 0;

    // Numeric dates: month first unless the first number cannot be a month.
    QTest::newRow("slash month first") << "10/11/2018" << QDate(2018, 10, 11) << midnight << false << 0;
    // 25 cannot be a month, so the order turns to day first.
    QTest::newRow("slash day first") << "25/12/2018" << QDate(2018, 12, 25) << midnight << false << 0;
    QTest::newRow("dash month first") << "1-2-2018" << QDate(2018, 1, 2) << midnight << false << 0;
    QTest::newRow("dot, 12-hour clock") << "10.11.2018 8:19:24 PM" << QDate(2018, 10, 11) << t201924 << false << 0;
    QTest::newRow("year first slash") << "2018/10/11" << QDate(2018, 10, 11) << midnight << false << 0;
    QTest::newRow("year first dot") << "2018.1.2" << QDate(2018, 1, 2) << midnight << false << 0;

    // A time alone falls on today.
    QTest::newRow("time alone") << "20:19" << kToday << QTime(20, 19) << false << 0;
    QTest::newRow("hour and pm") << "8 pm" << kToday << QTime(20, 0) << false << 0;
    // On the 12-hour clock, 12 AM is hour 0 and 12 PM is hour 12.
    QTest::newRow("12 AM is midnight") << "12:00 AM" << kToday << midnight << false << 0;
    QTest::newRow("12 PM is noon, UTC") << "12:30:15 PM UTC" << kToday << QTime(12, 30, 15) << true << 0;
    // A weekday name before a time is accepted, and the date still comes from kToday.
    QTest::newRow("weekday and time") << "Tuesday 09:15:00.5" << kToday << QTime(9, 15, 0, 500) << false << 0;
    // +14:00 is still within range, unlike +24:00 in fails_data.
    QTest::newRow("time with offset") << "23:59:59 +14:00" << kToday << QTime(23, 59, 59) << true << 14 * kHour;
}

void tst_DateTimeParser::parses()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(bool, hasOffset);
    QFETCH(int, offsetSeconds);

    // The parser takes kToday as the source of any fields the text leaves out.
    const DateTimeParser parser(kToday);
    const QByteArray utf8 = text.toUtf8();
    const DateTimeParser::Result fromUtf8 = parser.parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    const DateTimeParser::Result fromQString = parser.parse(text);
    // Both overloads must give the same fields; on failure the parser's error is printed.
    for (const DateTimeParser::Result &result : {fromUtf8, fromQString}) {
        QVERIFY2(result.ok(), result.error);
        QCOMPARE(result.value.date, date);
        QCOMPARE(result.value.time, time);
        QCOMPARE(result.value.hasOffset, hasOffset);
        QCOMPARE(result.value.offsetSeconds, offsetSeconds);
    }
}

void tst_DateTimeParser::fails_data()
{
    QTest::addColumn<QString>("text");
    // Only part of the error text is compared, so the checks do not rely on the full wording.
    QTest::addColumn<QString>("reason"); // a part of the reason's text

    const QString form = QStringLiteral("not a recognised");
    const QString range = QStringLiteral("out of range");
    const QString zone = QStringLiteral("time-zone");

    QTest::newRow("empty") << "" << "empty";
    QTest::newRow("blanks") << " \t " << "empty";
    QTest::newRow("word") << "hello" << form;
    QTest::newRow("weekday alone") << "Wed" << form;
    QTest::newRow("decimal") << "7.5" << form;
    QTest::newRow("small number") << "12" << form;
    // A bare four-digit year is not a date; a year needs at least a month and a day.
    QTest::newRow("lone year") << "2018" << form;
    QTest::newRow("seven digits") << "2018101" << form;
    QTest::newRow("basic odd time digits") << "20181016T14444" << form;
    QTest::newRow("basic blank before time") << "20181016 144442" << form;
    QTest::newRow("basic zone without time") << "20181016Z" << form;
    QTest::newRow("basic month 13") << "20181316" << range;
    QTest::newRow("basic hour 24") << "20181016T240000" << range;
    // A two-digit year is refused rather than guessed.
    QTest::newRow("two-digit year") << "10/11/18" << form;
    QTest::newRow("month and year") << "Oct 2018" << form;
    QTest::newRow("iso year-month") << "2018-10" << form;
    QTest::newRow("iso week date") << "2018-W41-3" << form;
    QTest::newRow("zone without time") << "2018-10-10Z" << form;
    QTest::newRow("glued month") << "10Oct2018" << form;
    QTest::newRow("wrong ordinal") << "Oct 1th 2018" << form;
    QTest::newRow("year twice") << "Oct 10 2018 20:19:24 +0000 2018" << form;
    QTest::newRow("trailing text") << "10 Oct 2018 x" << form;
    // A no-break space is not taken for a blank between the fields.
    QTest::newRow("non-ASCII blank") << QString::fromUtf8("10\u00a0Oct 2018") << form;
    QTest::newRow("month 13") << "2018-13-01" << range;
    QTest::newRow("no month either way") << "13/13/2018" << range;
    QTest::newRow("Feb 30") << "2018-02-30" << range;
    // The year comes from kToday, 2021, which has no 29 February, so the day is out of range.
    QTest::newRow("Feb 29 in this year") << "Feb 29" << range;
    QTest::newRow("day 32") << "Oct 32 2018" << range;
    QTest::newRow("year 0") << "0000-01-01" << range;
    QTest::newRow("hour 25") << "25:00" << range;
    // Hour 24 is refused even for 24:00:00.
    QTest::newRow("hour 24") << "2018-10-10T24:00:00" << range;
    QTest::newRow("minute 60") << "20:60" << range;
    QTest::newRow("second 60") << "Wed Oct 10 20:19:60 +0000 2018" << range;
    QTest::newRow("13 PM") << "13:00 PM" << range;
    // On the 12-hour clock, hours run from 1 to 12, so both 13 PM and 0 AM are out of range.
    QTest::newRow("0 AM") << "0:30 AM" << range;
    QTest::newRow("offset 24 hours") << "2018-10-10T20:19:24+24:00" << range;
    // Zone names other than UTC and GMT are refused with a time-zone error rather than a form
    // error.
    QTest::newRow("zone name") << "10:00 EST" << zone;
    QTest::newRow("zone name, year last") << "Wed Oct 10 20:19:24 CEST 2018" << zone;
}

void tst_DateTimeParser::fails()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);

    // A failed parse must be !ok() and its error text must contain the reason; the error is
    // printed on failure.
    const DateTimeParser::Result result = DateTimeParser(kToday).parse(text);
    QVERIFY(!result.ok());
    QVERIFY2(result.errorString().contains(reason), result.error);
}

void tst_DateTimeParser::orders_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("order");

    // 12:00 at +02:00 is 10:00 UTC, so both name the same instant.
    QTest::newRow("same instant, other offset") << "2018-10-10T12:00:00+02:00" << "2018-10-10T10:00:00Z" << "equal";
    // Times with offsets compare by instant: 10:00 UTC comes before 11:00 UTC, though 12 > 11 in
    // the fields.
    QTest::newRow("instant, not fields") << "2018-10-10T12:00:00+02:00" << "2018-10-10T11:00:00Z" << "less";
    QTest::newRow("plain by fields") << "2018-10-10 12:00" << "2018-10-10 11:59:59.999" << "greater";
    // Times without an offset compare by their fields alone, with no local zone applied, so a DST
    // gap does not change their order.
    QTest::newRow("plain across a DST gap") << "2018-03-25 02:30" << "2018-03-25 03:10" << "less";
    // A time with no offset and a time with an offset cannot be ordered.
    QTest::newRow("plain against offset") << "2018-10-10 10:00" << "2018-10-10T10:00:00Z" << "unordered";
}

void tst_DateTimeParser::orders()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, order);

    const DateTimeParser parser(kToday);
    const ParsedDateTime left = parser.parse(a).value;
    const ParsedDateTime right = parser.parse(b).value;
    // The comparison is partial, so "unordered" is a possible result alongside less, greater and
    // equivalent.
    const std::partial_ordering cmp = left <=> right;
    const QString actual = cmp == std::partial_ordering::less      ? "less"
                         : cmp == std::partial_ordering::greater   ? "greater"
                         : cmp == std::partial_ordering::equivalent ? "equal"
                                                                    : "unordered";
    QCOMPARE(actual, order);
    // The operators must agree with <=>: == holds only for "equal", and for "unordered" none of <,
    // == and > holds.
    QCOMPARE(left == right, order == "equal");
    QCOMPARE(left < right || left == right || left > right, order != "unordered");
}

void tst_DateTimeParser::convertsToQt()
{
    const DateTimeParser parser(kToday);
    const ParsedDateTime withOffset = parser.parse(QStringLiteral("2018-10-10T20:19:24.250+09:00")).value;
    const QDateTime qtOffset = withOffset.toQDateTime();
    // An offset parse turns into a QDateTime with a fixed offset from UTC, not local time.
    QCOMPARE(qtOffset.timeSpec(), Qt::OffsetFromUTC);
    QCOMPARE(qtOffset.offsetFromUtc(), 9 * kHour);
    // instant() counts milliseconds since the epoch, the same unit as toMSecsSinceEpoch().
    QCOMPARE(qtOffset.toMSecsSinceEpoch(), withOffset.instant().time_since_epoch().count());
    // 20:19:24.250 at +09:00 is 11:19:24.250 UTC.
    QCOMPARE(qtOffset, QDateTime(QDate(2018, 10, 10), QTime(11, 19, 24, 250), Qt::UTC));

    // The widget's bounds: fields kept, offset dropped or set to UTC, never applied.
    const ParsedDateTime plain = ParsedDateTime::fromFields(qtOffset);
    QVERIFY(!plain.hasOffset);
    QCOMPARE(plain.date, withOffset.date);
    QCOMPARE(plain.time, withOffset.time);
    // Without an offset, the QDateTime is in local time with the same clock fields.
    QCOMPARE(plain.toQDateTime().timeSpec(), Qt::LocalTime);
    QCOMPARE(plain.toQDateTime().time(), withOffset.time);
    // fieldsAsUtc keeps 20:19:24.250 and sets the offset to zero, without shifting the fields.
    const ParsedDateTime utc = plain.fieldsAsUtc();
    QVERIFY(utc.hasOffset);
    QCOMPARE(utc.offsetSeconds, 0);
    // 20:19:24.250 UTC is later than the original 11:19:24.250 UTC instant, which shows that the
    // offset was not applied.
    QVERIFY(utc > withOffset);
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(tst_DateTimeParser)
#include "tst_DateTimeParser.moc"
