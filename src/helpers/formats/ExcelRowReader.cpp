// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExcelRowReader.h"

#include "XlsReader.h"
#include "XlsxReader.h"

namespace ExcelRowReader {

std::unique_ptr<RowReader> forFile(const QString &file)
{
    // The test is case-sensitive, so a name ending in ".XLSX" gets the BIFF8 reader.
    if (file.endsWith(QLatin1String(".xlsx")))
        return std::make_unique<XlsxReader>();
    return std::make_unique<XlsReader>();
}

qint64 progressRows(const QString &file)
{
    if (file.endsWith(QLatin1String(".xlsx"))) {
        XlsxReader reader;
        // A workbook that fails to open reports 0, not an error.
        return reader.open(file) ? reader.highestRow() : 0;
    }
    // qMax stops a sheet with no rows from giving -1.
    return qMax(0, XlsReader::sheetRows(file) - 1);
}

} // namespace ExcelRowReader
