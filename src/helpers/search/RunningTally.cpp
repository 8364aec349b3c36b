// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/RunningTally.h"

#include <sqlite3.h>

#include "CellValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// FNV-1a over the bytes, then a final mix so that similar texts spread over all 64 bits.
std::uint64_t hashBytes(std::uint64_t seed, const void *data, size_t size)
{
    std::uint64_t h = 1469598103934665603ULL ^ seed;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 1099511628211ULL;
    }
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
    case SQLITE_NULL: return hashBytes('n', nullptr, 0);
    case SQLITE_INTEGER: return hashInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return hashReal(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return hashBytes('b', sqlite3_column_blob(statement, column), size_t(sqlite3_column_bytes(statement, column)));
    default:
        return hashBytes('t', sqlite3_column_text(statement, column), size_t(sqlite3_column_bytes(statement, column)));
    }
}

void RunningTally::clear()
{
    std::vector<std::uint64_t>().swap(m_hashes);
    std::vector<quint32>().swap(m_slots);
    m_used = 0;
    std::lock_guard lock(m_mutex);
    std::vector<PageRow>().swap(m_counts);
}

void RunningTally::grow()
{
    std::vector<std::uint64_t> hashes = std::move(m_hashes);
    std::vector<quint32> slots = std::move(m_slots);
    const size_t size = std::max<size_t>(1024, slots.size() * 2);
    m_hashes.assign(size, 0);
    m_slots.assign(size, 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == 0)
            continue;
        size_t at = hashes[i] & (size - 1);
        while (m_slots[at] != 0)
            at = (at + 1) & (size - 1);
        m_hashes[at] = hashes[i];
        m_slots[at] = slots[i];
    }
}

quint32 RunningTally::slotOf(std::uint64_t hash, quint32 next)
{
    // At most half full: probes stay short.
    if ((m_used + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (; m_slots[at] != 0; at = (at + 1) & mask) {
        if (m_hashes[at] == hash)
            return m_slots[at] - 1;
    }
    m_hashes[at] = hash;
    m_slots[at] = next + 1;
    ++m_used;
    return next;
}

void RunningTally::add(const std::vector<Kept> &batch)
{
    // Each kept value is the index's new entry or the entry it had: looked up before the lock.
    std::vector<quint32> slots;
    slots.reserve(batch.size());
    quint32 next = quint32(m_used);
    for (const Kept &kept : batch) {
        const quint32 slot = slotOf(kept.hash, next);
        if (slot == next)
            ++next;
        slots.push_back(slot);
    }
    std::lock_guard lock(m_mutex);
    // Grown by doubling: reserving exactly what each batch needs would move the counts every batch.
    if (next > m_counts.capacity())
        m_counts.reserve(std::max<size_t>(next, m_counts.capacity() * 2));
    for (size_t i = 0; i < batch.size(); ++i) {
        if (slots[i] == m_counts.size())
            m_counts.push_back({batch[i].row, 0});
        ++m_counts[slots[i]].count;
    }
}

qint64 RunningTally::distinct() const
{
    std::lock_guard lock(m_mutex);
    return qint64(m_counts.size());
}

std::vector<RunningTally::PageRow> RunningTally::page(qint64 offset, int limit) const
{
    std::vector<PageRow> rows;
    {
        std::lock_guard lock(m_mutex);
        rows = m_counts;
    }
    offset = std::clamp<qint64>(offset, 0, qint64(rows.size()));
    const qint64 end = std::min<qint64>(qint64(rows.size()), offset + std::max(limit, 0));
    const auto before = [](const PageRow &a, const PageRow &b) {
        return a.count != b.count ? a.count > b.count : a.row < b.row;
    };
    // Only the rows up to the page's end need their order.
    std::partial_sort(rows.begin(), rows.begin() + end, rows.end(), before);
    return {rows.begin() + offset, rows.begin() + end};
}
