// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/DateTimeParser.h"

#include <QByteArray>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

// Each reason is a static string held by pointer in Result::error; errorString turns it into a
// QString only when asked.
constexpr const char *kEmpty = "empty text";
constexpr const char *kUnrecognised = "not a recognised date-time form";
constexpr const char *kOutOfRange = "a date, time or offset field is out of range";
constexpr const char *kZoneName = "time-zone names other than UTC, GMT and Z are not read";

// Fields as read; -1 marks a date field the text did not give.
struct Fields {
    // When no date was read, parseGeneral fills all three fields from today; when a form left out
    // only the year, it fills the year alone. fieldsInRange refuses anything still below 1.
    int year = -1;
    int month = -1;
    int day = -1;
    // Time fields start at zero, so a date given alone reads as midnight.
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    // The sign is kept apart from the hours, so that "-00:30" still comes out negative. Without an
    // offset the result has hasOffset false and offsetSeconds 0.
    bool hasOffset = false;
    int offsetSign = 1;
    int offsetHours = 0;
    int offsetMinutes = 0;
};

// Which date form was read decides what may follow it.
enum class DateKind { None, IsoDash, Complete, MonthDayNoYear };

// UnknownName is kept apart from None so that a trailing word such as a zone abbreviation gets its
// own reason, kZoneName, rather than kUnrecognised.
enum class Zone { None, Read, UnknownName };

struct Cursor {
    const char *p;
    const char *end;

    bool atEnd() const { return p == end; }
    // Looking past the end yields '\0', which no reader takes as a digit, letter, blank or
    // separator, so lookahead needs no length checks.
    char peek(std::ptrdiff_t ahead = 0) const { return end - p > ahead ? p[ahead] : '\0'; }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return isBlank(c) || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// Only `word` is folded to lower case, so `lowerWord` must already be lower case.
bool equalsNoCase(std::string_view word, std::string_view lowerWord)
{
    if (word.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(word[i]) != lowerWord[i])
            return false;
    }
    return true;
}

// Returns whether any blank was skipped; callers use this where at least one blank is required
// between parts.
bool skipBlanks(Cursor &c)
{
    const char *start = c.p;
    while (!c.atEnd() && isBlank(*c.p))
        ++c.p;
    return c.p != start;
}

// Reads a run of digits; returns its length. The value is kept for runs of up to nine digits.
int readNumber(Cursor &c, int &value)
{
    // A longer run is still consumed and counted but adds no more digits, so the int cannot
    // overflow. "1234567890" returns 10 with value 123456789, and callers refuse it by its length.
    int count = 0;
    value = 0;
    while (!c.atEnd() && isDigit(*c.p)) {
        if (count < 9)
            value = value * 10 + (*c.p - '0');
        ++count;
        ++c.p;
    }
    return count;
}

std::string_view readWord(Cursor &c)
{
    const char *start = c.p;
    while (!c.atEnd() && isLetter(*c.p))
        ++c.p;
    return std::string_view(start, std::size_t(c.p - start));
}

int monthFromWord(std::string_view word)
{
    // Full names and their first three letters match in any case, and so does "sept". A result of
    // 0 means no month, which readMonthName treats as failure.
    static constexpr std::string_view kNames[] = {"january", "february", "march",     "april",
                                                  "may",     "june",     "july",      "august",
                                                  "september", "october", "november", "december"};
    if (equalsNoCase(word, "sept"))
        return 9;
    for (int i = 0; i < 12; ++i) {
        if (equalsNoCase(word, kNames[i]) || equalsNoCase(word, kNames[i].substr(0, 3)))
            return i + 1;
    }
    return 0;
}

