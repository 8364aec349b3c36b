// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/SqliteRowCursor.h"

#include <sqlite3.h>

SqliteRowCursor::SqliteRowCursor(sqlite3 *db, const QString &statement)
    : m_db(db)
{
    // With no connection the cursor stays invalid and holds a message, so hasError() is true and
    // next() returns false.
    if (!db) {
        m_errorString = QStringLiteral("No database connection");
        return;
    }
    const QByteArray sql = statement.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK) {
        m_errorString = QString::fromUtf8(sqlite3_errmsg(db));
        // Finalising here is only in case prepare left a statement. Finalising a null one does
        // nothing.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    // Fixed once the statement is prepared. next() sizes every row to it.
    m_columns = sqlite3_column_count(m_statement);
}

void SqliteRowCursor::bindInteger(int index, qint64 value)
{
    // Does nothing on an invalid cursor. A refused bind sets the message, which hasError() then
    // reports.
    if (m_statement && sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        m_errorString = QString::fromUtf8(sqlite3_errmsg(m_db));
}

void SqliteRowCursor::bindValues(const QVariantList &values)
{
    for (int i = 0; i < values.size() && m_statement; ++i) {
        const QVariant &value = values.at(i);
        int result = SQLITE_OK;
        // The listed integer types and booleans bind as int64, with true as 1, and doubles as
        // reals. Any other type binds as text from toString(), or as null when the variant is
        // null.
        switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            result = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            result = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
            break;
        default:
            if (value.isNull()) {
                result = sqlite3_bind_null(m_statement, i + 1);
            } else {
                const QByteArray text = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is destroyed at the
                // end of this iteration.
                result = sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        // A later successful bind does not clear the message, so any one failure stays visible.
        if (result != SQLITE_OK)
            m_errorString = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
}

SqliteRowCursor::~SqliteRowCursor()
{
    sqlite3_finalize(m_statement);
}

bool SqliteRowCursor::next(CellRow &row)
{
    // m_done keeps the end sticky. After SQLITE_DONE or an error the statement is never stepped
    // again.
    if (!m_statement || m_done)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW) {
        m_done = true;
        if (rc != SQLITE_DONE)
            m_errorString = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // resize keeps the cells already there, so their text buffers are reused from row to row.
    row.resize(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        readCell(c, row[size_t(c)]);
    return true;
}

void SqliteRowCursor::readCell(int column, CellValue &cell) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        cell.kind = CellValue::Kind::Null;
        return;
    case SQLITE_INTEGER:
        cell.kind = CellValue::Kind::Integer;
        cell.integer = sqlite3_column_int64(m_statement, column);
        return;
    case SQLITE_FLOAT:
        cell.kind = CellValue::Kind::Real;
        cell.real = sqlite3_column_double(m_statement, column);
        return;
    default: {
        // Text, and blobs as their bytes: the loaders store no blobs.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        cell.kind = CellValue::Kind::Text;
        // The byte count is read after sqlite3_column_text, so it counts the text's UTF-8 bytes. A
        // null pointer gives empty text.
        cell.text.assign(text ? text : "", size_t(sqlite3_column_bytes(m_statement, column)));
        return;
    }
    }
}
