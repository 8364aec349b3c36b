// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxFormulaTranslator.h"

#include "CellReference.h"

namespace {

// Characters that can continue a name, number or reference token; '$' is among them so "$A$1"
// stays one token, and '.' keeps "1.5" or a dotted name whole.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\' || c == u'?';
}

// True for one to three ASCII letters, optionally after a single '$': "$AB" passes, "ABCD" and
// "A1" do not; whether the column exists on the sheet is checked later in moved().
bool isColumnToken(QStringView t)
{
    const QStringView letters = t.startsWith(u'$') ? t.mid(1) : t;
    if (letters.isEmpty() || letters.size() > 3)
        return false;
    for (const QChar c : letters) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

// True for one to seven digits, optionally after a single '$'; QChar::isDigit also accepts
// non-ASCII digits, which the 0x7F test turns away.
bool isRowToken(QStringView t)
{
    const QStringView digits = t.startsWith(u'$') ? t.mid(1) : t;
    if (digits.isEmpty() || digits.size() > 7)
        return false;
    for (const QChar c : digits) {
        if (!c.isDigit() || c.unicode() > 0x7F)
            return false;
    }
    return true;
}

/// End of a span that opens with open at i and closes with close, a doubled close staying inside.
qsizetype quotedEnd(QStringView f, qsizetype i, QChar close)
{
    // A doubled close counts as text, so in 'It''s' the scan jumps over "''" and ends after the
    // last quote; an unclosed span runs to the end, and translate() then copies the rest
    // unchanged.
    qsizetype j = i + 1;
    while (j < f.size()) {
        if (f[j] == close) {
            if (j + 1 < f.size() && f[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return f.size();
}

// Counts nesting, so "T[[#This Row],[A]]" ends after its last ']' and not its first; unbalanced
// brackets run to the end of the formula.
qsizetype bracketEnd(QStringView f, qsizetype i)
{
    int depth = 0;
    for (qsizetype j = i; j < f.size(); ++j) {
        if (f[j] == u'[')
            ++depth;
        else if (f[j] == u']' && --depth == 0)
            return j + 1;
    }
    return f.size();
}

qsizetype tokenEnd(QStringView f, qsizetype i)
{
    while (i < f.size() && isNameChar(f[i]))
        ++i;
    return i;
}

} // namespace

QString XlsxFormulaTranslator::moved(QStringView token, Part part, int rows, int columns)
{
    const QString ref = token.toString();
    // A cell token's column '$' can only sit at index 0, so the first '$' from index 1 on marks a
    // fixed row: in "A$1" it is found at 1, in "$A1" none is found.
    const qsizetype dollarAfterLetters = part == Part::Cell ? ref.indexOf(u'$', 1) : -1;
    const bool columnFixed = part != Part::Row && ref.startsWith(u'$');
    const bool rowFixed = part == Part::Row ? ref.startsWith(u'$') : dollarAfterLetters > 0;
    int column = 0, row = 0;
    // A token CellReference::parse rejects comes back as it was.
    if (!CellReference::parse(token, column, row))
        return ref;
    if (part != Part::Row && !columnFixed)
        column += columns;
    if (part != Part::Column && !rowFixed)
        row += rows;
    // A relative part moved off the sheet turns the whole token into #REF!; for example "A1" moved
    // by -1 rows gives row 0.
    if ((part != Part::Row && (column < 1 || column > CellReference::maxColumn))
        || (part != Part::Column && (row < 1 || row > CellReference::maxRow)))
        return QStringLiteral("#REF!");
    QString out;
    if (part != Part::Row)
        out += (columnFixed ? QStringLiteral("$") : QString()) + CellReference::columnName(column);
    if (part != Part::Column)
        out += (rowFixed ? QStringLiteral("$") : QString()) + QString::number(row);
    return out;
}

// Walks the formula once, copying each span to out: quoted text and quoted sheet names, bracketed
// parts and plain characters unchanged, references moved.
QString XlsxFormulaTranslator::translate(const QString &formula, int rows, int columns)
{
    const QStringView f(formula);
    QString out;
    out.reserve(formula.size() + 8);
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        qsizetype end = i + 1;
        if (c == u'"' || c == u'\'') {
            end = quotedEnd(f, i, c);
        } else if (c == u'[') {
            end = bracketEnd(f, i);
        } else if (isNameChar(c)) {
            end = tokenEnd(f, i);
            const QStringView token = f.mid(i, end - i);
            const QChar next = end < f.size() ? f[end] : QChar();
            // A token before '(' is a function name and one before '!' a sheet name, both kept; in
            // "Sheet1!A1" the '!' is then copied on its own and "A1" is moved as the next token.
            if (next == u'(' || next == u'!') {
                out += token;
                i = end;
                continue;
            }
            int column = 0, row = 0;
            // A bare column or row token moves only as half of a range of the same kind ("A:C",
            // "1:3"); alone, as in the number "12", it falls through and is copied unchanged.
            if (isColumnToken(token) || isRowToken(token)) {
                // A whole-column or whole-row range: both ends are of the same kind.
                const bool byColumn = isColumnToken(token);
                const qsizetype secondEnd = next == u':' ? tokenEnd(f, end + 1) : end;
                const QStringView second = f.mid(end + 1, secondEnd - end - 1);
                if (next == u':' && (byColumn ? isColumnToken(second) : isRowToken(second))) {
                    const Part part = byColumn ? Part::Column : Part::Row;
                    out += moved(token, part, rows, columns) + u':' + moved(second, part, rows, columns);
                    i = secondEnd;
                    continue;
                }
            } else if (token.front().isLetter() || token.front() == u'$') {
                // A cell reference must also end in a digit, so a token that parses but ends
                // otherwise is copied as it stands.
                if (CellReference::parse(token, column, row) && token.back().isDigit()
                    && (token.front() == u'$' || token.front().isLetter())) {
                    out += moved(token, Part::Cell, rows, columns);
                    i = end;
                    continue;
                }
            }
        }
        out += f.mid(i, end - i);
        i = end;
    }
    return out;
}