bool isWeekday(std::string_view word)
{
    static constexpr std::string_view kNames[] = {"monday", "tuesday", "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};
    // Besides full names and three-letter forms, "tues", "thur" and "thurs" are accepted.
    if (equalsNoCase(word, "tues") || equalsNoCase(word, "thur") || equalsNoCase(word, "thurs"))
        return true;
    for (const std::string_view name : kNames) {
        if (equalsNoCase(word, name) || equalsNoCase(word, name.substr(0, 3)))
            return true;
    }
    return false;
}

std::string_view ordinalSuffix(int day)
{
    // The teens take "th": 1 gives "st", 11 gives "th", 21 gives "st", 22 gives "nd" and 13 gives
    // "th". A day with the wrong suffix, such as "3th", fails readDay.
    if (day % 10 == 1 && day != 11)
        return "st";
    if (day % 10 == 2 && day != 12)
        return "nd";
    if (day % 10 == 3 && day != 13)
        return "rd";
    return "th";
}

// A day of one or two digits; next to a month name it may carry its ordinal suffix.
bool readDay(Cursor &c, int &day, bool allowOrdinal)
{
    // Reading on a copy and writing back only on success means a failed read leaves the cursor
    // where it was; the other readers do the same.
    Cursor t = c;
    int value = 0;
    const int count = readNumber(t, value);
    // A following ':' makes the number an hour, so "10:30" is left to parseTime. Three or more
    // digits are not a day.
    if (count < 1 || count > 2 || t.peek() == ':')
        return false;
    if (isLetter(t.peek())) {
        if (!allowOrdinal || !equalsNoCase(readWord(t), ordinalSuffix(value)))
            return false;
    }
    day = value;
    c = t;
    return true;
}

// Exactly four digits, not the hours of a time.
bool readYear(Cursor &c, int &year)
{
    Cursor t = c;
    int value = 0;
    // "20189" fails on its length, and "2018:" fails because a ':' marks the digits as part of a
    // time.
    if (readNumber(t, value) != 4 || t.peek() == ':')
        return false;
    year = value;
    c = t;
    return true;
}

bool readMonthName(Cursor &c, int &month)
{
    Cursor t = c;
    month = monthFromWord(readWord(t));
    if (month == 0)
        return false;
    // A period after the name, as in "Oct.", is taken with it.
    if (t.peek() == '.')
        ++t.p;
    c = t;
    return true;
}

// [[,] blanks YYYY] after a date that can stand without its year.
bool readOptionalYear(Cursor &c, int &year)
{
    Cursor t = c;
    // "Oct 10, 2018" and "Oct 10 2018" both give 2018. A comma must be followed by blanks, and
    // without a year the cursor does not move.
    if (t.peek() == ',')
        ++t.p;
    if (!skipBlanks(t) || !readYear(t, year))
        return false;
    c = t;
    return true;
}

bool parseYearFirst(Cursor &c, Fields &f, DateKind &kind)
{
    Cursor t = c;
    if (!readYear(t, f.year))
        return false;
    const char sep = t.peek();
    // A digit after the separator picks the numeric form "2018-10-10", "2018/10/10" or
    // "2018.10.10", and both separators must match. Otherwise a dash leads to "2018-Oct-10", and
    // anything else to "2018 Oct 10th".
    if ((sep == '-' || sep == '/' || sep == '.') && isDigit(t.peek(1))) {
        ++t.p;
        const int monthDigits = readNumber(t, f.month);
        if (monthDigits < 1 || monthDigits > 2 || t.peek() != sep)
            return false;
        ++t.p;
        const int dayDigits = readNumber(t, f.day);
        if (dayDigits < 1 || dayDigits > 2)
            return false;
        // Only the dashed numeric form may take a 'T' before its time in parseGeneral.
        kind = sep == '-' ? DateKind::IsoDash : DateKind::Complete;
    } else if (sep == '-') {
        ++t.p;
        if (!readMonthName(t, f.month) || t.peek() != '-')
            return false;
        ++t.p;
        if (!readDay(t, f.day, false))
            return false;
        kind = DateKind::Complete;
    } else {
        if (!skipBlanks(t) || !readMonthName(t, f.month) || !skipBlanks(t) || !readDay(t, f.day, true))
            return false;
        kind = DateKind::Complete;
    }
    c = t;
    return true;
}

// A/B/YYYY with one separator: month first unless only the second number can be a month.
bool parseNumericYearLast(Cursor &c, Fields &f, DateKind &kind)
{
    Cursor t = c;
    int first = 0;
    int second = 0;
    const int firstDigits = readNumber(t, first);
    const char sep = t.peek();
    if (firstDigits < 1 || firstDigits > 2 || (sep != '/' && sep != '-' && sep != '.'))
        return false;
    ++t.p;
    const int secondDigits = readNumber(t, second);
    if (secondDigits < 1 || secondDigits > 2 || t.peek() != sep)
        return false;
    ++t.p;
    if (!readYear(t, f.year))
        return false;
    // "13/10/2018" reads day 13 of October. "10/13/2018" and the ambiguous "5/6/2018" read month
    // first, so the latter is May 6. "13/14/2018" keeps month 13 and fails fieldsInRange.
    const bool dayFirst = first > 12 && second <= 12;
    f.month = dayFirst ? second : first;
    f.day = dayFirst ? first : second;
    kind = DateKind::Complete;
    c = t;
    return true;
}

// DAY MON [[,] YYYY] or DAY-MON-YYYY.
bool parseDayMonth(Cursor &c, Fields &f, DateKind &kind)
{
    Cursor t = c;
    if (!readDay(t, f.day, true))
        return false;
    if (t.peek() == '-') {
        ++t.p;
        if (!readMonthName(t, f.month) || t.peek() != '-')
            return false;
        ++t.p;
        if (!readYear(t, f.year))
            return false;
    } else {
        if (!skipBlanks(t) || !readMonthName(t, f.month))
            return false;
        // The year may be missing, leaving -1 for today's year. The kind stays Complete, so unlike
        // MON DAY, no year may follow a time here.
        readOptionalYear(t, f.year);
    }
    kind = DateKind::Complete;
    c = t;
    return true;
}

// MON DAY [[,] YYYY].
bool parseMonthDay(Cursor &c, Fields &f, DateKind &kind)
{
    Cursor t = c;
    if (!readMonthName(t, f.month) || !skipBlanks(t) || !readDay(t, f.day, true))
        return false;
    // Without a year the date is MonthDayNoYear, which lets parseGeneral take the year after the
    // time, as in "Oct 10 20:19:24 2018".
    kind = readOptionalYear(t, f.year) ? DateKind::Complete : DateKind::MonthDayNoYear;
    c = t;
    return true;
}

// Each form starts from fresh fields, so that a form that failed half-way leaves nothing behind.
bool parseDate(Cursor &c, Fields &f, DateKind &kind)
{
    using DateForm = bool (*)(Cursor &, Fields &, DateKind &);
    // The forms are tried in this order, and the first that reads wins.
    static constexpr DateForm kForms[] = {parseYearFirst, parseNumericYearLast, parseDayMonth, parseMonthDay};
    for (const DateForm form : kForms) {
        Fields candidate = f;
        if (form(c, candidate, kind)) {
            f = candidate;
            return true;
        }
    }
    return false;
}

// 0: none, 1: AM, 2: PM. Accepts "am", "pm", "a.m.", "p.m." in any case.
int readAmPm(Cursor &c)
{
    Cursor t = c;
    const std::string_view word = readWord(t);
    int which = 0;
    // Both "a.m." and "a.m" are taken, but not "a.mx": the character after 'm' is checked so that
    // a longer word is not cut.
    if (equalsNoCase(word, "am") || equalsNoCase(word, "pm")) {
        which = lower(word[0]) == 'a' ? 1 : 2;
    } else if ((equalsNoCase(word, "a") || equalsNoCase(word, "p")) && t.peek() == '.'
               && lower(t.peek(1)) == 'm' && !isLetter(t.peek(2))) {
        which = lower(word[0]) == 'a' ? 1 : 2;
        // Skips ".m", then an optional final period.
        t.p += 2;
        if (t.peek() == '.')
            ++t.p;
    }
    if (which != 0)
        c = t;
    return which;
}

// Digits after the decimal point, cut to milliseconds.
void readFraction(Cursor &c, int &msec)
{
    // Each digit weighs a tenth of the one before, so ".5" gives 500 and ".123456" gives 123:
    // after the third digit the scale is 0, and the rest is read but ignored.
    int scale = 100;
    msec = 0;
    while (!c.atEnd() && isDigit(*c.p)) {
        msec += (*c.p - '0') * scale;
        scale /= 10;
        ++c.p;
    }
}

bool parseTime(Cursor &c, Fields &f)
{
    Cursor t = c;
    int hour = 0;
    const int hourDigits = readNumber(t, hour);
    if (hourDigits < 1 || hourDigits > 2)
        return false;
    bool hasMinutes = false;
    if (t.peek() == ':') {
        ++t.p;
        // Minutes and seconds take exactly two digits, so "20:5" fails.
        if (readNumber(t, f.minute) != 2)
            return false;
        hasMinutes = true;
        if (t.peek() == ':') {
            ++t.p;
            if (readNumber(t, f.second) != 2)
                return false;
            if (t.peek() == '.' && isDigit(t.peek(1))) {
                ++t.p;
                readFraction(t, f.msec);
            }
        }
    }
    // Blanks before AM/PM are taken only when AM/PM follows; otherwise they stay for parseZone,
    // which skips its own.
    Cursor u = t;
    skipBlanks(u);
    const int amPm = readAmPm(u);
    // "12 am" gives 0, "12 pm" gives 12, "7 pm" gives 19 and "7 am" gives 7.
    if (amPm != 0) {
        t = u;
        // An hour outside 1-12 with AM/PM is left out of range for the final check.
        hour = (hour < 1 || hour > 12) ? 99 : hour % 12 + (amPm == 2 ? 12 : 0);
    } else if (!hasMinutes) {
        // A bare hour with no AM/PM is refused: "7 pm" reads but "7" alone does not, so a lone
        // number is never taken as a time.
        return false;
    }
    f.hour = hour;
    c = t;
    return true;
}

// +HH, +HHMM or +HH:MM (or "-").
bool readOffset(Cursor &c, Fields &f)
{
    Cursor t = c;
    const char sign = t.peek();
    if (sign != '+' && sign != '-')
        return false;
    ++t.p;
    int value = 0;
    int hours = 0;
    int minutes = 0;
    const int count = readNumber(t, value);
    // Four digits split into hours and minutes, so "+0530" gives 5 and 30. Two digits take an
    // optional ":MM", as in "+05:30". One or three digits fail.
    if (count == 4) {
        hours = value / 100;
        minutes = value % 100;
    } else if (count == 2) {
        hours = value;
        if (t.peek() == ':') {
            ++t.p;
            if (readNumber(t, minutes) != 2)
                return false;
        }
    } else {
        return false;
    }
    f.hasOffset = true;
    f.offsetHours = hours;
    f.offsetMinutes = minutes;
    f.offsetSign = sign == '-' ? -1 : 1;
    c = t;
    return true;
}

Zone parseZone(Cursor &c, Fields &f)
{
    Cursor t = c;
    skipBlanks(t);
    // A sign that does not read as an offset gives None without moving the cursor, so the leftover
    // text fails as unrecognised.
    if (t.peek() == '+' || t.peek() == '-') {
        if (!readOffset(t, f))
            return Zone::None;
        c = t;
        return Zone::Read;
    }
    if (!isLetter(t.peek()))
        return Zone::None;
    const std::string_view word = readWord(t);
    // Any other word here, such as a zone abbreviation, ends the parse with kZoneName. Z, UTC and
    // GMT all mean offset zero.
    if (!equalsNoCase(word, "z") && !equalsNoCase(word, "utc") && !equalsNoCase(word, "gmt"))
        return Zone::UnknownName;
    f.hasOffset = true;
    f.offsetSign = 1;
    f.offsetHours = 0;
    f.offsetMinutes = 0;
    // Only UTC and GMT may carry an offset after them, as in "UTC+02:00", which replaces the zero.
    // "Z+02" leaves "+02" unread.
    if (word.size() == 3 && (t.peek() == '+' || t.peek() == '-') && !readOffset(t, f))
        return Zone::None;
    c = t;
    return Zone::Read;
}

// ISO 8601 basic form: YYYYMMDD, optionally "T" and hh, hhmm or hhmmss (with a fraction after "." or
// ","), then any ZONE. Eight digits are a date only here, so a lone number of other length still fails.
bool parseIsoBasic(Cursor &c, Fields &f, bool &hasTime)
{
    Cursor t = c;
    int date = 0;
    // "20181010" gives year 2018, month 10 and day 10. The month and day are checked later, in
    // fieldsInRange.
    if (readNumber(t, date) != 8)
        return false;
    f.year = date / 10000;
    f.month = date / 100 % 100;
    f.day = date % 100;
    hasTime = false;
    if (t.peek() == 'T' || t.peek() == 't') {
        ++t.p;
        int time = 0;
        const int digits = readNumber(t, time);
        if (digits != 2 && digits != 4 && digits != 6)
            return false;
        // The divisor takes the hour from the front. For "T201924" the scale is 10000, giving hour
        // 20, minute 201924/100%100 = 19 and second 24. For "T2019" the scale is 100, giving 20
        // and 19.
        const int scale = digits == 2 ? 1 : digits == 4 ? 100 : 10000;
        f.hour = time / scale;
        f.minute = digits >= 4 ? time / (scale / 100) % 100 : 0;
        f.second = digits == 6 ? time % 100 : 0;
        if (digits == 6 && (t.peek() == '.' || t.peek() == ',') && isDigit(t.peek(1))) {
            ++t.p;
            readFraction(t, f.msec);
        }
        hasTime = true;
    }
    c = t;
    return true;
}

// A weekday, then "," or "." or blanks, is skipped.
void skipWeekday(Cursor &c)
{
    Cursor t = c;
    if (!isWeekday(readWord(t)))
        return;
    bool separated = false;
    // The weekday must be followed by ',', '.' or a blank, so "Wed, Oct 10" and "Wed Oct 10" skip
    // it. Otherwise the word stays where the date forms will see it.
    if (t.peek() == ',' || t.peek() == '.') {
        ++t.p;
        separated = true;
    }
    if (skipBlanks(t) || separated)
        c = t;
}

Cursor trimmed(std::string_view text)
{
    Cursor c{text.data(), text.data() + text.size()};
    // Trimming covers all whitespace, while inside the text only spaces and tabs separate parts.
    while (!c.atEnd() && isSpace(*c.p))
        ++c.p;
    while (!c.atEnd() && isSpace(c.end[-1]))
        --c.end;
    return c;
}

DateTimeParser::Result failure(const char *reason)
{
    DateTimeParser::Result result;
    result.error = reason;
    return result;
}

bool fieldsInRange(const Fields &f)
{
    using namespace std::chrono;
    // The range is checked before the chrono date is built. ok() then rejects days past the
    // month's end, leap years included, so "2019-02-29" fails and "2020-02-29" reads.
    if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1)
        return false;
    const year_month_day date{year{f.year}, month{unsigned(f.month)}, day{unsigned(f.day)}};
    // Hours above 23 include the 99 that parseTime sets for a bad AM/PM hour. Offsets go up to
    // 23:59 in either direction.
    return date.ok() && f.hour <= 23 && f.minute <= 59 && f.second <= 59 && f.offsetHours <= 23
        && f.offsetMinutes <= 59;
}

