// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIO.h"

#include <QStringView>

#include <algorithm>

namespace FileIO {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Length of the run starting at i that is all digits (digits == true) or all non-digits.
qsizetype runEnd(QStringView s, qsizetype i, bool digits)
{
    while (i < s.size() && isAsciiDigit(s[i]) == digits)
        ++i;
    return i;
}

// Digit runs of any length compare by value: drop leading zeros, then longer is larger.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int compareTexts(QStringView a, QStringView b)
{
    const QString la = a.toString().toLower();
    const QString lb = b.toString().toLower();
    return la < lb ? -1 : (lb < la ? 1 : 0);
}

} // namespace

int natural_compare(const QString &aText, const QString &bText)
{
    const QStringView a(aText);
    const QStringView b(bText);
    qsizetype i = 0;
    qsizetype j = 0;
    bool digits = false; // pieces alternate, beginning with text (possibly empty)
    for (;;) {
        const qsizetype ie = runEnd(a, i, digits);
        const qsizetype je = runEnd(b, j, digits);
        const int c = digits ? compareNumbers(a.mid(i, ie - i), b.mid(j, je - j))
                             : compareTexts(a.mid(i, ie - i), b.mid(j, je - j));
        if (c != 0)
            return c;
        i = ie;
        j = je;
        const bool aDone = i >= a.size();
        const bool bDone = j >= b.size();
        if (aDone || bDone) {
            // The shorter sequence of pieces comes first.
            if (aDone && bDone)
                return 0;
            return aDone ? -1 : 1;
        }
        digits = !digits;
    }
}

QStringList natural_sort(const QStringList &texts)
{
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return natural_compare(a, b) < 0; });
    return sorted;
}

std::unique_ptr<ReadFileHandle> getReadFileHandle(const QString &path, const char *encoding)
{
    auto handle = std::make_unique<ReadFileHandle>();
    handle->file.setFileName(path);
    if (!handle->file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    handle->stream.setDevice(&handle->file);
    handle->stream.setCodec(encoding);
    handle->stream.setAutoDetectUnicode(false);
    // A leading byte-order mark is not content.
    if (handle->file.peek(3) == QByteArray("\xEF\xBB\xBF"))
        handle->stream.seek(3);
    return handle;
}

} // namespace FileIO
