// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "search/AccentFolding.h"
#include "search/SearchPattern.h"

/// Turns what the user typed into a text or include filter's search field, with the widget's three
/// options, into the patterns that the filter factory tests every value against. The one place where
/// the search syntax is defined: a comma-separated list of literal terms with "*" as a run of letters,
/// or one regular expression.
///
/// It shows nothing itself: when the text cannot be compiled it returns false and the widget shows
/// `invalidExpressionText()` in a "Warning" box of its own.
class RegexSearches
{
public:
    /// Pattern type of a search of literal terms.
    static const QString ListType;
    /// Pattern type of a search by one regular expression.
    static const QString RegexType;

    /// Stores the options and the search text; builds nothing. With `ignoreAccents` the terms (and the
    /// values, through accentFolding()) are compared without their accents, and without case
    /// differences as full case folding gives them where case is ignored.
    void setSearchParameters(bool searchWord, bool searchCase, bool searchRegex, const QString &searchString,
                             bool ignoreAccents = false);
    /// Builds the patterns and their type; false when the text is not a valid expression.
    bool createRegexSearchStrings();

    /// The built patterns: one per term, the one expression, or the one empty pattern of the empty search.
    const QList<SearchPattern> &regexSearchPatterns() const { return m_regexSearchPatterns; }
    /// "list", "regex", or a null text for the empty search, which keeps every value.
    const QString &regexSearchType() const { return m_regexSearchType; }
    /// How the search folds the values it tests: as it folded the terms (an expression only loses its
    /// accents: its own syntax says how case counts).
    AccentFolding accentFolding() const;
    /// Why the last build failed, in the engine's words (empty after a success).
    const QString &errorString() const { return m_errorString; }
    /// The warning the widget shows when a build fails.
    static QString invalidExpressionText();
    /// One literal term of the list syntax as pattern text: "*" becomes a lazy run of letters and,
    /// with `wholeWord`, the term may be neither preceded nor followed by a letter.
    static QString termPattern(const QString &term, bool wholeWord);

private:
    bool buildRegex();
    bool buildList();

    bool m_searchWord = false;
    bool m_searchCase = false;
    bool m_searchRegex = false;
    bool m_ignoreAccents = false;
    QString m_searchString;
    QList<SearchPattern> m_regexSearchPatterns;
    QString m_regexSearchType;
    QString m_errorString;
};