DateTimeParser::Result finish(const Fields &f)
{
    if (!fieldsInRange(f))
        return failure(kOutOfRange);
    DateTimeParser::Result result;
    result.value.date = QDate(f.year, f.month, f.day);
    result.value.time = QTime(f.hour, f.minute, f.second, f.msec);
    result.value.hasOffset = f.hasOffset;
    // The sign applies to both parts: "-05:30" gives -(5*3600 + 30*60) = -19800 seconds.
    result.value.offsetSeconds = f.hasOffset ? f.offsetSign * (f.offsetHours * 3600 + f.offsetMinutes * 60) : 0;
    return result;
}

// ---- Fast paths for the two forms that fill whole columns. They read only exact layouts and
// leave every variant to the general parser, so they never decide a failure of their own.

bool twoDigits(const char *p, int &value)
{
    // Reads two bytes with no bound of its own; each fast path checks the length before calling
    // it.
    if (!isDigit(p[0]) || !isDigit(p[1]))
        return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

std::uint32_t packLower3(const char *p)
{
    // Setting bit 0x20 folds ASCII upper case to lower, so "OCT", "Oct" and "oct" pack alike
    // against the lower-case labels from pack3.
    return (std::uint32_t(std::uint8_t(p[0]) | 0x20) << 16) | (std::uint32_t(std::uint8_t(p[1]) | 0x20) << 8)
        | std::uint32_t(std::uint8_t(p[2]) | 0x20);
}

// constexpr, so that its results can serve as the case labels of the switches below.
constexpr std::uint32_t pack3(const char (&s)[4])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 16) | (std::uint32_t(std::uint8_t(s[1])) << 8)
        | std::uint32_t(std::uint8_t(s[2]));
}

