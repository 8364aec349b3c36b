// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RowReader.h"

#include <QString>

#include <memory>

/// Chooses the workbook reader by extension: ".xlsx" reads the active sheet, anything else the
/// first sheet of a BIFF8 (.xls) workbook.
namespace ExcelRowReader {

/// A reader for the workbook, not yet opened.
std::unique_ptr<RowReader> forFile(const QString &file);
/// Records the load's progress expects: .xlsx the active sheet's highest row number (header
/// included), .xls the first sheet's row count minus 1.
qint64 progressRows(const QString &file);

} // namespace ExcelRowReader
