// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellReference.h"

#include <algorithm>

// Bijective base 26: subtracting one before each step makes 26 give "Z" and 27 give "AA" (digit 0
// is "A", then (27 - 1) / 26 = 1 gives another "A"). A column of 0 or less gives empty text.
QString CellReference::columnName(int column)
{
    QString name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

namespace {

// The reference parse for both kinds of text: unitAt(i) gives the i-th character as a code unit.
template<typename UnitAt>
bool parseReference(qsizetype n, UnitAt unitAt, int &column, int &row)
{
    // An optional "$" may come before the letters and before the digits, as in "$A$1", "A1", "A"
    // or "1". At most 4 letters and 8 digits are read, and any character left over fails the
    // parse.
    qsizetype i = 0;
    if (i < n && unitAt(i) == u'$')
        ++i;
    qint64 col = 0;
    const qsizetype lettersStart = i;
    for (; i < n && i - lettersStart < 4; ++i) {
        const char16_t c = unitAt(i);
        // Letters are read case-insensitively: "ab" is 1 * 26 + 2 = 28.
        if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c - u'A' + 1);
        else if (c >= u'a' && c <= u'z')
            col = col * 26 + (c - u'a' + 1);
        else
            break;
    }
    const bool hasLetters = i > lettersStart;
    if (i < n && unitAt(i) == u'$')
        ++i;
    qint64 r = 0;
    const qsizetype digitsStart = i;
    for (; i < n && i - digitsStart < 8; ++i) {
        const char16_t c = unitAt(i);
        if (c < u'0' || c > u'9')
            break;
        r = r * 10 + (c - u'0');
    }
    const bool hasDigits = i > digitsStart;
    // Row 0 is refused, and both parts are checked against the sheet limits before being stored.
    if (i != n || (!hasLetters && !hasDigits) || col > CellReference::maxColumn || r > CellReference::maxRow
        || (hasDigits && r == 0))
        return false;
    // Only the parts present are written, so "B" sets the column and leaves the caller's row
    // unchanged.
    if (hasLetters)
        column = int(col);
    if (hasDigits)
        row = int(r);
    return true;
}

} // namespace

bool CellReference::parse(QStringView text, int &column, int &row)
{
    return parseReference(text.size(), [text](qsizetype i) { return text[i].unicode(); }, column, row);
}

bool CellReference::parse(std::string_view text, int &column, int &row)
{
    // Each byte is widened as unsigned, so bytes above 0x7F never read as letters or digits.
    return parseReference(qsizetype(text.size()), [text](qsizetype i) { return char16_t(static_cast<unsigned char>(text[size_t(i)])); },
                          column, row);
}

bool CellReference::parseRange(QStringView text, int &firstColumn, int &firstRow, int &lastColumn, int &lastRow)
{
    const qsizetype colon = text.indexOf(u':');
    const QStringView first = colon < 0 ? text : text.left(colon);
    // Without a colon, both ends are the same text, so "C3" is the range C3:C3.
    const QStringView last = colon < 0 ? text : text.mid(colon + 1);
    // Missing parts default to 1: "B:D" gives columns 2 to 4 and rows 1 to 1.
    int c1 = 1, r1 = 1, c2 = 1, r2 = 1;
    if (!parse(first, c1, r1) || !parse(last, c2, r2))
        return false;
    // The ends are ordered, so "C5:A1" gives columns 1 to 3 and rows 1 to 5.
    firstColumn = std::min(c1, c2);
    lastColumn = std::max(c1, c2);
    firstRow = std::min(r1, r2);
    lastRow = std::max(r1, r2);
    return true;
}
