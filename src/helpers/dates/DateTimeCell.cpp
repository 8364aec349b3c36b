// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/DateTimeCell.h"

#include <cmath>
#include <string_view>

namespace {

constexpr qint64 kNanosPerMilli = 1000000;
constexpr qint64 kMillisPerDay = 86400000;
constexpr qint64 kEpochJulianDay = 2440588;
// Reals beyond the range of 64-bit nanoseconds name no date the integers could.
constexpr double kNanosLimit = 9.2e18;

// Division rounded toward negative infinity, unlike C++ `/`, which truncates: floorDiv(-1,
// 86400000) has q = 0 and remainder -1, and the signs differ, so it gives -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool blank(std::string_view text)
{
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return false;
    }
    return true;
}

} // namespace

ParsedDateTime DateTimeCell::fromMilliseconds(qint64 msSinceEpoch)
{
    // The floored day keeps the time of day within 0..86399999. For example, -1 ms gives day -1
    // and time 86399999 ms, which is 23:59:59.999 on the day before 1970-01-01.
    const qint64 day = floorDiv(msSinceEpoch, kMillisPerDay);
    return ParsedDateTime{QDate::fromJulianDay(day + kEpochJulianDay),
                          QTime::fromMSecsSinceStartOfDay(int(msSinceEpoch - day * kMillisPerDay)), false, 0};
}

DateTimeCell::Kind DateTimeCell::read(const CellValue &cell, const DateTimeParser &parser, ParsedDateTime &out, QString *why)
{
    switch (cell.kind) {
    case CellValue::Kind::Null: return Kind::Empty;
    case CellValue::Kind::Integer:
        // Integers are nanoseconds, floored to milliseconds so that times before 1970 round down
        // too: -1 ns becomes -1 ms.
        out = fromMilliseconds(floorDiv(cell.integer, kNanosPerMilli));
        return Kind::Value;
    case CellValue::Kind::Real:
        // The check comes before the conversion to qint64, so only reals whose millisecond count
        // fits are converted. NaN and infinities fail std::isfinite and are refused the same way.
        if (!std::isfinite(cell.real) || std::abs(cell.real) >= kNanosLimit) {
            if (why)
                *why = QStringLiteral("the number lies beyond the range of nanoseconds after 1970");
            return Kind::Unreadable;
        }
        out = fromMilliseconds(qint64(std::floor(cell.real / double(kNanosPerMilli))));
        return Kind::Value;
    case CellValue::Kind::Text: break;
    }
    // Text of blanks alone counts as empty, not unreadable.
    if (blank(cell.text))
        return Kind::Empty;
    const DateTimeParser::Result result = parser.parse(std::string_view(cell.text));
    if (!result.ok()) {
        if (why)
            *why = result.errorString();
        return Kind::Unreadable;
    }
    out = result.value;
    return Kind::Value;
}
