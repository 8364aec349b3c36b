// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/RunningTally.h"

#include <sqlite3.h>

#include "CellValue.h"
#include "Console.h"
#include "database/SqlConnection.h"
#include "database/SqliteStatement.h"
#include "database/WriteGate.h"
#include "search/FilterTablePopulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// FNV-1a over the bytes, then a final mix so that similar texts spread over all 64 bits.
std::uint64_t hashBytes(std::uint64_t seed, const void *data, size_t size)
{
    // The seed is a one-character type tag ('n', 'i', 'r', 't', 'b'), so equal bytes from
    // different value types start from different states.
    std::uint64_t h = 1469598103934665603ULL ^ seed;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ULL;
    }
    // Three shift-and-multiply rounds spread the FNV result, so hashes that differ in a few low
    // bits end up differing across all 64 bits.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

std::uint64_t hashInteger(sqlite3_int64 value)
{
    return hashBytes('i', &value, sizeof value);
}

std::uint64_t hashReal(double value)
{
    // SQLite groups 7 and 7.0 together.
    if (std::trunc(value) == value && std::fabs(value) < 9.2e18)
        return hashInteger(static_cast<sqlite3_int64>(value));
    return hashBytes('r', &value, sizeof value);
}

} // namespace

// The tags match those of the statement overload, so a CellValue and the same value read from a
// statement hash alike. The final return only covers a kind value outside the enumeration.
std::uint64_t RunningTally::hashOf(const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null: return hashBytes('n', nullptr, 0);
    case CellValue::Kind::Integer: return hashInteger(value.integer);
    case CellValue::Kind::Real: return hashReal(value.real);
    case CellValue::Kind::Text: return hashBytes('t', value.text.data(), value.text.size());
    }
    return 0;
}

std::uint64_t RunningTally::hashOf(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    // A blob is tagged 'b', apart from text, so a blob and a text with the same bytes hash
    // differently.
    case SQLITE_NULL: return hashBytes('n', nullptr, 0);
    case SQLITE_INTEGER: return hashInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return hashReal(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return hashBytes('b', sqlite3_column_blob(statement, column), size_t(sqlite3_column_bytes(statement, column)));
    default:
        return hashBytes('t', sqlite3_column_text(statement, column), size_t(sqlite3_column_bytes(statement, column)));
    }
}

namespace {

// 2^27 bits (16 MB): at 10,000,000 spilled values about one look-up in a hundred is wasted.
constexpr size_t BloomWords = size_t(1) << 21;
// There are 2^21 words of 64 bits, so the mask keeps every bit index below 2^27.
constexpr std::uint64_t BloomMask = BloomWords * 64 - 1;
constexpr int BloomProbes = 3;

std::uint64_t bloomBit(std::uint64_t hash, int probe)
{
    // This is double hashing: the step is the hash with its 32-bit halves swapped and forced odd.
    // Probe k picks bit (hash + k*step) mod 2^27, so probe 0 is simply the hash's low 27 bits.
    const std::uint64_t step = ((hash << 32) | (hash >> 32)) | 1;
    return (hash + std::uint64_t(probe) * step) & BloomMask;
}


} // namespace

RunningTally::RunningTally() = default;

RunningTally::~RunningTally() = default;

void RunningTally::setBudget(size_t values)
{
    // The budget is at least 1, so full() compares against a positive count.
    m_budget = std::max<size_t>(1, values);
}

void RunningTally::setTable(const QString &table)
{
    m_table = table;
}

void RunningTally::forgetMemory()
{
    // Kept at its size: the next spill's values take the same room again.
    m_entries.clear();
    std::fill(m_slots.begin(), m_slots.end(), 0);
    m_newInMemory = 0;
}

