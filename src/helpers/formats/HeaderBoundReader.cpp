// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeaderBoundReader.h"

#include <utility>

HeaderBoundReader::HeaderBoundReader(std::unique_ptr<RowReader> inner, const QStringList &columns,
                                     HeaderNames::Kind naming)
    : m_inner(std::move(inner))
    , m_columns(columns)
    , m_naming(naming)
{
}

bool HeaderBoundReader::open(const QString &path)
{
    // Clearing m_target matters because bindHeader appends to it; a reused reader would otherwise
    // keep the previous file's mapping.
    m_errorString.clear();
    m_target.clear();
    QStringList raw;
    if (!m_inner->open(path) || !m_inner->readHeader(raw)) {
        m_errorString = m_inner->errorString();
        return false;
    }
    return bindHeader(raw);
}

bool HeaderBoundReader::bindHeader(const QStringList &raw)
{
    const QStringList names = HeaderNames::fileNames(raw, m_naming);
    m_sameOrder = names == m_columns;
    QStringList missing;
    // Every missing name is collected, so the message lists them all rather than only the first.
    for (const QString &name : names) {
        const int column = m_columns.indexOf(name);
        if (column < 0)
            missing << name;
        m_target.push_back(size_t(column));
    }
    if (missing.isEmpty())
        return true;
    m_errorString = QStringLiteral("its header names columns that the load does not have: %1")
                        .arg(missing.join(QStringLiteral(", ")));
    return false;
}

RowReader::Status HeaderBoundReader::next(CellRow &row)
{
    // When the order differs, the record is read into m_fileRow so spread() can move it into the
    // caller's row; otherwise it goes straight into the caller's row.
    CellRow &read = m_sameOrder ? row : m_fileRow;
    const Status status = m_inner->next(read);
    // The inner reader's skip kind and position are passed on for every status; the check below
    // may then override the skip kind.
    m_skipKind = m_inner->skipKind();
    m_recordPosition = m_inner->recordPosition();
    if (status == Status::Error)
        m_errorString = m_inner->errorString();
    if (status != Status::Row)
        return status;
    // m_target holds one entry per header cell. For example, with a 3-name header a 2-cell record
    // is WrongColumnCount, and an empty record is Blank.
    if (read.empty() || read.size() != m_target.size()) {
        m_skipKind = read.empty() ? SkipKind::Blank : SkipKind::WrongColumnCount;
        return Status::Skipped;
    }
    if (!m_sameOrder)
        spread(row);
    return Status::Row;
}

// The file's cells move to their columns; the row's old text buffers are reused.
void HeaderBoundReader::spread(CellRow &row)
{
    // Every column starts out Null, so columns the file lacks stay null. For example, load columns
    // a,b,c and file header c,a give m_target {2,0}; file cells (x,y) become (y, Null, x).
    row.resize(size_t(m_columns.size()));
    for (CellValue &cell : row) {
        cell.kind = CellValue::Kind::Null;
        cell.text.clear();
    }
    for (size_t i = 0; i < m_fileRow.size(); ++i) {
        CellValue &from = m_fileRow[i];
        CellValue &to = row[m_target[i]];
        to.kind = from.kind;
        to.integer = from.integer;
        to.real = from.real;
        // The swap moves the text without a copy and gives m_fileRow the row's old buffer for the
        // next read.
        to.text.swap(from.text);
    }
}
