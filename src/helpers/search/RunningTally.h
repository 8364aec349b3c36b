// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class WriteGate;
struct CellValue;
struct sqlite3;
struct sqlite3_stmt;

/// The frequency list of a running search, counted as its batches commit: for each value kept so
/// far, how often, and the filter-table row where it was first kept. The search's thread adds to it
/// while the GUI thread reads it page by page; once the search ends, the ranked list in the database
/// takes over.
///
/// Memory holds the counts of at most budget() values. When a batch fills it, the search spills
/// them into two tables of the working database (setTable, and the same name with "_order") and
/// memory starts again empty. A spill is written as packed chunks of entries, a few hundred to a
/// row: one side sorted by hash and keyed by each chunk's first hash, for look-ups, the other in
/// page order, for pages; so a spill costs a few thousand row writes whatever its size. A value met
/// again after a spill is looked up there once, newest spill first (a fixed-size Bloom filter spares
/// the look-up for nearly every value that was never spilled); its count goes on in memory and the
/// next spill writes it anew with its whole count, marking its older page entry as gone. A page
/// merges the spills, each read in page order, with the counts in memory, so every page is exact for
/// the batches committed so far.
///
/// Values are told apart by a 64-bit hash of their storage class and bytes (an integral real counts
/// as the integer, as SQLite compares them), so the tally costs a few bytes per distinct value
/// whatever the values' length. Two values of one hash would share a count: with 64 bits, about
/// one chance in ten billion for a million values, and only until the search's end.
class RunningTally
{
public:
    /// One kept value: its hash and the filter-table row that holds it.
    struct Kept {
        std::uint64_t hash;
        qint64 row;
    };
    /// One row of a page: where the value is, and how often it was kept.
    struct PageRow {
        qint64 row;
        qint64 count;
    };
    /// Values counted in memory before a spill: about 60 MB with the Bloom filter.
    static constexpr size_t DefaultBudget = 1000000;

    RunningTally();
    ~RunningTally();
    RunningTally(const RunningTally &) = delete;
    RunningTally &operator=(const RunningTally &) = delete;

    /// The hash of the value in `column` of the statement's current row.
    static std::uint64_t hashOf(sqlite3_stmt *statement, int column);
    /// The hash of `value` as SQLite stores it once bound.
    static std::uint64_t hashOf(const CellValue &value);

    /// Values counted in memory before a spill (at least 1). Before a search.
    void setBudget(size_t values);
    size_t budget() const { return m_budget; }
    /// The working-database table that takes the counts past the budget. Before a search.
    void setTable(const QString &table);
    QString table() const { return m_table; }

    /// Forgets every count and drops the spill table through `gate`; false when the database refuses.
    /// The adding thread only.
    bool clear(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop = nullptr);
    /// Adds a committed batch's values, in the order they were written; values spilled before are
    /// looked up through `db`. The adding thread only.
    void add(const std::vector<Kept> &batch, sqlite3 *db);
    /// True when memory holds budget() values or more: time to spill().
    bool full() const;
    /// Writes the counts in memory into the table in batches of `gate` and empties memory;
    /// `committed` runs after each commit. False when stopped or refused. The adding thread only.
    bool spill(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop, const std::function<void()> &committed);
    /// Values counted so far.
    qint64 distinct() const;
    /// True once a spill has written the table.
    bool spilled() const;
    /// Up to `limit` rows from `offset` on, ordered by count, highest first, then by first row;
    /// the spilled counts are read through `reader`, any connection to the working database.
    std::vector<PageRow> page(qint64 offset, int limit, sqlite3 *reader) const;

private:
    struct Entry {
        std::uint64_t hash;
        qint64 row;
        qint64 count;
        qint32 run;  ///< the newest spill that holds the value; -1 when none
        quint32 pos; ///< its place in that spill's page order
    };
    /// One spilled entry as a chunk stores it.
    struct Packed {
        std::uint64_t hash;
        qint64 row;
        qint64 count;
        quint32 pos;  ///< the place in its spill's page order
        quint32 gone; ///< 1 once a later spill holds the value
    };
    /// Entries in a chunk row of the look-up side: small enough that a row fits in its b-tree page,
    /// so a look-up reads one page per spill.
    static constexpr size_t HashChunkEntries = 28;
    /// Entries in a chunk row of the page side, which is read in order.
    static constexpr size_t OrderChunkEntries = 512;
    using Step = std::function<bool(size_t)>;

    qint64 find(std::uint64_t hash) const;
    void insert(size_t entry);
    void grow();
    void forgetMemory();
    bool mayBeSpilled(std::uint64_t hash) const;
    void markSpilled(std::uint64_t hash);
    QString orderTable() const;
    bool lookUp(sqlite3_stmt *statement, std::uint64_t hash, Entry &entry) const;
    bool markGone(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop, const std::function<void()> &committed);
    static bool writeInBatches(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop,
                               const std::function<void()> &committed, size_t count, const Step &step);

    size_t m_budget = DefaultBudget;
    QString m_table;
    // One lock for everything below: the adding thread holds it while it changes the tally, a page
    // while it reads. Entries are in order of first occurrence; the index is open addressing over
    // them (entry + 1; 0 marks a free place), at most half full.
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_slots;
    qint64 m_newInMemory = 0; ///< entries with no table row
    qint32 m_runs = 0;        ///< spills written
    qint64 m_tableRows = 0;   ///< values in the table
    std::vector<std::uint64_t> m_bloom; ///< the hashes in the table; allocated at the first spill
};
