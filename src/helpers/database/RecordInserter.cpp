// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/RecordInserter.h"

#include <sqlite3.h>

RecordInserter::RecordInserter(sqlite3 *db, const QString &insert, int columns)
    : m_db(db)
    , m_sql(insert.toUtf8())
    , m_columns(columns)
{
    prepare();
}

RecordInserter::~RecordInserter()
{
    sqlite3_finalize(m_statement);
}

bool RecordInserter::prepare()
{
    // Finalising first lets prepare() run again on an inserter that already holds a statement. In
    // the constructor's call the statement is still null, which sqlite3_finalize accepts.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    if (!m_db) {
        m_error = QStringLiteral("no database connection");
        return false;
    }
    // The byte length is passed, so SQLite reads exactly the UTF-8 in m_sql, which lives as long
    // as the inserter.
    if (sqlite3_prepare_v2(m_db, m_sql.constData(), static_cast<int>(m_sql.size()), &m_statement, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        m_statement = nullptr;
        return false;
    }
    return true;
}

bool RecordInserter::execute(const char *statement)
{
    char *message = nullptr;
    if (!m_db || sqlite3_exec(m_db, statement, nullptr, nullptr, &message) != SQLITE_OK) {
        // When m_db is null, sqlite3_exec is never called and message stays null, so the
        // connection message is used instead.
        m_error = message ? QString::fromUtf8(message) : QStringLiteral("no database connection");
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool RecordInserter::bind(int index, const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null:
        return sqlite3_bind_null(m_statement, index) == SQLITE_OK;
    case CellValue::Kind::Integer:
        return sqlite3_bind_int64(m_statement, index, cell.integer) == SQLITE_OK;
    case CellValue::Kind::Real:
        return sqlite3_bind_double(m_statement, index, cell.real) == SQLITE_OK;
    case CellValue::Kind::Text:
        // The row outlives the step, so SQLite may read the bytes in place.
        return sqlite3_bind_text64(m_statement, index, cell.text.data(), cell.text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8)
               == SQLITE_OK;
    }
    return false;
}

bool RecordInserter::insert(const CellRow &row)
{
    // Cleared first so that a refused or failed row never reads as stored.
    m_lastStored = false;
    if (!m_statement)
        return false;
    // The check compares the row with the placeholder count given at construction. A 3-cell row
    // for a 4-column insert fails here before anything is bound.
    if (static_cast<int>(row.size()) != m_columns) {
        // A row of another width than the table is refused whole, never padded or cut.
        m_error = QStringLiteral("Incorrect number of bindings supplied. The current statement uses %1, and there are %2 supplied.")
                      .arg(m_columns)
                      .arg(row.size());
        return false;
    }
    for (int i = 0; i < m_columns; ++i) {
        if (!bind(i + 1, row[static_cast<size_t>(i)])) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            // Resetting after a failed bind leaves the statement ready for the next row. That
            // row's full width rebinds every placeholder.
            sqlite3_reset(m_statement);
            return false;
        }
    }
    const int rc = sqlite3_step(m_statement);
    // The statement is reset before rc is examined, so it is ready for the next row whether this
    // step succeeded or not.
    sqlite3_reset(m_statement);
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }
    // sqlite3_changes counts the rows the last statement changed: 0 when INSERT OR IGNORE skipped
    // the row, 1 when it stored it.
    m_lastStored = sqlite3_changes(m_db) > 0;
    return true;
}
