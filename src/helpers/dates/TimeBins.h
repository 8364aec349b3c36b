// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <optional>

/// A point on one timeline at millisecond precision: UTC, or the calendar fields of values that
/// share one offset or carry none (their fields are counted as if they were UTC).
using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

/// The units of time bins, in the order of the time-series dialog's unit list.
enum class SamplingUnit {
    YearEnd, YearStart, QuarterEnd, QuarterStart, MonthEnd, MonthStart, Week,
    Day, Hour, Minute, Second, Millisecond
};

/// A bin width: a multiple of a unit, written as the multiple followed by the unit's code
/// ("5H": five hours). Codes: A, AS, Q, QS, M, MS, W, D, H, T, S, L.
struct SamplingRule {
    int multiple = 1;
    SamplingUnit unit = SamplingUnit::Day;

    /// The rule of a text such as "5H"; none for a multiple below 1 or an unknown code.
    static std::optional<SamplingRule> parse(const QString &text);
    /// The code of a unit ("H").
    static QString code(SamplingUnit unit);
    /// The unit's name as the dialog lists it ("Hour", "Month (End)").
    static QString unitName(SamplingUnit unit);
    /// The rule as text ("5H").
    QString text() const;
};

/// Consecutive time bins over a span: each bin runs from one edge, included, to the next,
/// excluded, and is labelled by its right edge. Day to Millisecond edges lie at whole multiples
/// of the width after midnight of the earliest value's day; Year, Quarter, Month and Week edges
/// fall on their calendar dates at 00:00 (31 December, quarter ends, month ends, Sundays, or the
/// first days for the Start units), the first edge being the last one on or before the earliest
/// value and each next one `multiple` edge dates later.
class TimeBins
{
public:
    /// The bins from the one holding `earliest` to the one holding `latest`.
    TimeBins(SamplingRule rule, TimePoint earliest, TimePoint latest);

    /// The number of bins, worked out without making them.
    qint64 count() const { return m_count; }
    /// The bin holding `t` (0 for the earliest value's bin; negative before it).
    qint64 binOf(TimePoint t) const;
    /// The label of bin `index`: its right edge.
    TimePoint label(qint64 index) const;
    /// The left edge of bin 0.
    TimePoint start() const { return edge(m_anchor); }

    /// A label's text: "2018-10-11 00:00:00", with ".ffffff" microseconds when it has a sub-second
    /// part and "+HH:MM" when the values carried an offset (`offsetSeconds`).
    static QString labelText(TimePoint label, std::optional<int> offsetSeconds);

private:
    qint64 step(TimePoint t) const;
    TimePoint edge(qint64 step) const;

    SamplingRule m_rule;
    TimePoint m_origin; ///< midnight of the earliest day, for the fixed-width units
    qint64 m_anchor = 0;
    qint64 m_count = 0;
};
