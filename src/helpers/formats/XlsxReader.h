// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RowReader.h"

#include <QStringList>

#include <memory>
#include <string>
#include <unordered_map>

class XlsxPackage;
class XmlTokenizer;
class ZipEntryDevice;

/// Streaming reader of the active sheet of an .xlsx workbook. The sheet's XML is decompressed and
/// tokenized as rows are asked for, and the shared strings are read as far as the cells need
/// them, so memory does not grow with the sheet (beyond the shared strings themselves).
///
/// Rows: the used range of the sheet decides the rows and their width. It is the sheet's
/// <dimension>, or, when that is absent or names a single cell (a common placeholder), the range
/// of the cells found by a first pass over the sheet. Every row gives exactly one cell per column
/// of the used range; cells outside it are left out, missing cells are Null, and rows missing from
/// the sheet inside the range come as rows of Nulls. Rows numbered past the last row a sheet can
/// have are left out. A sheet without any row gives no rows. The first row returned is the header
/// row: readHeader() gives it as names.
///
/// Cells: shared and inline strings (rich-text runs joined, phonetic runs left out, _xHHHH_
/// escapes decoded) as Text; numbers as Integer when the stored text is an integer that fits 64 bits,
/// else Real; booleans as Integer 1 or 0; error values as their text ("#N/A"); numbers in a date or
/// time format as Text "YYYY-MM-DDTHH:MM:SS" (1900 or 1904 system as the workbook says); ISO date
/// cells (t="d") as that text; formula cells as the formula text with its leading "=", as the
/// spreadsheet shows it, without its cached result. The cells of a shared formula get the formula
/// moved to their place.
class XlsxReader : public RowReader
{
public:
    XlsxReader();
    ~XlsxReader() override;

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

    /// Reads the first row as header texts: text as is, numbers in their text form, dates as their
    /// ISO text and empty cells (also empty text) as their column letters ("C"). Call it in place of the first next();
    /// true with no texts for a sheet without rows, false on a read error.
    bool readHeader(QStringList &texts) override;

    /// The highest row number of the active sheet's used range, header included; 0 for an empty sheet.
    int highestRow() const { return m_empty ? 0 : m_lastRow; }

    /// The kinds of cell the t attribute names.
    enum class CellType : quint8 { Number, SharedString, InlineString, String, Error, Boolean, Date };

private:
    struct SharedFormula {
        QString text;
        int row = 0;
        int column = 0;
    };
    bool findUsedRange();
    bool scanUsedRange();
    bool readXmlRow();
    bool readRowCells(int rowNumber);
    bool readCell(int rowNumber, int &column);
    void storeCell(CellValue &cell, CellType type, int style);
    void setNumber(CellValue &cell, std::string_view text, int style);
    bool setFormula(CellValue &cell, std::string_view type, const std::string &index, int row, int column);
    void nullRow(CellRow &row) const;
    bool failed(const QString &message);
    QString xmlError() const;

    std::unique_ptr<XlsxPackage> m_package;
    std::unique_ptr<ZipEntryDevice> m_device;
    std::unique_ptr<XmlTokenizer> m_xml;
    int m_firstColumn = 1;
    int m_lastColumn = 0;
    int m_firstRow = 1;
    int m_lastRow = 0;
    int m_nextRow = 1;
    int m_lastXmlRow = 0;
    bool m_empty = true;
    bool m_anyRow = false;
    bool m_sheetEnded = true;
    bool m_failed = false;
    bool m_havePending = false;
    int m_pendingRow = 0;
    CellRow m_pending;
    std::unordered_map<std::string, SharedFormula> m_sharedFormulas;
    // Scratch space of the cell being read, kept to spare allocations.
    std::string m_value;
    std::string m_formula;
    std::string m_inline;
    std::string m_formulaType;
    std::string m_formulaIndex;
};
