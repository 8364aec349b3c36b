// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

/// The bulk writer of the loaders: one prepared insert with positional placeholders, bound from a
/// row of cells through SQLite's own API (QtSql's per-value cost dominates a load otherwise), in
/// explicit transactions that the caller commits.
class RecordInserter
{
public:
    /// Prepares `insert` (with `columns` placeholders) on the connection behind `db`.
    RecordInserter(sqlite3 *db, const QString &insert, int columns);
    ~RecordInserter();
    RecordInserter(const RecordInserter &) = delete;
    RecordInserter &operator=(const RecordInserter &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    /// Binds one row and executes the insert; false with errorString() set when the database refuses it.
    bool insert(const CellRow &row);
    /// Whether the last successful insert stored its row: an "INSERT OR IGNORE" that met a unique
    /// value it may not repeat succeeds without storing anything.
    bool lastStored() const { return m_lastStored; }
    /// Runs "begin" or "commit".
    bool execute(const char *statement);
    /// Prepares the insert again (after a commit, as the loaders do).
    bool prepare();
    QString errorString() const { return m_error; }

private:
    bool bind(int index, const CellValue &cell);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QByteArray m_sql;
    int m_columns = 0;
    bool m_lastStored = false;
    QString m_error;
};
