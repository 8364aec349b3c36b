// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "CellValue.h"

class ListCellDecoder;

/// Makes a stored list cell readable in a spreadsheet: the \u escapes of a text that is a JSON array
/// as a whole become the characters they stand for (the same JSON values). Keeps its decoder and item
/// buffer between cells, so a table of many rows parses without allocating per cell.
class ReadableListText
{
public:
    ReadableListText();
    ~ReadableListText();
    ReadableListText(ReadableListText &&) noexcept;
    ReadableListText &operator=(ReadableListText &&) noexcept;

    /// Rewrites `cell` in place when it is such a list; any other cell is left as it is.
    void apply(CellValue &cell);

private:
    std::unique_ptr<ListCellDecoder> m_decoder;
    CellRow m_items;
};
