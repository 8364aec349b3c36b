// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HeaderNames.h"
#include "RowReader.h"

#include <QStringList>

#include <memory>
#include <vector>

/// Reads a CSV, TSV or spreadsheet file of a load whose columns are the union of several files'
/// headers: the file's own header row names its cells (cleaned and numbered as the header discovery
/// does), and each later record comes out in the load's column order, every cell under the column of
/// its own name and null under the columns the file lacks. So files with different headers load
/// together and no value lands under another column's name.
///
/// A record with another number of cells than the file's header is Skipped as WrongColumnCount,
/// a line with no cell at all as Blank. The header row itself is not given.
class HeaderBoundReader : public RowReader
{
public:
    /// Reads through `inner` into the given columns (the load's header list, in column order).
    HeaderBoundReader(std::unique_ptr<RowReader> inner, const QStringList &columns, HeaderNames::Kind naming);

    /// Opens the file and reads its header; false when the header cannot be read or names a
    /// column that the load does not have.
    bool open(const QString &path) override;
    Status next(CellRow &row) override;

private:
    bool bindHeader(const QStringList &raw);
    void spread(CellRow &row);

    std::unique_ptr<RowReader> m_inner;
    QStringList m_columns;
    HeaderNames::Kind m_naming;
    std::vector<size_t> m_target; // the load's column of each of the file's cells
    bool m_sameOrder = false;     // the file's header is the load's columns as they stand
    CellRow m_fileRow;
};