int fastMonth(const char *p)
{
    switch (packLower3(p)) {
    case pack3("jan"): return 1;
    case pack3("feb"): return 2;
    case pack3("mar"): return 3;
    case pack3("apr"): return 4;
    case pack3("may"): return 5;
    case pack3("jun"): return 6;
    case pack3("jul"): return 7;
    case pack3("aug"): return 8;
    case pack3("sep"): return 9;
    case pack3("oct"): return 10;
    case pack3("nov"): return 11;
    case pack3("dec"): return 12;
    default: return 0;
    }
}

bool fastWeekday(const char *p)
{
    switch (packLower3(p)) {
    case pack3("mon"):
    case pack3("tue"):
    case pack3("wed"):
    case pack3("thu"):
    case pack3("fri"):
    case pack3("sat"):
    case pack3("sun"):
        return true;
    default:
        return false;
    }
}

// "Wed Oct 10 20:19:24 +0000 2018"
bool fastTwitter(std::string_view s, Fields &f)
{
    // The fields sit at fixed positions: weekday 0-2, month 4-6, day 8-9, time 11-18, offset sign
    // 20 with four digits at 21-24, and year 26-29, 30 bytes in all.
    if (s.size() != 30)
        return false;
    const char *p = s.data();
    if (p[3] != ' ' || p[7] != ' ' || p[10] != ' ' || p[13] != ':' || p[16] != ':' || p[19] != ' '
        || p[25] != ' ' || (p[20] != '+' && p[20] != '-'))
        return false;
    // The weekday must be a known name but is not compared with the date.
    if (!fastWeekday(p))
        return false;
    f.month = fastMonth(p + 4);
    int century = 0;
    int yearLow = 0;
    if (f.month == 0 || !twoDigits(p + 8, f.day) || !twoDigits(p + 11, f.hour) || !twoDigits(p + 14, f.minute)
        || !twoDigits(p + 17, f.second) || !twoDigits(p + 21, f.offsetHours)
        || !twoDigits(p + 23, f.offsetMinutes) || !twoDigits(p + 26, century) || !twoDigits(p + 28, yearLow))
        return false;
    f.year = century * 100 + yearLow;
    f.hasOffset = true;
    f.offsetSign = p[20] == '-' ? -1 : 1;
    return true;
}

