// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchMatcher.h"

#include "search/RegexSearches.h"

#include <string>

// m_judgesWholeList depends on the logic alone, so it is true for "NOT" even when the type makes
// the mode Regex or Fail.
SearchMatcher::SearchMatcher(const QList<SearchPattern> &patterns, const QString &type, const QString &logic,
                             AccentFolding folding)
    : m_mode(modeFor(type, logic))
    , m_judgesWholeList(logic == QLatin1String("NOT"))
    , m_patterns(patterns.cbegin(), patterns.cend())
    , m_folding(folding)
{
}

// An empty type means every value passes. The regex type ignores the logic. The list type maps OR,
// AND and NOT; any other type or logic gives Fail, which passes nothing.
SearchMatcher::Mode SearchMatcher::modeFor(const QString &type, const QString &logic)
{
    if (type.isEmpty())
        return Mode::All;
    if (type == RegexSearches::RegexType)
        return Mode::Regex;
    if (type != RegexSearches::ListType)
        return Mode::Fail;
    if (logic == QLatin1String("OR"))
        return Mode::Any;
    if (logic == QLatin1String("AND"))
        return Mode::Every;
    if (logic == QLatin1String("NOT"))
        return Mode::None;
    return Mode::Fail;
}

bool SearchMatcher::anyFound(std::string_view utf8) const
{
    for (const SearchPattern &pattern : m_patterns) {
        if (pattern.foundIn(utf8))
            return true;
    }
    return false;
}

bool SearchMatcher::passes(std::string_view utf8) const
{
    // Folding is skipped for All and Fail because their answer does not depend on the text.
    if (m_folding.isOn() && m_mode != Mode::All && m_mode != Mode::Fail) {
        // One buffer per thread: a search folds its values without allocating per value.
        thread_local std::string scratch;
        return passesFolded(m_folding.fold(utf8, scratch));
    }
    return passesFolded(utf8);
}

bool SearchMatcher::passesFolded(std::string_view utf8) const
{
    switch (m_mode) {
    case Mode::All:
        return true;
    case Mode::Regex:
        // Only the first pattern counts in regex mode; with no patterns, nothing passes.
        return !m_patterns.empty() && m_patterns.front().foundIn(utf8);
    case Mode::Any:
        return anyFound(utf8);
    // With no patterns the loop never runs, so Every passes each value, and None does the same
    // through anyFound returning false.
    case Mode::Every:
        for (const SearchPattern &pattern : m_patterns) {
            if (!pattern.foundIn(utf8))
                return false;
        }
        return true;
    case Mode::None:
        return !anyFound(utf8);
    case Mode::Fail:
        return false;
    }
    return false;
}
