// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExcelDates.h"

#include <chrono>
#include <cmath>

namespace {

// Gives false when the run would pass the end of text, so callers need no length check first; a
// count of 0 gives true.
bool isDigits(std::string_view text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Checks only the shape of the first ten characters, not the ranges: "9999-99-99" passes as well.
bool isDatePattern(std::string_view text)
{
    return text.size() >= 10 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-' && isDigits(text, 8, 2);
}

// The "HH:MM:SS" shape starting at from, again without range checks on hours, minutes or seconds.
bool isTimePattern(std::string_view text, size_t from)
{
    return text.size() >= from + 8 && isDigits(text, from, 2) && text[from + 2] == ':' && isDigits(text, from + 3, 2) && text[from + 5] == ':'
        && isDigits(text, from + 6, 2);
}

} // namespace

bool ExcelDates::isDateFormat(int numFmtId, std::optional<QStringView> formatCode)
{
    return dateFormatKind(numFmtId, formatCode) != DateKind::None;
}

ExcelDates::DateKind ExcelDates::dateFormatKind(int numFmtId, std::optional<QStringView> formatCode)
{
    // With no code the id alone decides; with a code the id is ignored.
    if (!formatCode) {
        if ((numFmtId >= 14 && numFmtId <= 17) || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
            return DateKind::Date;
        if ((numFmtId >= 18 && numFmtId <= 21) || (numFmtId >= 45 && numFmtId <= 47))
            return DateKind::Time;
        return numFmtId == 22 ? DateKind::DateTime : DateKind::None;
    }
    bool day = false, month = false, time = false;
    const QStringView code = *formatCode;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = QChar::toLower(code[i].unicode());
        // Quoted text is skipped up to its closing quote; an unclosed quote skips the rest of the
        // code.
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal, a width or a fill
        } else if (c == u'[') {
            // A bracketed section counts as time only when it is non-empty and made only of h, m
            // and s, so "[h]" and "[mm]" count but "[Red]" does not; other letters inside brackets
            // never set day or month.
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
            bool elapsed = !inside.isEmpty();
            for (const QChar x : inside)
                elapsed = elapsed && QStringView(u"hHmMsS").contains(x);
            time = time || elapsed;
            i = close < 0 ? code.size() : close;
        } else if (c == u'd' || c == u'y') {
            day = true;
        } else if (c == u'm') {
            month = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        }
    }
    // "m" is the month, unless hours or seconds make it the minutes.
    const bool date = day || (month && !time);
    // For example, "mm:ss" sets month and time but not day, so it gives Time; "d-mmm" gives Date;
    // "yyyy-mm-dd hh:mm" gives DateTime.
    if (date)
        return time ? DateKind::DateTime : DateKind::Date;
    return time ? DateKind::Time : DateKind::None;
}

std::optional<std::string> ExcelDates::isoFromSerial(double serial, bool date1904)
{
    using namespace std::chrono;
    // About 8,000 years either way: enough for every date a sheet can show, small enough for the arithmetic.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return std::nullopt;
    // Rounding to whole seconds comes first, so a fraction a hair under a day rolls into the next
    // day instead of giving second 86400. For example, serial 1.5 gives 129600 seconds, then day 1
    // and 43200 seconds, which is 12:00:00.
    const long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long timeOfDay = seconds % 86400;
    // Integer division truncates toward zero, so a negative serial leaves a negative remainder;
    // this floors it instead. For example, serial -0.25 gives -21600 seconds, then day -1 and
    // 64800 seconds, which is 18:00:00.
    if (timeOfDay < 0) {
        timeOfDay += 86400;
        days -= 1;
    }
    sys_days date;
    if (date1904) {
        date = sys_days(year(1904) / January / 1) + std::chrono::days(days);
    } else {
        // For example, serial 1 becomes day 2, which is 1900-01-01. Serial 60 is not shifted: it
        // gives 1899-12-30 plus 60 days, which is 1900-02-28. Serial 61 gives 1900-03-01. Serial 0
        // stays at 1899-12-30.
        if (days >= 1 && days <= 59)
            days += 1; // before the phantom 1900-02-29 the count runs one day short
        date = sys_days(year(1899) / December / 30) + std::chrono::days(days);
    }
    const year_month_day ymd(date);
    // The ±3e6-day limit still reaches years well below 1 and above 9999, and those do not fit the
    // four digits.
    if (ymd.year() < year(1) || ymd.year() > year(9999))
        return std::nullopt;
    // Written digit by digit: a load formats one of these for every date cell.
    std::string text = "0000-00-00T00:00:00";
    // Writes the low digits of value right to left into a fixed width; a wider value would lose
    // its high digits.
    const auto put = [&text](size_t at, int digits, long long value) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + size_t(i)] = char('0' + value % 10);
    };
    put(0, 4, int(ymd.year()));
    put(5, 2, unsigned(ymd.month()));
    put(8, 2, unsigned(ymd.day()));
    put(11, 2, timeOfDay / 3600);
    put(14, 2, timeOfDay / 60 % 60);
    put(17, 2, timeOfDay % 60);
    return text;
}

std::optional<std::string> ExcelDates::textFromSerial(double serial, bool date1904, DateKind kind)
{
    std::optional<std::string> iso = isoFromSerial(serial, date1904);
    if (!iso)
        return std::nullopt;
    switch (kind) {
    case DateKind::Date:
        // Keeps "YYYY-MM-DD".
        iso->resize(10);
        break;
    case DateKind::Time:
        // Drops the date and the 'T', leaving "HH:MM:SS".
        iso->erase(0, 11);
        break;
    case DateKind::DateTime:
    // None falls back to the full date-time form, with a space in place of the 'T'.
    case DateKind::None:
        (*iso)[10] = ' ';
        break;
    }
    return iso;
}

std::string ExcelDates::isoFromIsoCell(std::string_view text)
{
    if (text.size() == 10 && isDatePattern(text))
        return std::string(text) + "T00:00:00";
    // Anything past 19 characters, such as fractional seconds or a zone, is dropped: "YYYY-MM-DD
    // HH:MM:SS.fff+01:00" becomes "YYYY-MM-DDTHH:MM:SS".
    if (text.size() >= 19 && isDatePattern(text) && (text[10] == 'T' || text[10] == ' ') && isTimePattern(text, 11)) {
        std::string out(text.substr(0, 19));
        out[10] = 'T';
        return out;
    }
    // This includes a 10-character text of the wrong shape and a date followed by a malformed
    // time.
    return std::string(text);
}
