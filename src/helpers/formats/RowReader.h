// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>
#include <QStringList>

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

    /// Why a record was Skipped. A blank line holds no record, so a load does not report it.
    enum class SkipKind : quint8 {
        Blank,           ///< a line with nothing on it
        Unreadable,      ///< the record could not be parsed
        NotUtf8,         ///< the record's text is not valid UTF-8
        WrongColumnCount ///< the record has another number of cells than its file's header
    };

    virtual ~RowReader() = default;

    /// Opens the file; false with errorString() set when it cannot be read at all.
    virtual bool open(const QString &path) = 0;
    /// Reads the next record. The row is replaced, not appended to.
    virtual Status next(CellRow &row) = 0;
    /// Reads the first record as a header row of names: text as it stands, numbers as their text,
    /// empty cells as the empty text. An empty file gives no names and true; false when the first
    /// record cannot be read, with errorString() set.
    virtual bool readHeader(QStringList &texts);

    QString errorString() const { return m_errorString; }
    /// Why the last Skipped record was left out.
    SkipKind skipKind() const { return m_skipKind; }
    /// Where the last record given (read or skipped) began in its file: its 1-based line, row or
    /// document number; 0 when the reader cannot tell.
    qint64 recordPosition() const { return m_recordPosition; }

protected:
    QString m_errorString;
    SkipKind m_skipKind = SkipKind::Unreadable;
    qint64 m_recordPosition = 0;
};