// "2018-10-10", optionally "T" or " " and "20:19[:24[.fff]]", optionally "Z", +HH, +HHMM, +HH:MM.
bool fastIso(std::string_view s, Fields &f)
{
    const std::size_t n = s.size();
    const char *p = s.data();
    int century = 0;
    int yearLow = 0;
    // The year is read as two pairs of digits, so exactly four digits are required.
    if (n < 10 || p[4] != '-' || p[7] != '-' || !twoDigits(p, century) || !twoDigits(p + 2, yearLow)
        || !twoDigits(p + 5, f.month) || !twoDigits(p + 8, f.day))
        return false;
    f.year = century * 100 + yearLow;
    if (n == 10)
        return true;
    // Anything past the date needs the separator and HH:MM, which takes at least 16 bytes.
    if (n < 16 || (p[10] != 'T' && p[10] != 't' && p[10] != ' ') || p[13] != ':' || !twoDigits(p + 11, f.hour)
        || !twoDigits(p + 14, f.minute))
        return false;
    std::size_t i = 16;
    if (i < n && p[i] == ':') {
        // Seconds need ':' and two digits after the minutes.
        if (n - i < 3 || !twoDigits(p + i + 1, f.second))
            return false;
        i += 3;
        // A fraction needs a digit after the point. A lone '.' falls through and fails below,
        // which hands the text to the general parser.
        if (i + 1 < n && p[i] == '.' && isDigit(p[i + 1])) {
            Cursor c{p + i + 1, p + n};
            readFraction(c, f.msec);
            i = std::size_t(c.p - p);
        }
    }
    if (i == n)
        return true;
    // 'Z' means offset zero, since the offset fields are still at their defaults, and it must be
    // the last byte.
    if (p[i] == 'Z' || p[i] == 'z') {
        f.hasOffset = true;
        return i + 1 == n;
    }
    if (p[i] != '+' && p[i] != '-')
        return false;
    Cursor c{p + i, p + n};
    // The offset must end the text, so "+05:30x" is left to the general parser.
    return readOffset(c, f) && c.atEnd();
}

} // namespace

