// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "CellValue.h"

class StepTracker;
struct sqlite3;
struct sqlite3_stmt;

/// The frame that every filter search shares: one pass over `input` in key order, a row step that
/// decides what to insert into the filter table, transactions of at most TRANSACTION_MAX_SIZE
/// written rows, and progress by rows written in 100 steps of the input total.
///
/// It runs on the connection it is given, in the calling thread, with SQLite's own API. Each
/// transaction takes the write lock before it reads ("begin immediate") and ends its read before it
/// commits, so a search running at the same time on another connection waits for the lock instead of
/// failing on a stale snapshot; both complete with every row.
class FilterTablePopulation
{
public:
    /// The row step: called for every input row whose filter value is not NULL, with the row's
    /// statement positioned on it; it inserts through insertRow() or insertRowWith().
    using RowStep = std::function<void(sqlite3_stmt *row)>;
    /// Receives the percent done whenever progress advances a step.
    using Progress = std::function<void(double percent)>;

    /// `columns` are the input columns in table order, `key` first; `filterColumn` indexes them.
    FilterTablePopulation(sqlite3 *db, const QString &inputTable, const QString &filterTable,
                          const QStringList &columns, int filterColumn, qint64 inputRowsTotal);
    /// Finalizes its statements, before the caller closes the connection.
    ~FilterTablePopulation();
    FilterTablePopulation(const FilterTablePopulation &) = delete;
    FilterTablePopulation &operator=(const FilterTablePopulation &) = delete;

    /// Empties the filter table and runs `step` over every row; false, with the table left empty,
    /// when the input cannot be read. A set `stop` flag ends the pass early, keeping what was written.
    bool run(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop = nullptr);

    /// Inserts the current input row as it is.
    void insertRow();
    /// Inserts the current input row with `filterValue` in place of its filter value.
    void insertRowWith(const CellValue &filterValue);
    /// Rows written by the last run.
    qint64 written() const { return m_written; }

    /// Runs a statement without results; a failure prints the database's error and the statement.
    static bool execute(sqlite3 *db, const QString &statement);

private:
    struct Statement;

    bool prepare();
    bool beginTransaction();
    void commitTransaction();
    bool runTransaction(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop);
    void executeInsert();
    void advanceProgress(const Progress &progress);

    sqlite3 *m_db;
    QString m_inputTable;
    QString m_filterTable;
    QStringList m_columns;
    int m_filterColumn;
    int m_keyColumn;
    qint64 m_inputRowsTotal;
    std::unique_ptr<Statement> m_select;
    std::unique_ptr<Statement> m_insert;
    std::unique_ptr<StepTracker> m_tracker;
    qint64 m_lastKey = 0;
    qint64 m_written = 0;
    qint64 m_writtenInTransaction = 0;
    qint64 m_readInTransaction = 0;
};