// Unlike forgetMemory, this frees all three vectors by swapping them with empty ones and resets
// the spill and row counts. It then drops both tables under a gate hold; any failed hold or drop
// gives false.
bool RunningTally::clear(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop)
{
    {
        std::lock_guard lock(m_mutex);
        std::vector<Entry>().swap(m_entries);
        std::vector<quint32>().swap(m_slots);
        std::vector<std::uint64_t>().swap(m_bloom);
        m_newInMemory = 0;
        m_runs = 0;
        m_tableRows = 0;
    }
    // Without a table name or a connection there is nothing on disk to drop, so success is
    // reported.
    if (m_table.isEmpty() || !db)
        return true;
    WriteGate::Hold hold(gate, WriteGate::Milliseconds(-1), stop);
    return hold
           && FilterTablePopulation::execute(
               db, QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(SqlConnection::quote(m_table)))
           && FilterTablePopulation::execute(
               db, QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(SqlConnection::quote(orderTable())));
}

QString RunningTally::orderTable() const
{
    return m_table + QStringLiteral("_order");
}

// This is linear probing over a power-of-two slot table. Values are told apart only by their
// 64-bit hash, so two values with the same hash count as one.
qint64 RunningTally::find(std::uint64_t hash) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at] != 0; at = (at + 1) & mask) {
        if (m_entries[m_slots[at] - 1].hash == hash)
            return qint64(m_slots[at] - 1);
    }
    return -1;
}

void RunningTally::insert(size_t entry)
{
    // A free slot always exists, because add grows the table before it becomes more than half
    // full.
    const size_t mask = m_slots.size() - 1;
    size_t at = m_entries[entry].hash & mask;
    while (m_slots[at] != 0)
        at = (at + 1) & mask;
    m_slots[at] = quint32(entry + 1);
}

void RunningTally::grow()
{
    // The table starts at 1024 slots and doubles after that, and every entry is reinserted under
    // the new mask.
    m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), 0);
    for (size_t i = 0; i < m_entries.size(); ++i)
        insert(i);
}

bool RunningTally::mayBeSpilled(std::uint64_t hash) const
{
    // Before the first spill the filter is unallocated, so no hash can have been spilled.
    if (m_bloom.empty())
        return false;
    for (int probe = 0; probe < BloomProbes; ++probe) {
        const std::uint64_t bit = bloomBit(hash, probe);
        if (!(m_bloom[bit >> 6] & (std::uint64_t(1) << (bit & 63))))
            return false;
    }
    return true;
}

void RunningTally::markSpilled(std::uint64_t hash)
{
    // The 16 MB filter is allocated only on the first spill.
    if (m_bloom.empty())
        m_bloom.assign(BloomWords, 0);
    for (int probe = 0; probe < BloomProbes; ++probe) {
        const std::uint64_t bit = bloomBit(hash, probe);
        m_bloom[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }
}

// Each spill is tried from newest to oldest. The query picks the hash chunk whose first hash is at
// or below this hash, and a lower-bound binary search then looks for it in that chunk. The entry
// gets the stored count, row and order position, plus the spill's number. False means no spill
// holds the hash, which happens on a Bloom false positive.
bool RunningTally::lookUp(sqlite3_stmt *statement, std::uint64_t hash, Entry &entry) const
{
    // Newest spill first: a value written again by a later spill holds its whole count there.
    for (qint32 run = m_runs - 1; run >= 0; --run) {
        sqlite3_bind_int(statement, 1, run);
        sqlite3_bind_int64(statement, 2, sqlite3_int64(hash));
        bool hit = false;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, 0));
            const size_t n = size_t(sqlite3_column_bytes(statement, 0)) / sizeof(Packed);
            const auto at = [data](size_t i) {
                Packed packed;
                std::memcpy(&packed, data + i * sizeof(Packed), sizeof(Packed));
                return packed;
            };
            // The chunk is sorted by the hash read as a signed number, as its key is.
            size_t low = 0;
            for (size_t high = n; low < high;) {
                const size_t middle = (low + high) / 2;
                if (qint64(at(middle).hash) < qint64(hash))
                    low = middle + 1;
                else
                    high = middle;
            }
            if (low < n && at(low).hash == hash) {
                const Packed found = at(low);
                entry = {hash, found.row, found.count, run, found.pos};
                hit = true;
            }
        }
        // The reset lets the same statement be bound again for the next, older spill.
        sqlite3_reset(statement);
        if (hit)
            return true;
    }
    return false;
}

