// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/TimeBins.h"

#include <array>
#include <cstdio>
#include <cstdlib>

using namespace std::chrono;

namespace {

struct UnitInfo {
    SamplingUnit unit;
    const char *code;
    const char *name;
};

constexpr std::array<UnitInfo, 12> kUnits{{
    {SamplingUnit::YearEnd, "A", "Year (End)"},
    {SamplingUnit::YearStart, "AS", "Year (Start)"},
    {SamplingUnit::QuarterEnd, "Q", "Quarter (End)"},
    {SamplingUnit::QuarterStart, "QS", "Quarter (Start)"},
    {SamplingUnit::MonthEnd, "M", "Month (End)"},
    {SamplingUnit::MonthStart, "MS", "Month (Start)"},
    {SamplingUnit::Week, "W", "Week"},
    {SamplingUnit::Day, "D", "Day"},
    {SamplingUnit::Hour, "H", "Hour"},
    {SamplingUnit::Minute, "T", "Minute"},
    {SamplingUnit::Second, "S", "Second"},
    {SamplingUnit::Millisecond, "L", "Millisecond"},
}};

// Indexes kUnits by the enum's value, so kUnits must list the units in exactly the order of
// SamplingUnit.
const UnitInfo &infoOf(SamplingUnit unit)
{
    return kUnits[size_t(unit)];
}

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // Rounds toward negative infinity, unlike "/": floorDiv(-1, 12) is -1 where -1 / 12 is 0, so
    // times before the origin land in negative steps and bins.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The width of a fixed unit; zero for the calendar units.
milliseconds fixedWidth(SamplingUnit unit)
{
    switch (unit) {
    case SamplingUnit::Day: return days{1};
    case SamplingUnit::Hour: return hours{1};
    case SamplingUnit::Minute: return minutes{1};
    case SamplingUnit::Second: return seconds{1};
    case SamplingUnit::Millisecond: return milliseconds{1};
    default: return milliseconds{0};
    }
}

// Months per period of the month-based calendar units; zero for the others.
int monthsPerPeriod(SamplingUnit unit)
{
    switch (unit) {
    case SamplingUnit::YearEnd:
    case SamplingUnit::YearStart: return 12;
    case SamplingUnit::QuarterEnd:
    case SamplingUnit::QuarterStart: return 3;
    case SamplingUnit::MonthEnd:
    case SamplingUnit::MonthStart: return 1;
    default: return 0;
    }
}

bool endAnchored(SamplingUnit unit)
{
    return unit == SamplingUnit::YearEnd || unit == SamplingUnit::QuarterEnd || unit == SamplingUnit::MonthEnd;
}

qint64 monthIndex(const year_month_day &date)
{
    // Counts months from January of year 0: 2018-10 gives 2018 * 12 + 10 - 1 = 24225.
    return qint64(int(date.year())) * 12 + qint64(unsigned(date.month())) - 1;
}

year_month monthOf(qint64 index)
{
    // The inverse of monthIndex: 24225 gives year 24225 floor-divided by 12 = 2018 and month 24225
    // - 24216 + 1 = 10; index -1 gives December of year -1.
    return year{int(floorDiv(index, 12))} / month{unsigned(index - floorDiv(index, 12) * 12 + 1)};
}

// Weeks are counted from Sunday 1970-01-04.
constexpr sys_days kFirstSunday = sys_days{1970y / January / 4};

} // namespace

std::optional<SamplingRule> SamplingRule::parse(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    bool ok = false;
    // The leading digits are the multiple and no digits means 1, so "H" reads as one hour; "0H"
    // and digits that do not convert give none.
    const int multiple = digits == 0 ? 1 : text.left(digits).toInt(&ok);
    if (digits > 0 && (!ok || multiple < 1))
        return std::nullopt;
    const QString code = text.mid(digits);
    for (const UnitInfo &info : kUnits) {
        // The code is compared case-sensitively, so "5h" is refused.
        if (code == QLatin1String(info.code))
            return SamplingRule{multiple, info.unit};
    }
    return std::nullopt;
}

QString SamplingRule::code(SamplingUnit unit)
{
    return QLatin1String(infoOf(unit).code);
}

