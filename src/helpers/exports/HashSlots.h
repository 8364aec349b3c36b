// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

/// An open-addressing index from 64-bit hashes to positions in the caller's own array, which keeps
/// the keys: a lookup probes one flat array and compares only the candidates whose hash matches.
///
/// The graph looks up every node value and every pair of ends once per edge entry, millions of times
/// for a large network; a node-based map (std::unordered_map) spends most of that time in allocation
/// and pointer chasing, this table in one cache line per probe.
class HashSlots
{
public:
    /// The position stored for a hash for which `same(position)` holds, or -1.
    template<typename Same>
    int find(quint64 hash, Same same) const
    {
        if (m_slots.empty())
            return -1;
        const quint64 stored = nonZero(hash);
        for (size_t slot = stored & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].hash == 0)
                return -1;
            if (m_slots[slot].hash == stored && same(m_slots[slot].position))
                return m_slots[slot].position;
        }
    }

    /// Adds `position` under `hash` (not yet present), growing the table at half load.
    void insert(quint64 hash, int position)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        place(nonZero(hash), position);
        ++m_count;
    }

    /// Room for `count` entries without growing.
    void reserve(size_t count)
    {
        size_t size = m_slots.empty() ? 64 : m_slots.size();
        while (count * 2 > size)
            size *= 2;
        if (size > m_slots.size())
            rehash(size);
    }

private:
    struct Slot {
        quint64 hash = 0;
        int position = -1;
    };

    // 0 marks an empty slot.
    static quint64 nonZero(quint64 hash) { return hash == 0 ? 1 : hash; }

    void place(quint64 stored, int position)
    {
        size_t slot = stored & m_mask;
        while (m_slots[slot].hash != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = Slot{stored, position};
    }

    void grow() { rehash(m_slots.empty() ? 64 : m_slots.size() * 2); }

    void rehash(size_t size)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.hash != 0)
                place(slot.hash, slot.position);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};
