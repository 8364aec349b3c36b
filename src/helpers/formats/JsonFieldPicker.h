// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <memory>
#include <string>
#include <vector>

namespace simdjson::dom {
class element;
}

/// Takes one cell per header from a parsed JSON record, giving exactly the cells of
/// cellsForHeaders(conflate_expanded_list_entries(flatten_json(doc)), headers) without building the
/// flat record.
///
/// Keys are folded as the walk reaches them. Replacing "_<digits>_" left to right is a rewrite
/// that never looks back, so its output is followed character by character through a trie of the
/// headers, and a subtree whose folded prefix starts no header is skipped. Only the removal of a
/// trailing "_<digits>_*" looks back; each scalar handles it by replaying its key from the last
/// level before the removed tail. Values are kept only for keys that fold onto a header.
///
/// Cells: text, integer, real; true/false as 1/0; null or a missing field as null; an integer above
/// the signed 64-bit range as a real; a folded list as its JSON text (JsonTextWriter).
class JsonFieldPicker
{
public:
    /// Builds the picker for the headers (field paths, UTF-8), in column order.
    explicit JsonFieldPicker(const std::vector<std::string> &headers);
    ~JsonFieldPicker();
    JsonFieldPicker(const JsonFieldPicker &) = delete;
    JsonFieldPicker &operator=(const JsonFieldPicker &) = delete;

    /// Replaces the row with one cell per header, taken from the document.
    void pick(const simdjson::dom::element &doc, CellRow &row);

private:
    class Walk;
    std::unique_ptr<Walk> m_walk;
};
