// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BiffRecordReader.h"
#include "RowReader.h"
#include "TextPool.h"

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

/// Reader of the first worksheet of an Excel 97-2003 (.xls, BIFF8) workbook. The workbook stream
/// is taken out of its compound file and the sheet's cells are gathered when the file is opened
/// (a sheet holds at most 65,536 rows of 256 cells); rows are then handed out one at a time.
///
/// Every row gives one cell per column of the sheet: its size is the larger of what the sheet's
/// DIMENSIONS record declares and where its cells lie, counted from the first row and column.
/// Text cells (shared strings, whole however many records they span, and inline labels) are Text;
/// number cells are Real, dates and times as the workbook's own serial day numbers (1900 or 1904
/// system) as stored; booleans are Real 1 or 0, error values their text ("#DIV/0!"); a formula
/// cell gives its cached result in the same way; empty cells are empty Text. The first row
/// returned is the header row: readHeader() gives it as names.
class XlsReader : public RowReader
{
public:
    /// Rows and columns a BIFF8 sheet can hold.
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    XlsReader();
    ~XlsReader() override;

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

    /// Reads the first row as header texts: text as is, integers and reals in their text form,
    /// dates as "2021-03-04", date-times as "2021-03-04 05:06:07", times as "05:06:07", and empty
    /// cells (also empty text) as their column letters ("C"). Call it in place of the first next();
    /// true with no texts for an empty sheet, false when the workbook could not be opened.
    bool readHeader(QStringList &texts) override;

    /// The number of rows of the first sheet, header included.
    int rowCount() const { return m_rows; }
    /// The number of rows of the first sheet of the workbook at path, header included, found without
    /// reading any text (for the load's progress); 0 when it cannot be read.
    static int sheetRows(const QString &path);
    /// The number of columns of the first sheet.
    int columnCount() const { return m_columns; }

private:
    enum class CellKind : quint8 { Real, Integer, Text };
    struct Cell {
        double number;
        quint32 text;
        quint16 row;
        quint16 column;
        quint16 xf;
        CellKind kind;
    };

    bool failed(const QString &message);
    bool readGlobals(std::string_view stream, size_t &sheetOffset);
    bool readSheet(std::string_view stream, size_t offset);
    void readCellRecord(const BiffRecordReader::Record &record, BiffRecordReader &records, qsizetype &pendingString);
    void addFormulaResult(quint16 row, quint16 column, quint16 xf, std::string_view data, qsizetype &pendingString);
    /// The string at the start of data, read on into the CONTINUE records that follow.
    std::string_view continuedString(std::string_view data, BiffRecordReader &records);
    bool addCell(quint16 row, quint16 column, quint16 xf, CellKind kind, double number, quint32 text = 0);
    bool addText(quint16 row, quint16 column, quint16 xf, std::string_view text);
    void settleCells();
    QString headerText(const Cell &cell) const;

    std::vector<Cell> m_cells;
    TextPool m_texts;
    std::string m_scratch;
    std::vector<quint16> m_xfFormats;
    std::vector<std::pair<quint16, QString>> m_formatCodes;
    bool m_date1904 = false;
    bool m_ordered = true;
    bool m_open = false;
    bool m_measureOnly = false; // only the sheet's size is wanted
    int m_rows = 0;
    int m_columns = 0;
    int m_nextRow = 0;
    size_t m_nextCell = 0;
};
