// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "dates/ParsedDateTime.h"

/// The earliest and the latest of a run of date-times. The first value decides the timeline: a
/// later value that cannot be compared with those kept (an offset on one side only) is skipped.
class DateTimeExtremes
{
public:
    /// Takes `value` into the earliest and latest if it can be compared with them.
    void add(const ParsedDateTime &value);
    /// The earliest value, with its offset if it has one; none before the first value.
    const std::optional<ParsedDateTime> &earliest() const { return m_earliest; }
    /// The latest value, with its offset if it has one; none before the first value.
    const std::optional<ParsedDateTime> &latest() const { return m_latest; }

private:
    std::optional<ParsedDateTime> m_earliest;
    std::optional<ParsedDateTime> m_latest;
};
