// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <bson/bson.h>

#include <string>
#include <vector>

/// The value lookup of the BSON loader: one header, split at "~" into levels, walked through a
/// document (getJSONHeaderObject), and the cell its outcome is bound as.
class BsonPathWalk
{
public:
    /// What a walk ended with: the collected values, or the not-found marker.
    enum class Outcome { Values, NotFound };
    /// One collected value. libbson declares bson_iter_t 128-byte aligned on its typedef, which
    /// std::vector<bson_iter_t> drops; a struct member keeps it.
    struct Value {
        bson_iter_t iter;
    };

    /// Walks a document along the levels, collecting values:
    /// with no level left the current value is collected; a null (or undefined) value ends the walk
    /// and keeps what was collected; a document holding the level as a key (its last member of that
    /// name when a key repeats) is followed with the remaining levels; any other value that is not
    /// an array gives NotFound; each element of an array is walked with the one level just taken
    /// only, and the last element's outcome is the array's (an empty array collects nothing and
    /// gives Values).
    static Outcome getJSONHeaderObject(const bson_t &doc, const std::vector<std::string> &levels,
                                       std::vector<Value> &values);

    /// The cell of an outcome: NotFound gives the JSON text "\"not found\"" (with the quotes), no
    /// value null, one value its cell (BsonValueText), two or more their JSON text.
    static CellValue bindOutcome(Outcome outcome, const std::vector<Value> &values);

private:
    static Outcome walkValue(const bson_iter_t &value, const std::string *level, const std::string *end,
                             std::vector<Value> &values);
    static Outcome walkMembers(bson_iter_t &members, const std::string *level, const std::string *end,
                               std::vector<Value> &values);
};