QString DateTimeParser::Result::errorString() const
{
    // With no reason set, the string is empty.
    return error ? QString::fromLatin1(error) : QString();
}

// Today's date is kept as three fields; parseGeneral uses them to fill a missing date or year.
DateTimeParser::DateTimeParser(QDate today)
    : m_todayYear(today.year())
    , m_todayMonth(today.month())
    , m_todayDay(today.day())
{
}

DateTimeParser::Result DateTimeParser::parse(std::string_view text) const
{
    // The fast paths write fields as they go, so f is reset before the second one. Neither trims
    // blanks, so padded text reaches the general parser.
    Fields f;
    if (fastTwitter(text, f))
        return finish(f);
    f = Fields{};
    if (fastIso(text, f))
        return finish(f);
    // Every failure reason comes from here, since the fast paths only accept or pass the text on.
    return parseGeneral(text);
}

DateTimeParser::Result DateTimeParser::parse(const QString &text) const
{
    // Every accepted form is ASCII: other characters become a byte that no form accepts.
    constexpr int kStackChars = 128;
    // Longer text is converted to UTF-8 on the heap. Shorter text is narrowed into a stack buffer,
    // one byte per UTF-16 unit.
    const int n = text.size();
    if (n > kStackChars) {
        const QByteArray utf8 = text.toUtf8();
        return parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    char buffer[kStackChars];
    const QChar *chars = text.constData();
    for (int i = 0; i < n; ++i) {
        const char16_t unit = chars[i].unicode();
        // Every non-ASCII unit becomes 0x80, which no reader takes as a digit, letter or blank,
        // and the length stays as in the QString.
        buffer[i] = unit < 0x80 ? char(unit) : '\x80';
    }
    return parse(std::string_view(buffer, std::size_t(n)));
}

DateTimeParser::Result DateTimeParser::parseGeneral(std::string_view text) const
{
    Cursor c = trimmed(text);
    if (c.atEnd())
        return failure(kEmpty);
    Fields f;
    bool basicTime = false;
    // Eight leading digits commit to the basic form, so "20181010 20:19" fails as unrecognised
    // rather than being tried another way. A zone is read only after a basic time.
    if (parseIsoBasic(c, f, basicTime)) {
        if (basicTime && parseZone(c, f) == Zone::UnknownName)
            return failure(kZoneName);
        return c.atEnd() ? finish(f) : failure(kUnrecognised);
    }
    f = Fields{};
    skipWeekday(c);
    DateKind kind = DateKind::None;
    const bool hasDate = parseDate(c, f, kind);
    bool hasTime = false;
    // With no date, the text must be a time alone, such as "20:19" or "7 pm"; the date then comes
    // from today.
    if (!hasDate) {
        if (!parseTime(c, f))
            return failure(kUnrecognised);
        hasTime = true;
    } else if (!c.atEnd()) {
        Cursor t = c;
        // 'T' may join only the dashed numeric date to its time. Every other date needs blanks
        // before the time, optionally after a comma, as in "Oct 10, 2018, 20:19".
        if (kind == DateKind::IsoDash && (t.peek() == 'T' || t.peek() == 't')) {
            ++t.p;
        } else {
            if (t.peek() == ',')
                ++t.p;
            if (!skipBlanks(t))
                return failure(kUnrecognised);
        }
        if (!parseTime(t, f))
            return failure(kUnrecognised);
        c = t;
        hasTime = true;
    }
    if (hasTime) {
        if (parseZone(c, f) == Zone::UnknownName)
            return failure(kZoneName);
        // A year after the time is looked for only when the date had none, as in "Oct 10 20:19:24
        // 2018".
        if (kind == DateKind::MonthDayNoYear) {
            Cursor t = c;
            if (skipBlanks(t) && readYear(t, f.year))
                c = t;
        }
    }
    if (!c.atEnd())
        return failure(kUnrecognised);
    if (!hasDate) {
        f.year = m_todayYear;
        f.month = m_todayMonth;
        f.day = m_todayDay;
    } else if (f.year < 0) {
        f.year = m_todayYear;
    }
    return finish(f);
}
