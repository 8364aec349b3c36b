// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>
#include <vector>

class QIODevice;

/// Writes one worksheet as an Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of a
/// compound file. Cells are held in memory (16 bytes each, text once in the shared string table)
/// until save(). Integers and finite reals become number cells, text becomes shared-string cells,
/// NULL and empty text leave the cell empty. Infinities and NaN, which no number cell can hold,
/// are written as the text inf, -inf and nan.
class XlsWriter
{
public:
    /// Rows, columns and text length (in UTF-16 code units, the format's own count) a sheet can hold.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;

    /// An empty workbook whose one sheet is named sheetName, cut to 31 characters, with the
    /// characters a sheet name may not hold ([]:*?/\) replaced by '_'.
    explicit XlsWriter(const QString &sheetName = QStringLiteral("Sheet1"));

    /// Integers beyond 2^53 in magnitude become text cells (on by default), since a double would
    /// change their last digits.
    void setLargeIntegersAsText(bool on);

    /// Stores one cell (a later value for the same cell replaces it); false, with the reason in
    /// *error, for a cell the format cannot hold, which is then left out.
    bool setCell(int row, int column, const CellValue &value, QString *error = nullptr);

    /// Stores row at nextRow(); returns one message for each cell left out.
    QStringList appendRow(const CellRow &row);

    /// One past the highest row index given so far, refused rows included.
    int nextRow() const;

    /// Writes the workbook to a temporary file renamed into place at the end, so a failure leaves
    /// no partial file; false with the reason in *error.
    bool save(const QString &path, QString *error = nullptr);

private:
    struct Cell {
        quint16 row;
        quint8 column;
        quint8 kind;
        quint32 sst;
        double number;
    };

    quint32 sharedString(std::u16string &&text);
    void putCell(int row, int column, const CellValue &value);
    void putText(int row, int column, std::u16string &&text);
    void putNumber(int row, int column, double number);
    void settleCells();
    quint64 textCellCount() const;
    std::string globals(quint32 *sheetOffsetAt) const;
    void appendSst(std::string &out) const;
    quint64 sheetSize() const;
    void appendSheetHead(std::string &o) const;
    bool writeSheet(QIODevice &device) const;

    QString m_sheetName;
    bool m_largeIntegersAsText = true;
    int m_nextRow = 0;
    bool m_ordered = true;
    std::vector<Cell> m_cells;
    std::unordered_map<std::u16string, quint32> m_sstIndex;
    std::vector<const std::u16string *> m_sstStrings; // keys of m_sstIndex, in index order
};
