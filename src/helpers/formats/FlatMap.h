// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JsonScalar.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/// An insertion-ordered map from flattened key to scalar. Setting a key that is already present
/// replaces its value and keeps its first position, so "the later one wins" without reordering.
class FlatMap
{
public:
    using Entry = std::pair<std::string, JsonScalar>;

    /// Sets the value of a key, appending the key when it is new.
    void set(std::string key, JsonScalar value);
    /// The value under a key, or nullptr.
    const JsonScalar *find(std::string_view key) const;
    /// The entries in insertion order.
    const std::vector<Entry> &entries() const { return m_entries; }
    /// The number of keys.
    size_t size() const { return m_entries.size(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};
