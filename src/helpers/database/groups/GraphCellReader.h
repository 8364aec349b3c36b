// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "CellValue.h"
#include "ListCellDecoder.h"

/// Reads a cell of the graph tables as node values: a text that is JSON as a whole stands for its
/// parsed value (the text 12 is the number 12, a JSON string loses its quotes), a JSON array for its
/// distinct items in first-seen order; items that are arrays or objects, and the values true, false
/// and null, are their JSON text. Any other cell stands for itself. A NULL cell and an empty text
/// (a cell, a JSON string or an array item) stand for no value: CSV files store a missing value so.
///
/// One reader per thread: it keeps its parser's buffers from one cell to the next.
class GraphCellReader
{
public:
    /// Puts the values `cell` stands for into `values` (none, one, or the items of an array); true
    /// when it is an array.
    bool read(const CellValue &cell, CellRow &values);
    /// NULL or the empty text.
    static bool isNoValue(const CellValue &value);

    /// The identity of a node value: equal numbers are one node whether stored as integer or real.
    static void appendKey(std::string &out, const CellValue &value);
    /// The text a value is shown and written as: text as it is, numbers in the program's one form,
    /// NULL as the empty text.
    static std::string text(const CellValue &value);

private:
    void dropRepeats(CellRow &values);

    ListCellDecoder m_decoder;
    CellValue m_scalar;
    std::string m_key;
    std::vector<std::string> m_seen;
};
