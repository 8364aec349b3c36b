// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>

/// The one interface of every input reader: the loaders' insert loop and the header discovery
/// read any format through it. A reader gives one row of cells per record.
class RowReader
{
public:
    enum class Status {
        Row,     ///< a record was read into the row
        Skipped, ///< a record could not be read (bad encoding, broken record); reading goes on
        End,     ///< no more records
        Error    ///< the file cannot be read any further; errorString() says why
    };

    virtual ~RowReader() = default;

    /// Opens the file; false with errorString() set when it cannot be read at all.
    virtual bool open(const QString &path) = 0;
    /// Reads the next record. The row is replaced, not appended to.
    virtual Status next(CellRow &row) = 0;

    QString errorString() const { return m_errorString; }

protected:
    QString m_errorString;
};
