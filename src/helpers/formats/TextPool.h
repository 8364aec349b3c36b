// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Many texts kept end to end in one buffer and found by number: a shared-string table of a
/// million entries costs its characters and one offset each, not a string object apiece.
class TextPool
{
public:
    /// The buffer to append the next text to; close() ends that text.
    std::string &buffer() { return m_data; }
    /// Ends the text appended since the last close() (or add()); returns its number.
    size_t close()
    {
        m_ends.push_back(m_data.size());
        return m_ends.size() - 1;
    }
    size_t add(std::string_view text)
    {
        m_data.append(text);
        return close();
    }
    /// Text number i; valid until the pool grows.
    std::string_view at(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_data).substr(begin, m_ends[i] - begin);
    }
    size_t size() const { return m_ends.size(); }
    /// Makes room for texts of this many bytes in all, so the buffer is not copied as it grows.
    void reserve(size_t bytes) { m_data.reserve(bytes); }
    /// Makes room for this many texts.
    void reserveCount(size_t count) { m_ends.reserve(count); }
    void clear()
    {
        m_data.clear();
        m_ends.clear();
    }
    /// Appends every text of another pool, after this one's.
    void append(const TextPool &other)
    {
        const size_t base = m_data.size();
        m_data.append(other.m_data, 0, other.m_ends.empty() ? 0 : other.m_ends.back());
        for (const size_t end : other.m_ends)
            m_ends.push_back(base + end);
    }
    /// The bytes of all texts closed so far.
    size_t bytes() const { return m_ends.empty() ? 0 : m_ends.back(); }
    /// Drops the text appended since the last close().
    void discardOpen() { m_data.resize(m_ends.empty() ? 0 : m_ends.back()); }

private:
    std::string m_data;
    std::vector<size_t> m_ends;
};