// A value already in memory only gains one count. A new value that the Bloom filter may have seen
// is first restored from its newest spill, so its count and first row carry on from there. The
// lookup statement is prepared at most once per batch, and only when such a value appears.
void RunningTally::add(const std::vector<Kept> &batch, sqlite3 *db)
{
    SqliteStatement lookup;
    bool prepared = false;
    std::lock_guard lock(m_mutex);
    for (const Kept &kept : batch) {
        const qint64 found = find(kept.hash);
        if (found >= 0) {
            ++m_entries[size_t(found)].count;
            continue;
        }
        // A run of -1 marks a value that has never been spilled.
        Entry entry{kept.hash, kept.row, 0, -1, 0};
        if (mayBeSpilled(kept.hash)) {
            // Counted before a spill: its count and first row go on from there.
            if (!prepared) {
                prepared = true;
                lookup.prepare(db, QStringLiteral("SELECT \"entries\" FROM main.%1 WHERE \"run\" = ?1 AND \"first\" <= ?2 "
                                                  "ORDER BY \"first\" DESC LIMIT 1")
                                       .arg(SqlConnection::quote(m_table)));
            }
            if (lookup.handle())
                lookUp(lookup.handle(), kept.hash, entry);
        }
        ++entry.count;
        // Example: with 1024 slots and 512 entries, (512+1)*2 = 1026 > 1024, so the table grows to
        // 2048 before the next entry is added. The very first add grows the empty table to 1024.
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        m_entries.push_back(entry);
        insert(m_entries.size() - 1);
        // Only never-spilled values count here; a restored value is already counted in
        // m_tableRows, which keeps distinct() from counting it twice.
        if (entry.run < 0)
            ++m_newInMemory;
    }
}

bool RunningTally::full() const
{
    std::lock_guard lock(m_mutex);
    // Without a table name the tally never reports full, since a spill needs the table.
    return m_entries.size() >= m_budget && !m_table.isEmpty();
}

bool RunningTally::spilled() const
{
    std::lock_guard lock(m_mutex);
    return m_runs > 0;
}

// Runs step(0) to step(count-1) in transactions opened with "begin immediate" once the gate grants
// a batch. A batch commits after the last step, or after every 16th step when the gate says a
// batch is due. Each commit releases the gate and calls committed. Example: count 40 with due
// always true commits after steps 16, 32 and 40. A count of 0 opens nothing and returns true.
bool RunningTally::writeInBatches(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop,
                                  const std::function<void()> &committed, size_t count, const Step &step)
{
    WriteGate::Batches batches(gate, stop);
    bool open = false;
    for (size_t next = 0; next < count;) {
        if (!open) {
            if (!batches.next() || !FilterTablePopulation::execute(db, QStringLiteral("begin immediate")))
                return false;
            open = true;
        }
        // A failing step or a raised stop rolls back only the open transaction; batches committed
        // earlier stay in the tables.
        if (!step(next++) || (stop && stop->load(std::memory_order_relaxed))) {
            FilterTablePopulation::execute(db, QStringLiteral("rollback"));
            return false;
        }
        if (next == count || ((next & 15) == 0 && batches.due())) {
            if (!FilterTablePopulation::execute(db, QStringLiteral("commit"))) {
                FilterTablePopulation::execute(db, QStringLiteral("rollback"));
                return false;
            }
            open = false;
            batches.release();
            if (committed)
                committed();
        }
    }
    return true;
}

