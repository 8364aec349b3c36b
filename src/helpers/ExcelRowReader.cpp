// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExcelRowReader.h"

namespace ExcelRowReader {

// Gives null for every path, and progressRows() gives zero for every path.
std::unique_ptr<RowReader> forFile(const QString &)
{
    return nullptr;
}

qint64 progressRows(const QString &)
{
    return 0;
}

} // namespace ExcelRowReader
