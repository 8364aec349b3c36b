// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Names (of filters, of edge kinds) numbered in first-seen order. The last name asked is kept
/// beside its number: the edge entries of one filter come one after another, so most look-ups
/// compare one text.
class FirstSeenNames
{
public:
    /// The number of `name`, given a new one when it is first seen.
    int indexOf(std::string_view name)
    {
        if (m_lastIndex >= 0 && name == m_last)
            return m_lastIndex;
        m_last.assign(name);
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name)
                return m_lastIndex = int(i);
        }
        m_names.emplace_back(name);
        return m_lastIndex = int(m_names.size()) - 1;
    }
    const std::vector<std::string> &names() const { return m_names; }

private:
    std::vector<std::string> m_names;
    std::string m_last;
    int m_lastIndex = -1;
};
