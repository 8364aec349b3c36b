// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlatMap.h"

void FlatMap::set(std::string key, JsonScalar value)
{
    // A replaced value keeps its entry's slot, so entries() stays ordered by first setting.
    const auto it = m_index.find(key);
    if (it != m_index.end()) {
        m_entries[it->second].second = std::move(value);
        return;
    }
    // The index gets the position before the append, which is the new entry's index; the key is
    // copied here before it is moved into the entry.
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(std::move(key), std::move(value));
}

const JsonScalar *FlatMap::find(std::string_view key) const
{
    // Builds a temporary std::string because the map looks up by std::string.
    const auto it = m_index.find(std::string(key));
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}
