// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExcelDates.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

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

int number(std::string_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool isDatePattern(std::string_view text)
{
    return text.size() >= 10 && isDigits(text, 0, 4) && text[4] == '-' && isDigits(text, 5, 2) && text[7] == '-' && isDigits(text, 8, 2);
}

bool isTimePattern(std::string_view text, size_t from)
{
    return text.size() >= from + 8 && isDigits(text, from, 2) && text[from + 2] == ':' && isDigits(text, from + 3, 2) && text[from + 5] == ':'
        && isDigits(text, from + 6, 2);
}

// FreeXL's calendar: every year divisible by 4 is a leap year, 1900 included.
bool freeXlLeap(int year)
{
    return year % 4 == 0;
}

int freeXlMonthLength(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && freeXlLeap(year) ? 29 : lengths[month - 1];
}

std::optional<long> freeXlDaysSinceNewYear(int firstYear, int year, int month, int day)
{
    if (year < firstYear || month < 1 || month > 12 || day < 1 || day > freeXlMonthLength(year, month))
        return std::nullopt;
    const auto leapsBefore = [](int y) { return (y - 1) / 4; };
    long days = long(year - firstYear) * 365 + (leapsBefore(year) - leapsBefore(firstYear));
    for (int m = 1; m < month; ++m)
        days += freeXlMonthLength(year, m);
    return days + day - 1;
}

std::optional<double> secondsOf(std::string_view text, size_t from)
{
    const int h = number(text, from, 2), m = number(text, from + 3, 2), s = number(text, from + 6, 2);
    if (h > 24 || m > 59 || s > 59)
        return std::nullopt;
    return double(h * 3600 + m * 60 + s);
}

} // namespace

bool ExcelDates::isDateFormat(int numFmtId, std::optional<QStringView> formatCode)
{
    if (!formatCode) {
        return (numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36)
            || (numFmtId >= 45 && numFmtId <= 47) || (numFmtId >= 50 && numFmtId <= 58);
    }
    const QStringView code = *formatCode;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal, a width or a fill
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1);
            bool elapsed = !inside.isEmpty();
            for (const QChar x : inside)
                elapsed = elapsed && QStringView(u"hHmMsS").contains(x);
            if (elapsed)
                return true;
            i = close < 0 ? code.size() : close;
        } else if (QStringView(u"dDmMyYhHsS").contains(QChar(c))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ExcelDates::isoFromSerial(double serial, bool date1904)
{
    using namespace std::chrono;
    // About 8,000 years either way: enough for every date a sheet can show, small enough for the arithmetic.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return std::nullopt;
    const long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long timeOfDay = seconds % 86400;
    if (timeOfDay < 0) {
        timeOfDay += 86400;
        days -= 1;
    }
    sys_days date;
    if (date1904) {
        date = sys_days(year(1904) / January / 1) + std::chrono::days(days);
    } else {
        if (days >= 1 && days <= 59)
            days += 1; // before the phantom 1900-02-29 the count runs one day short
        date = sys_days(year(1899) / December / 30) + std::chrono::days(days);
    }
    const year_month_day ymd(date);
    if (ymd.year() < year(1) || ymd.year() > year(9999))
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), timeOfDay / 3600, timeOfDay / 60 % 60, timeOfDay % 60);
    return std::string(text);
}

std::optional<double> ExcelDates::serialFromFreeXlText(std::string_view text, bool date1904)
{
    if (text.size() == 8 && isTimePattern(text, 0)) {
        const std::optional<double> seconds = secondsOf(text, 0);
        return seconds ? std::optional<double>(*seconds / 86400.0) : std::nullopt;
    }
    if ((text.size() != 10 && text.size() != 19) || !isDatePattern(text))
        return std::nullopt;
    // FreeXL counts serial 1 from 1900-01-01, or from 1904-01-02 in the 1904 system.
    const int firstYear = date1904 ? 1904 : 1900;
    const std::optional<long> days =
        freeXlDaysSinceNewYear(firstYear, number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
    if (!days)
        return std::nullopt;
    double serial = double(*days) + (date1904 ? 0.0 : 1.0);
    if (text.size() == 19) {
        if (text[10] != ' ' || !isTimePattern(text, 11))
            return std::nullopt;
        const std::optional<double> seconds = secondsOf(text, 11);
        if (!seconds)
            return std::nullopt;
        serial += *seconds / 86400.0;
    }
    return serial;
}

std::string ExcelDates::isoFromIsoCell(std::string_view text)
{
    if (text.size() == 10 && isDatePattern(text))
        return std::string(text) + "T00:00:00";
    if (text.size() >= 19 && isDatePattern(text) && (text[10] == 'T' || text[10] == ' ') && isTimePattern(text, 11)) {
        std::string out(text.substr(0, 19));
        out[10] = 'T';
        return out;
    }
    return std::string(text);
}
