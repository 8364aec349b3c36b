// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"
#include "FlatMap.h"

#include <string>
#include <vector>

namespace simdjson::dom {
class element;
}

// The record flattening of JSON Lines input, written plainly. The loader takes its cells from
// JsonFieldPicker, which gives the same cells without building every key; these functions are the
// definition it is checked against, and serve callers that want the whole flat record.

/// Flattens a document depth first in document order: object members add "key_", array elements
/// add "position_", a scalar is stored under the prefix without its final "_" (the empty key at
/// the top level); empty objects and arrays add nothing; when two paths give one key the later
/// value wins. Members with a repeated name are each walked, in document order.
FlatMap flatten_json(const simdjson::dom::element &doc);

/// Folds numbered keys (those holding "_" and a decimal digit) in place: each is cut by the
/// patterns "_\d+_*$" (removed) and then "_\d+_" (each occurrence, left to right, replaced by "_");
/// the values of keys with one folded key are gathered in map order and stored under it as JSON
/// text, replacing a scalar of that name; the numbered keys are removed. \d is any Unicode decimal
/// digit. Returns the map.
FlatMap &conflate_expanded_list_entries(FlatMap &map);

/// Whether a character is a decimal digit as \d in the folding patterns matches it: any Unicode
/// decimal digit that the regular-expression library knows. JsonFieldPicker folds with it too,
/// since Qt's own character tables may be of another Unicode version.
bool isFoldDigit(char32_t c);

/// One cell per header: the folded map's value under the key equal to the header, else null.
CellRow cellsForHeaders(const FlatMap &folded, const std::vector<std::string> &headers);
