// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/SqliteStatement.h"

#include <sqlite3.h>

#include "Console.h"

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::prepare(sqlite3 *db, const QString &text)
{
    // Preparing again drops the previous statement and clears the failure flag, so one object can
    // serve several statements in turn.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_failed = false;
    // A length of -1 makes SQLite read up to the terminating zero. The temporary QByteArray lives
    // until the end of this full expression.
    if (db && sqlite3_prepare_v2(db, text.toUtf8().constData(), -1, &m_statement, nullptr) == SQLITE_OK)
        return true;
    m_failed = true;
    Console::line(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
    Console::line(QStringLiteral("SQL error executeQuery from %1").arg(text));
    return false;
}

bool SqliteStatement::bind(int index, const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null: return bindNull(index);
    case CellValue::Kind::Integer: return bindInteger(index, cell.integer);
    case CellValue::Kind::Real: return sqlite3_bind_double(m_statement, index, cell.real) == SQLITE_OK;
    case CellValue::Kind::Text: return bindText(index, cell.text);
    }
    return false;
}

bool SqliteStatement::bindInteger(int index, qint64 value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index)
{
    return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
}

bool SqliteStatement::bindText(int index, std::string_view utf8)
{
    // SQLITE_TRANSIENT copies the bytes, so the view may point into a buffer that is reused before
    // step().
    return sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
           == SQLITE_OK;
}

bool SqliteStatement::bindBlob(int index, std::string_view bytes)
{
    return sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::step()
{
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // Only the first failure is written to the console. reset() does not clear m_failed; only
    // prepare() does, so run() keeps returning false until then.
    if (result != SQLITE_DONE && !m_failed) {
        m_failed = true;
        Console::line(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    }
    return false;
}

bool SqliteStatement::run()
{
    // Any rows are stepped over and discarded, so run() suits statements whose results are not
    // read.
    while (step()) {
    }
    reset();
    return !m_failed;
}

void SqliteStatement::reset()
{
    if (m_statement)
        sqlite3_reset(m_statement);
}

qint64 SqliteStatement::integer(int column) const
{
    // Reads the current row, which exists only after step() has returned true.
    return sqlite3_column_int64(m_statement, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}
