// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string_view>

#include "CellValue.h"

struct sqlite3;
struct sqlite3_stmt;

/// One prepared statement of the SQLite C API, for loops that bind and run it many times (a row
/// written per entry) without QtSql's per-value QVariant. Use it on the thread that owns the
/// connection; a failure is written to the console with the statement's text.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    /// Prepares `text` on `db`; false (and reported) when SQLite refuses it.
    bool prepare(sqlite3 *db, const QString &text);
    bool isValid() const { return m_statement != nullptr; }

    /// Binds to the 1-based parameter `index`; the bound bytes are copied.
    bool bind(int index, const CellValue &cell);
    bool bindInteger(int index, qint64 value);
    bool bindNull(int index);
    bool bindText(int index, std::string_view utf8);
    bool bindBlob(int index, std::string_view bytes);

    /// Steps once: true while it gives a row. A failure leaves hasError() set.
    bool step();
    /// Steps to the end and resets for the next binding; false when a step failed.
    bool run();
    /// Makes it ready to run again (bindings stay until rebound).
    void reset();
    bool hasError() const { return m_failed; }

    qint64 integer(int column) const;
    bool isNull(int column) const;
    /// The statement itself, for loops that bind and read it with SQLite's own calls.
    sqlite3_stmt *handle() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
    bool m_failed = false;
};
