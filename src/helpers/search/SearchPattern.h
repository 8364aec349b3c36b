// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>
#include <string_view>

struct pcre2_real_code_8;

/// One compiled search pattern. Patterns are compiled for UTF-8 and searched directly in the
/// database's own UTF-8 text, so a value is never copied to UTF-16 to be tested. The classes
/// (\w, \d, \b, [[:alpha:]]) and case folding follow Unicode, not ASCII alone.
///
/// The compiled code is immutable and shared between copies; searching is safe from any thread.
class SearchPattern
{
public:
    /// The empty pattern, found in every text.
    SearchPattern() = default;

    /// Compiles `pattern`; on failure the result is not valid and `errorString` (if given) says why.
    static SearchPattern compile(const QString &pattern, bool caseInsensitive, QString *errorString = nullptr);

    /// True for a compiled pattern and for the empty pattern.
    bool isValid() const { return m_code || m_pattern.isEmpty(); }
    /// The pattern text as compiled.
    QString pattern() const { return m_pattern; }
    /// Whether the search ignores case.
    bool isCaseInsensitive() const { return m_caseInsensitive; }

    /// True when the pattern matches somewhere in `utf8`; broken UTF-8 is skipped, never an error.
    bool foundIn(std::string_view utf8) const;
    /// True when the pattern matches somewhere in `text`.
    bool foundIn(const QString &text) const;

private:
    QString m_pattern;
    bool m_caseInsensitive = false;
    std::shared_ptr<pcre2_real_code_8> m_code;
};
