// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <chrono>
#include <compare>

/// A date-time read from text, with or without a UTC offset.
///
/// The two kinds live on different timelines: a value with an offset denotes an instant, a value
/// without one denotes only calendar fields. Values of the same kind are ordered (offset values by
/// their instant, so 12:00+02:00 equals 10:00Z; plain values by their fields); a value of one kind
/// is unordered against a value of the other kind, so every relational operator gives false.
struct ParsedDateTime {
    QDate date;
    QTime time; ///< millisecond precision
    bool hasOffset = false;
    int offsetSeconds = 0; ///< east of UTC; 0 when hasOffset is false

    /// The calendar fields as a point of the offset-free timeline.
    std::chrono::local_time<std::chrono::milliseconds> localFields() const;
    /// The instant denoted (fields minus offset); meaningful only when hasOffset is true.
    std::chrono::sys_time<std::chrono::milliseconds> instant() const;

    /// Qt form: Qt::OffsetFromUTC when the value has an offset, else Qt::LocalTime with the same
    /// fields. Order plain values with ParsedDateTime itself: local times shift across DST gaps.
    QDateTime toQDateTime() const;
    /// The date and time fields of dateTime without any offset (its zone is dropped, not applied).
    static ParsedDateTime fromFields(const QDateTime &dateTime);
    /// The same fields marked as UTC (offset 0), as the date search does with its bounds.
    ParsedDateTime fieldsAsUtc() const;

    /// Instant order for two offset values, field order for two plain values, else unordered.
    friend std::partial_ordering operator<=>(const ParsedDateTime &a, const ParsedDateTime &b);
    /// Equivalence under the ordering above (same instant, or same fields); false across kinds.
    friend bool operator==(const ParsedDateTime &a, const ParsedDateTime &b);
};
