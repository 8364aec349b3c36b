// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RowReader.h"

#include <QStringList>

/// Reader of the first sheet of an .xls (BIFF) workbook through FreeXL, which loads the sheet
/// whole when it is opened.
///
/// Every row gives one cell per column of the sheet. Text cells are Text; number cells and date,
/// date-time and time cells are Real, dates as the workbook's own serial day numbers (1900 or 1904
/// system); empty cells are empty Text. FreeXL hands a time-formatted cell over without its day
/// part, so such a cell gives the fraction of its day only. The first row returned is the header
/// row: readHeader() gives it as names.
class XlsReader : public RowReader
{
public:
    XlsReader();
    ~XlsReader() override;
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

    /// Reads the first row as header texts: text as is, numbers in their text form, dates as
    /// FreeXL writes them ("2021-03-04") and empty cells (also empty text) as their column
    /// letters ("C"). Call it in
    /// place of the first next(); true with no texts for an empty sheet, false on a read error.
    bool readHeader(QStringList &texts);

    /// The number of rows of the first sheet, header included.
    int rowCount() const { return int(m_rows); }
    /// The number of columns of the first sheet.
    int columnCount() const { return m_columns; }

private:
    void close();
    bool failed(const QString &message);

    const void *m_handle = nullptr;
    bool m_date1904 = false;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_nextRow = 0;
};
