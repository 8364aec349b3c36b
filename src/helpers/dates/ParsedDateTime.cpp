// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/ParsedDateTime.h"

namespace {

// Julian day number of 1970-01-01, the epoch of both chrono clocks.
constexpr qint64 kEpochJulianDay = 2440588;

} // namespace

std::chrono::local_time<std::chrono::milliseconds> ParsedDateTime::localFields() const
{
    using namespace std::chrono;
    // Subtracting the epoch's Julian day turns the date into days since 1970-01-01, so 1970-01-02
    // becomes local_days{1}; the time of day is then added in milliseconds.
    const local_days day{days{date.toJulianDay() - kEpochJulianDay}};
    return day + milliseconds{time.msecsSinceStartOfDay()};
}

std::chrono::sys_time<std::chrono::milliseconds> ParsedDateTime::instant() const
{
    using namespace std::chrono;
    const auto fields = localFields().time_since_epoch();
    // Subtracting the offset moves the fields to UTC: 12:00 with offsetSeconds 7200 gives 10:00
    // UTC. A plain value has offset 0, so its fields come out unchanged.
    return sys_time<milliseconds>{fields - seconds{offsetSeconds}};
}

QDateTime ParsedDateTime::toQDateTime() const
{
    if (hasOffset)
        return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
    return QDateTime(date, time, Qt::LocalTime);
}

ParsedDateTime ParsedDateTime::fromFields(const QDateTime &dateTime)
{
    // Only the date and time are copied, so a dateTime at 12:00+02:00 becomes plain 12:00, not
    // 10:00.
    return ParsedDateTime{dateTime.date(), dateTime.time(), false, 0};
}

ParsedDateTime ParsedDateTime::fieldsAsUtc() const
{
    return ParsedDateTime{date, time, true, 0};
}

std::partial_ordering operator<=>(const ParsedDateTime &a, const ParsedDateTime &b)
{
    // Across kinds the result is unordered, so operator== below is false and every relational
    // operator is false too.
    if (a.hasOffset != b.hasOffset)
        return std::partial_ordering::unordered;
    if (a.hasOffset)
        return a.instant() <=> b.instant();
    return a.localFields() <=> b.localFields();
}

bool operator==(const ParsedDateTime &a, const ParsedDateTime &b)
{
    return (a <=> b) == 0;
}
