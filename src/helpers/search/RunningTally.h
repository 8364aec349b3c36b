// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <mutex>
#include <vector>

struct CellValue;
struct sqlite3_stmt;

/// The frequency list of a running search, counted in memory as its batches commit: for each value
/// kept so far, how often, and the filter-table row where it was first kept. The search's thread
/// adds to it while the GUI thread reads it page by page; once the search ends, the ranked list in
/// the database takes over.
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

    /// The hash of the value in `column` of the statement's current row.
    static std::uint64_t hashOf(sqlite3_stmt *statement, int column);
    /// The hash of `value` as SQLite stores it once bound.
    static std::uint64_t hashOf(const CellValue &value);

    /// Forgets every count. The adding thread only.
    void clear();
    /// Adds a committed batch's values, in the order they were written. The adding thread only.
    void add(const std::vector<Kept> &batch);
    /// Values counted so far.
    qint64 distinct() const;
    /// Up to `limit` rows from `offset` on, ordered by count, highest first, then by first row.
    std::vector<PageRow> page(qint64 offset, int limit) const;

private:
    quint32 slotOf(std::uint64_t hash, quint32 next);
    void grow();

    // The index from hash to count belongs to the adding thread: open addressing in two flat blocks,
    // so that a million values cost no million allocations to make or to free. The counts, in order
    // of first occurrence, are shared and copied whole (one block of memory) for a page.
    std::vector<std::uint64_t> m_hashes;
    std::vector<quint32> m_slots; ///< slot + 1 of each hash; 0 marks a free place
    size_t m_used = 0;
    mutable std::mutex m_mutex;
    std::vector<PageRow> m_counts;
};
