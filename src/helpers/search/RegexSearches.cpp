// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/RegexSearches.h"

const QString RegexSearches::ListType = QStringLiteral("list");
const QString RegexSearches::RegexType = QStringLiteral("regex");

namespace {

// Only letters count as word characters: digits, "_" and punctuation end a word like a blank does.
const QString NotAfterLetter = QStringLiteral("(?<!\\p{L})");
const QString NotBeforeLetter = QStringLiteral("(?!\\p{L})");
const QString LetterWildcard = QStringLiteral("\\p{L}*?");

// Only these characters are left unescaped by termPattern, because a backslash before an ASCII
// letter, digit or "_" would form an escape such as \d or a back-reference instead of a literal.
bool isAsciiWordCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

} // namespace

void RegexSearches::setSearchParameters(bool searchWord, bool searchCase, bool searchRegex,
                                        const QString &searchString, bool ignoreAccents)
{
    m_ignoreAccents = ignoreAccents;
    m_searchWord = searchWord;
    m_searchCase = searchCase;
    m_searchRegex = searchRegex;
    m_searchString = searchString;
}

// With accents kept this is a default-constructed folding. A regular expression or a
// case-sensitive search folds only the marks, so its case stays as typed. Only a case-insensitive
// list search also folds case.
AccentFolding RegexSearches::accentFolding() const
{
    if (!m_ignoreAccents)
        return AccentFolding();
    if (m_searchRegex || m_searchCase)
        return AccentFolding(AccentFolding::Mode::Marks);
    return AccentFolding(AccentFolding::Mode::MarksAndCase);
}

bool RegexSearches::createRegexSearchStrings()
{
    m_regexSearchPatterns.clear();
    m_regexSearchType.clear();
    m_errorString.clear();
    // The empty search gets one default pattern and leaves the type null, the form the header
    // gives for keeping every value.
    if (m_searchString.isEmpty()) {
        m_regexSearchPatterns.append(SearchPattern());
        return true;
    }
    return m_searchRegex ? buildRegex() : buildList();
}

bool RegexSearches::buildRegex()
{
    // Compiled exactly as typed: case folding only through the expression's own inline syntax.
    m_regexSearchType = RegexType;
    // The expression is folded the same way as the values will be, so an accent ignored in the
    // values is also gone from the expression. On a compile failure the engine's message is left
    // in m_errorString.
    SearchPattern pattern = SearchPattern::compile(accentFolding().fold(m_searchString), false, &m_errorString);
    if (!pattern.isValid())
        return false;
    m_regexSearchPatterns.append(pattern);
    return true;
}

bool RegexSearches::buildList()
{
    m_regexSearchType = ListType;
    const AccentFolding folding = accentFolding();
    // For example, " a*, ,b " splits into " a*", " " and "b ", which gives the terms "a*" and "b".
    // A text made only of commas and blanks builds no pattern at all, yet returns true with the
    // list type.
    const QStringList pieces = m_searchString.split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        const QString term = folding.fold(piece.trimmed());
        if (term.isEmpty())
            continue;
        SearchPattern pattern = SearchPattern::compile(termPattern(term, m_searchWord), !m_searchCase, &m_errorString);
        // The first term that fails to compile ends the build with false.
        if (!pattern.isValid())
            return false;
        m_regexSearchPatterns.append(pattern);
    }
    return true;
}

QString RegexSearches::invalidExpressionText()
{
    return QStringLiteral("The search expression is not valid");
}

// For example, "a.b*" with wholeWord becomes (?<!\p{L})a\.b\p{L}*?(?!\p{L}): the dot is escaped,
// "*" becomes a lazy run of letters, and the term is fenced by the letter look-arounds.
QString RegexSearches::termPattern(const QString &term, bool wholeWord)
{
    QString pattern;
    pattern.reserve(term.size() * 2 + 32);
    if (wholeWord)
        pattern += NotAfterLetter;
    for (const QChar c : term) {
        if (c == QLatin1Char('*'))
            pattern += LetterWildcard;
        else if (c.unicode() == 0)
            pattern += QLatin1String("\\x{0}");
        else if (c.unicode() < 0x80 && !isAsciiWordCharacter(c))
            pattern += QLatin1Char('\\') + c; // every ASCII sign is literal after a backslash
        else
            pattern += c; // letters, digits and all of non-ASCII are literal as they are
    }
    if (wholeWord)
        pattern += NotBeforeLetter;
    return pattern;
}
