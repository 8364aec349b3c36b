// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <string_view>
#include <vector>

#include "search/AccentFolding.h"
#include "search/SearchPattern.h"

/// The value test of a text search: the patterns and their type from RegexSearches combined by the
/// search logic ("OR", "AND" or "NOT"). Only whether a pattern is found counts, never what it matched.
class SearchMatcher
{
public:
    /// The test of the empty search: every value passes.
    SearchMatcher() = default;
    /// The test of `patterns` of type `type` ("list", "regex", or null for the empty search) under `logic`;
    /// values are folded by `folding` before the patterns see them.
    SearchMatcher(const QList<SearchPattern> &patterns, const QString &type, const QString &logic,
                  AccentFolding folding = AccentFolding());

    /// Whether a value, given by its text form in UTF-8, passes.
    bool passes(std::string_view utf8) const;
    /// True for the logic NOT, the one that judges a list cell as a whole: one failing item drops the row.
    bool judgesWholeList() const { return m_judgesWholeList; }

private:
    enum class Mode { All, Regex, Any, Every, None, Fail };

    static Mode modeFor(const QString &type, const QString &logic);
    bool anyFound(std::string_view utf8) const;
    bool passesFolded(std::string_view utf8) const;

    Mode m_mode = Mode::All;
    bool m_judgesWholeList = false;
    std::vector<SearchPattern> m_patterns;
    AccentFolding m_folding;
};
