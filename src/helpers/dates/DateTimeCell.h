// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"
#include "dates/DateTimeParser.h"
#include "dates/ParsedDateTime.h"

/// A stored cell read as a date-time, as the time series reads its column: text through the
/// date-time parser (month first where a numeric date could be read either way), a stored integer
/// or real as nanoseconds after 1970-01-01 00:00:00 without offset (cut to milliseconds).
namespace DateTimeCell {

enum class Kind {
    Empty,      ///< NULL, or text of blanks only
    Value,      ///< a date-time
    Unreadable  ///< text the parser refuses, or a number beyond the nanosecond range
};

/// Reads `cell` into `out`; `why` (optional) gets the parser's reason for an unreadable text.
Kind read(const CellValue &cell, const DateTimeParser &parser, ParsedDateTime &out, QString *why = nullptr);

/// The date-time `msSinceEpoch` milliseconds after 1970-01-01 00:00:00, without offset.
ParsedDateTime fromMilliseconds(qint64 msSinceEpoch);

} // namespace DateTimeCell
