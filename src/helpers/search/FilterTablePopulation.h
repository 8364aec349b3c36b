// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CellValue.h"
#include "database/SqliteStatement.h"
#include "search/RunningTally.h"

class StepTracker;
class WalCheckpointer;
class WriteGate;
struct sqlite3;
struct sqlite3_stmt;

/// The frame that every filter search shares: one pass over `input` in key order, a row step that
/// decides what to keep, and progress by rows kept in 100 steps of the input total. The kept rows
/// reach the filter table in batches, and each committed batch adds its values to a RunningTally, so
/// that the frequency list of a running search can be read as its batches commit.
///
/// It runs on the connection it is given, in the calling thread, with SQLite's own API. Reading and
/// testing need no write lock: a batch reads the key and the filter value of about one batch time of
/// the write gate's rows and notes what it keeps. Only then does it take the gate and the write lock,
/// copy the kept rows from `input` by key into the filter table and commit, giving the gate back
/// whenever it has held it for a batch time. So a search that keeps few rows hardly holds the gate,
/// two searches read side by side, and a GUI write waits at most one batch.
class FilterTablePopulation
{
public:
    /// The row step: called for every input row whose filter value is not NULL, with a statement
    /// positioned on the row that holds its key in column 0 and its filter value in column
    /// FilterValueColumn; it keeps rows through insertRow() or insertRowWith().
    using RowStep = std::function<void(sqlite3_stmt *row)>;
    /// The column of the row step's statement that holds the filter value.
    static constexpr int FilterValueColumn = 1;
    /// Receives the percent done whenever progress advances a step.
    using Progress = std::function<void(double percent)>;
    /// Called once the tables are empty, and after each batch has committed and been tallied.
    using Committed = std::function<void()>;

    /// The tables a population writes: the filter table, and any other that must be empty while
    /// the search runs. `keys` (may be empty) is the narrow key table: every kept key once, as its
    /// rowid, written in the same transactions as the filter table's rows; made when missing.
    struct Tables {
        QString input;
        QString filter;
        QStringList alsoCleared;
        QString keys;
    };

    /// `columns` are the input columns in table order, `key` first; `filterColumn` indexes them.
    /// `tally` (may be null) counts the committed values.
    FilterTablePopulation(sqlite3 *db, WriteGate &gate, const Tables &tables, const QStringList &columns,
                          int filterColumn, qint64 inputRowsTotal, RunningTally *tally = nullptr);
    /// Finalizes its statements, before the caller closes the connection.
    ~FilterTablePopulation();
    FilterTablePopulation(const FilterTablePopulation &) = delete;
    FilterTablePopulation &operator=(const FilterTablePopulation &) = delete;

    /// Empties the filter table, the other tables and the tally, then runs `step` over every row;
    /// false, with the tables left empty, when the input cannot be read or the tables cannot be
    /// emptied. A raised `stop` ends the pass at once: what earlier batches committed stays, the
    /// open batch is dropped.
    bool run(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop = nullptr,
             const Committed &committed = {});

    /// Keeps the current input row as it is.
    void insertRow();
    /// Keeps the current input row with `filterValue` in place of its filter value.
    void insertRowWith(const CellValue &filterValue);
    /// Rows written by the last run.
    qint64 written() const { return m_written; }
    /// True when the last run ended because the working database refused a batch.
    bool refused() const { return m_refused; }
    /// True once the last run has emptied its tables, the key table among them, so that the key
    /// table holds the keys of the filter table's rows.
    bool keysReady() const { return m_keysReady; }
    /// Removes, in batches of the gate, the rows of the last search that run() set aside when it
    /// emptied the tables; false when stopped or refused. Call it once the search is done.
    bool dropSetAside(const std::atomic<bool> *stop = nullptr);
    /// Checkpoints the connection's WAL when it has grown (its commits do not, see WalCheckpointer);
    /// for further writes on the same connection, with the gate given back.
    void checkpoint();

    /// Runs a statement without results; a failure prints the database's error and the statement.
    static bool execute(sqlite3 *db, const QString &statement);

private:
    /// A row the read kept: its key, its place in the batch's read, the item that replaces its
    /// filter value (for a list item), and the hash of the value the filter table will hold.
    struct Kept {
        qint64 key;
        qint64 read;
        bool replaced;
        CellValue item;
        std::uint64_t hash;
    };

    bool prepare();
    bool clearTables(const std::atomic<bool> *stop);
    bool emptyTable(const QString &table, const std::atomic<bool> *stop);
    bool queryText(const QString &statement, const QString &bound, QString *text);
    bool readBatch(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop, bool &more);
    bool writeBatch(const std::atomic<bool> *stop, const Committed &committed);
    /// Writes the keys from `from` to `to` (one key when equal) into the key table.
    bool writeKeys(qint64 from, qint64 to);
    size_t runEnd(size_t first) const;
    bool writeRun(size_t first, size_t end, std::vector<RunningTally::Kept> &tallied);
    bool writeOne(const Kept &kept, std::vector<RunningTally::Kept> &tallied);
    QStringList clearedTables() const;
    bool stepStatement(SqliteStatement &statement);
    void advanceProgress(const Progress &progress);

    sqlite3 *m_db;
    WriteGate &m_gate;
    Tables m_tables;
    QStringList m_columns;
    int m_filterColumn;
    int m_keyColumn;
    qint64 m_inputRowsTotal;
    SqliteStatement m_select;
    SqliteStatement m_insert;
    SqliteStatement m_insertWith;
    SqliteStatement m_insertKey;
    SqliteStatement m_insertRange;
    SqliteStatement m_insertKeyRange;
    std::unique_ptr<StepTracker> m_tracker;
    std::vector<Kept> m_kept;
    sqlite3_stmt *m_row = nullptr;
    qint64 m_lastKey = 0;
    qint64 m_read = 0; ///< rows the open batch has read
    qint64 m_written = 0;
    qint64 m_lastKeyWritten = 0;
    bool m_anyKeyWritten = false;
    bool m_refused = false;
    bool m_keysReady = false;
    RunningTally *m_tally;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
};