// The order table is written first, in page order (highest count first, then lowest first row).
// The hash table follows, sorted by signed hash. markGone then flags older copies, and only after
// that does memory move into the Bloom filter and get forgotten.
bool RunningTally::spill(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop,
                         const std::function<void()> &committed)
{
    // Both tables are keyed by spill first, so a spill's rows go to their ends.
    const QString hashes = QStringLiteral("main.") + SqlConnection::quote(m_table);
    const QString order = QStringLiteral("main.") + SqlConnection::quote(orderTable());
    const QString created[] = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"run\" INTEGER, \"first\" INTEGER, \"entries\" BLOB, "
                       "PRIMARY KEY (\"run\", \"first\")) WITHOUT ROWID")
            .arg(hashes),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"run\" INTEGER, \"chunk\" INTEGER, \"entries\" BLOB, "
                       "PRIMARY KEY (\"run\", \"chunk\")) WITHOUT ROWID")
            .arg(order),
    };
    for (const QString &statement : created) {
        WriteGate::Hold hold(gate, WriteGate::Milliseconds(-1), stop);
        if (!hold || !FilterTablePopulation::execute(db, statement))
            return false;
    }
    SqliteStatement addHash;
    SqliteStatement addOrder;
    if (!addHash.prepare(db, QStringLiteral("INSERT INTO %1 (\"run\", \"first\", \"entries\") VALUES (?1, ?2, ?3)").arg(hashes))
        || !addOrder.prepare(db, QStringLiteral("INSERT INTO %1 (\"run\", \"chunk\", \"entries\") VALUES (?1, ?2, ?3)").arg(order)))
        return false;
    // This spill's number is the count of earlier spills, so runs are numbered 0, 1, 2 and so on.
    const qint32 run = m_runs;
    // The adding thread alone changes entries, so they are read here without the lock; pages go on
    // reading memory and the older spills side by side until memory is emptied at the end.
    std::vector<quint32> sorted(m_entries.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    // Example: {count 3, row 9}, {count 3, row 2} and {count 5, row 4} come out in the order row
    // 4, row 2, row 9.
    std::sort(sorted.begin(), sorted.end(), [this](quint32 a, quint32 b) {
        const Entry &x = m_entries[a];
        const Entry &y = m_entries[b];
        return x.count != y.count ? x.count > y.count : x.row < y.row;
    });
    // Each entry's place in page order is stored with it in both tables. A later lookUp hands it
    // back as pos, and markGone turns it into an order chunk number (pos / OrderChunkEntries) and
    // an index inside that chunk (pos % OrderChunkEntries).
    std::vector<quint32> placeOf(m_entries.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        placeOf[sorted[i]] = quint32(i);
    std::vector<Packed> chunk;
    const auto writeChunk = [&](sqlite3_stmt *statement, size_t first, size_t size, sqlite3_int64 key) {
        chunk.clear();
        for (size_t i = first; i < first + size; ++i) {
            const Entry &entry = m_entries[sorted[i]];
            chunk.push_back({entry.hash, entry.row, entry.count, placeOf[sorted[i]], 0});
        }
        sqlite3_bind_int(statement, 1, run);
        sqlite3_bind_int64(statement, 2, key);
        // The blob is bound without a copy; this holds because chunk is refilled only on the next
        // call, after this step and reset are done.
        sqlite3_bind_blob64(statement, 3, chunk.data(), chunk.size() * sizeof(Packed), SQLITE_STATIC);
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        if (!ok)
            Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
        return ok;
    };
    const size_t count = sorted.size();
    // This is a ceiling division: 2500 entries at 1000 per chunk make 3 chunks, and the min below
    // trims the last one to 500.
    const auto chunks = [count](size_t per) { return (count + per - 1) / per; };
    const auto writeOrder = [&](size_t i) {
        const size_t first = i * OrderChunkEntries;
        return writeChunk(addOrder.handle(), first, std::min(OrderChunkEntries, count - first), sqlite3_int64(i));
    };
    if (!writeInBatches(db, gate, stop, committed, chunks(OrderChunkEntries), writeOrder))
        return false;
    // The hashes are sorted as signed 64-bit numbers, matching the signed key that lookUp compares
    // with "first" <= ?2.
    std::sort(sorted.begin(), sorted.end(),
              [this](quint32 a, quint32 b) { return qint64(m_entries[a].hash) < qint64(m_entries[b].hash); });
    const auto writeHash = [&](size_t i) {
        const size_t first = i * HashChunkEntries;
        return writeChunk(addHash.handle(), first, std::min(HashChunkEntries, count - first),
                          sqlite3_int64(m_entries[sorted[first]].hash));
    };
    // markGone must run while memory still holds each restored entry's old run and pos.
    if (!writeInBatches(db, gate, stop, committed, chunks(HashChunkEntries), writeHash) || !markGone(db, gate, stop, committed))
        return false;
    qint64 inserted = 0;
    std::lock_guard lock(m_mutex);
    // Only never-spilled hashes are added to the filter; restored ones were set by an earlier
    // spill, and m_tableRows counts each distinct value once across all spills.
    for (const Entry &entry : m_entries) {
        if (entry.run < 0) {
            markSpilled(entry.hash);
            ++inserted;
        }
    }
    m_tableRows += inserted;
    ++m_runs;
    forgetMemory();
    return true;
}

bool RunningTally::markGone(sqlite3 *db, WriteGate &gate, const std::atomic<bool> *stop,
                            const std::function<void()> &committed)
{
    // The older page entries of values this spill wrote anew, chunk by chunk.
    std::vector<std::pair<qint32, quint32>> gone;
    for (const Entry &entry : m_entries) {
        if (entry.run >= 0)
            gone.emplace_back(entry.run, entry.pos);
    }
    if (gone.empty())
        return true;
    std::sort(gone.begin(), gone.end());
    std::vector<size_t> starts;
    // After sorting, a new group starts at each change of spill or of order chunk, so each
    // affected chunk is read and rewritten once however many of its entries are flagged.
    for (size_t i = 0; i < gone.size(); ++i) {
        if (i == 0 || gone[i].first != gone[i - 1].first
            || gone[i].second / OrderChunkEntries != gone[i - 1].second / OrderChunkEntries)
            starts.push_back(i);
    }
    const QString order = QStringLiteral("main.") + SqlConnection::quote(orderTable());
    SqliteStatement read;
    SqliteStatement write;
    if (!read.prepare(db, QStringLiteral("SELECT \"entries\" FROM %1 WHERE \"run\" = ?1 AND \"chunk\" = ?2").arg(order))
        || !write.prepare(db, QStringLiteral("UPDATE %1 SET \"entries\" = ?3 WHERE \"run\" = ?1 AND \"chunk\" = ?2").arg(order)))
        return false;
    std::vector<Packed> chunk;
    const auto markChunk = [&](size_t group) {
        const size_t begin = starts[group];
        const size_t end = group + 1 < starts.size() ? starts[group + 1] : gone.size();
        const qint32 run = gone[begin].first;
        const sqlite3_int64 number = gone[begin].second / OrderChunkEntries;
        sqlite3_bind_int(read.handle(), 1, run);
        sqlite3_bind_int64(read.handle(), 2, number);
        if (sqlite3_step(read.handle()) == SQLITE_ROW) {
            chunk.resize(size_t(sqlite3_column_bytes(read.handle(), 0)) / sizeof(Packed));
            std::memcpy(chunk.data(), sqlite3_column_blob(read.handle(), 0), chunk.size() * sizeof(Packed));
        } else {
            chunk.clear();
        }
        sqlite3_reset(read.handle());
        for (size_t i = begin; i < end; ++i) {
            const size_t at = gone[i].second % OrderChunkEntries;
            // A flagged entry is skipped by page, because the newer spill or memory holds that
            // value's whole count.
            if (at < chunk.size())
                chunk[at].gone = 1;
        }
        sqlite3_bind_int(write.handle(), 1, run);
        sqlite3_bind_int64(write.handle(), 2, number);
        sqlite3_bind_blob64(write.handle(), 3, chunk.data(), chunk.size() * sizeof(Packed), SQLITE_STATIC);
        const bool ok = sqlite3_step(write.handle()) == SQLITE_DONE;
        sqlite3_reset(write.handle());
        if (!ok)
            Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
        return ok;
    };
    return writeInBatches(db, gate, stop, committed, starts.size(), markChunk);
}

qint64 RunningTally::distinct() const
{
    std::lock_guard lock(m_mutex);
    // Spilled distinct values plus the values in memory that were never spilled; re-spilled values
    // are already inside m_tableRows.
    return m_tableRows + m_newInMemory;
}

// The lock is held for the whole call. The rows in memory and every spill are merged in page
// order, the first offset rows are walked and dropped, and at most limit rows are returned.
std::vector<RunningTally::PageRow> RunningTally::page(qint64 offset, int limit, sqlite3 *reader) const
{
    std::lock_guard lock(m_mutex);
    offset = std::max<qint64>(offset, 0);
    // Negative arguments are clamped. Example: offset 20 and limit 10 give end 30, so rows 20 to
    // 29 are returned.
    const qint64 end = offset + std::max(limit, 0);
    const auto before = [](const PageRow &a, const PageRow &b) {
        return a.count != b.count ? a.count > b.count : a.row < b.row;
    };
    // The rows in memory, in page order up to the page's end.
    std::vector<PageRow> memory;
    memory.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        memory.push_back({entry.row, entry.count});
    const qint64 memoryEnd = std::min<qint64>(end, qint64(memory.size()));
    // Memory can never supply more than end rows, so only that many are put in order.
    std::partial_sort(memory.begin(), memory.begin() + memoryEnd, memory.end(), before);
    memory.resize(size_t(memoryEnd));

    // Each spill in page order; a value also in memory is counted there. The spill whose next row
    // comes first sits on top of the heap.
    struct Cursor {
        SqliteStatement statement;
        std::vector<Packed> chunk;
        size_t next = 0;
        PageRow row{};
    };
    std::vector<Cursor> cursors(static_cast<size_t>(m_runs));
    // Reads a spill's order chunks in chunk order and stops at the next row that still counts.
    // Entries flagged gone, or whose hash is in memory now, are skipped. It returns false when the
    // spill is used up or its statement could not be prepared.
    const auto advance = [this](Cursor &cursor) {
        while (cursor.statement.handle()) {
            if (cursor.next >= cursor.chunk.size()) {
                if (sqlite3_step(cursor.statement.handle()) != SQLITE_ROW)
                    return false;
                cursor.chunk.resize(size_t(sqlite3_column_bytes(cursor.statement.handle(), 0)) / sizeof(Packed));
                std::memcpy(cursor.chunk.data(), sqlite3_column_blob(cursor.statement.handle(), 0),
                            cursor.chunk.size() * sizeof(Packed));
                cursor.next = 0;
                continue;
            }
            const Packed &packed = cursor.chunk[cursor.next++];
            // Written anew by a later spill, or counted on in memory: counted there.
            if (packed.gone || find(packed.hash) >= 0)
                continue;
            cursor.row = {packed.row, packed.count};
            return true;
        }
        return false;
    };
    std::vector<Cursor *> heap;
    // The comparison is reversed because the standard heap keeps its largest element on top;
    // reversing it puts the cursor whose row comes first on top.
    const auto later = [&before](const Cursor *a, const Cursor *b) { return before(b->row, a->row); };
    for (qint32 run = 0; run < m_runs; ++run) {
        Cursor &cursor = cursors[size_t(run)];
        cursor.statement.prepare(reader, QStringLiteral("SELECT \"entries\" FROM main.%1 WHERE \"run\" = %2 ORDER BY \"chunk\"")
                                             .arg(SqlConnection::quote(orderTable()))
                                             .arg(run));
        if (advance(cursor))
            heap.push_back(&cursor);
    }
    std::make_heap(heap.begin(), heap.end(), later);
    // Takes the top cursor's row, advances that cursor, and puts it back on the heap only if it
    // still has rows.
    const auto nextSpilled = [&](PageRow &row) {
        if (heap.empty())
            return false;
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor *top = heap.back();
        row = top->row;
        if (advance(*top))
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
        return true;
    };
    std::vector<PageRow> rows;
    PageRow fromTable{};
    bool haveTable = nextSpilled(fromTable);
    size_t inMemory = 0;
    for (qint64 at = 0; at < end; ++at) {
        const bool haveMemory = inMemory < memory.size();
        if (!haveMemory && !haveTable)
            break;
        PageRow row;
        // This is a two-way merge between the sorted memory rows and the spills' merged stream; a
        // memory row wins only when it strictly comes first.
        if (haveMemory && (!haveTable || before(memory[inMemory], fromTable))) {
            row = memory[inMemory++];
        } else {
            row = fromTable;
            haveTable = nextSpilled(fromTable);
        }
        // Rows before offset are still walked, so the cost grows with the offset, not only with
        // the limit.
        if (at >= offset)
            rows.push_back(row);
    }
    return rows;
}
