// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

/// A1-style cell references of spreadsheets: 1-based column and row numbers.
class CellReference
{
public:
    static constexpr int maxColumn = 16384;
    static constexpr int maxRow = 1048576;

    /// The column letters of a 1-based column number: 1 gives "A", 27 gives "AA".
    static QString columnName(int column);

    /// Parses a reference such as "B12" or "$B$12"; a part that is absent is left as it was.
    /// False when the text is not a reference or is out of the sheet's bounds.
    static bool parse(QStringView text, int &column, int &row);
    /// The same for a reference in UTF-8 (or any ASCII-compatible) bytes.
    static bool parse(std::string_view text, int &column, int &row);

    /// Parses a range such as "A1:C3" or a single cell "B2" into its corners.
    static bool parseRange(QStringView text, int &firstColumn, int &firstRow, int &lastColumn, int &lastRow);
};
