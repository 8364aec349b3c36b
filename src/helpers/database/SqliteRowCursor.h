// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariantList>

#include "CellValue.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

/// A forward-only read of one statement through the SQLite C API. Values go straight into cells
/// in their stored type, without QtSql's per-value QVariant and UTF-16 round trip, which dominates
/// the time of a full-table read. Use it on the thread that owns the connection.
class SqliteRowCursor
{
public:
    /// Prepares `statement` on `db`; check isValid().
    SqliteRowCursor(sqlite3 *db, const QString &statement);
    ~SqliteRowCursor();
    SqliteRowCursor(const SqliteRowCursor &) = delete;
    SqliteRowCursor &operator=(const SqliteRowCursor &) = delete;

    /// True when the statement was prepared.
    bool isValid() const { return m_statement != nullptr; }
    /// Binds an integer to the 1-based parameter `index`; call before the first next().
    void bindInteger(int index, qint64 value);
    /// Binds `values` to parameters 1, 2, ... in order (integers, reals, text, null); call before
    /// the first next().
    void bindValues(const QVariantList &values);
    /// The number of result columns (0 for an invalid statement).
    int columnCount() const { return m_columns; }
    /// Reads the next row into `row`, one cell per column; the cells' text buffers are reused, so
    /// pass the same row each time. False at the end and on an error.
    bool next(CellRow &row);
    /// True when preparing or stepping failed.
    bool hasError() const { return !m_errorString.isEmpty(); }
    /// SQLite's message for the failure.
    QString errorString() const { return m_errorString; }

private:
    void readCell(int column, CellValue &cell) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_columns = 0;
    bool m_done = false;
    QString m_errorString;
};