QString SamplingRule::unitName(SamplingUnit unit)
{
    return QLatin1String(infoOf(unit).name);
}

QString SamplingRule::text() const
{
    // The multiple is always written, so "H" comes back as "1H".
    return QString::number(multiple) + code(unit);
}

TimeBins::TimeBins(SamplingRule rule, TimePoint earliest, TimePoint latest)
    : m_rule(rule), m_origin(floor<days>(earliest))
{
    // step reads m_rule and m_origin, which are declared before m_anchor and so are already set
    // here.
    const qint64 first = step(earliest);
    // Fixed units step from midnight in whole bins; calendar bins start at the earliest's edge.
    m_anchor = fixedWidth(rule.unit).count() > 0 ? floorDiv(first, rule.multiple) * rule.multiple : first;
    // binOf needs m_anchor, so it is set first; a latest before earliest gives a count of zero or
    // less.
    m_count = binOf(latest) + 1;
}

qint64 TimeBins::binOf(TimePoint t) const
{
    // Steps after the anchor in whole multiples: with 5H and anchor 5, 16:00 is step 16 and falls
    // in bin floorDiv(11, 5) = 2.
    return floorDiv(step(t) - m_anchor, m_rule.multiple);
}

TimePoint TimeBins::label(qint64 index) const
{
    // Bin index covers the steps from anchor + index * multiple up to the next edge, so its label
    // is that next edge.
    return edge(m_anchor + (index + 1) * m_rule.multiple);
}

// The number of the last unit edge on or before t.
qint64 TimeBins::step(TimePoint t) const
{
    if (const milliseconds width = fixedWidth(m_rule.unit); width.count() > 0)
        return floorDiv((t - m_origin).count(), width.count());
    const sys_days day = floor<days>(t);
    if (m_rule.unit == SamplingUnit::Week)
        return floorDiv((day - kFirstSunday).count(), 7);
    const int months = monthsPerPeriod(m_rule.unit);
    const year_month_day date{day};
    // For quarters, 2018-10-10 has month index 24225 and period 8075, which covers October to
    // December.
    const qint64 period = floorDiv(monthIndex(date), months);
    // An end edge is the period's last day: the days before it follow the previous period's edge.
    if (endAnchored(m_rule.unit) && day != floor<days>(edge(period)))
        return period - 1;
    return period;
}

TimePoint TimeBins::edge(qint64 step) const
{
    if (const milliseconds width = fixedWidth(m_rule.unit); width.count() > 0)
        return m_origin + width * step;
    if (m_rule.unit == SamplingUnit::Week)
        return kFirstSunday + days{7 * step};
    const int months = monthsPerPeriod(m_rule.unit);
    if (endAnchored(m_rule.unit)) {
        // The last month of the period: for quarter step 8075 that is index 24227, 2018-12, so the
        // edge is 2018-12-31.
        const year_month last = monthOf(step * months + months - 1);
        return sys_days{last.year() / last.month() / std::chrono::last};
    }
    const year_month first = monthOf(step * months);
    // Start units put the edge on the first day of the period's first month.
    return sys_days{first.year() / first.month() / 1};
}

QString TimeBins::labelText(TimePoint label, std::optional<int> offsetSeconds)
{
    const sys_days day = floor<days>(label);
    const year_month_day date{day};
    // The time of day is what remains after flooring to the day, kept at millisecond precision.
    const hh_mm_ss<milliseconds> time{label - day};
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                               unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                               int(time.minutes().count()), int(time.seconds().count()));
    if (const auto fraction = time.subseconds().count(); fraction != 0)
        length += std::snprintf(buffer + length, sizeof buffer - size_t(length), ".%06d", int(fraction) * 1000);
    if (offsetSeconds) {
        // The offset is written from whole minutes: -19800 seconds gives 330 minutes and "-05:30";
        // leftover seconds are dropped.
        const int minutes = std::abs(*offsetSeconds) / 60;
        std::snprintf(buffer + length, sizeof buffer - size_t(length), "%c%02d:%02d", *offsetSeconds < 0 ? '-' : '+',
                      minutes / 60, minutes % 60);
    }
    return QString::fromLatin1(buffer);
}
