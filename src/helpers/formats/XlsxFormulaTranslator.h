// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Gives the cells of a shared formula their own text. A workbook stores a formula filled over a
/// range once, in its first cell; the other cells only point to it, and their formula is that text
/// with every relative reference moved by the cell's distance from the first cell.
class XlsxFormulaTranslator
{
public:
    /// The formula moved by rows and columns: relative parts of cell references (A1), column
    /// ranges (A:C) and row ranges (1:3) move, parts marked with "$" stay; text in quotes, quoted
    /// sheet names, bracketed parts and function names are left alone. A reference moved off the
    /// sheet becomes #REF!.
    static QString translate(const QString &formula, int rows, int columns);

private:
    enum class Part { Cell, Column, Row };
    static QString moved(QStringView token, Part part, int rows, int columns);
};
