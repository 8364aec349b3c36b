// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeaderNames.h"

#include "CsvReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QSet>

#include <memory>

namespace {

// White space as the common regular-expression engines' Unicode \s sees it: QChar's separators and
// controls plus the four information separators.
bool isWhiteSpace(QChar c)
{
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

// Each maximal run of white space becomes a single "_", including runs at the ends: " a  b " gives
// "_a_b_". An empty text stays empty.
QString collapseWhiteSpace(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    bool inRun = false;
    for (const QChar c : raw) {
        if (isWhiteSpace(c)) {
            if (!inRun)
                out += QLatin1Char('_');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

} // namespace

QString HeaderNames::cleanCsvName(const QString &raw)
{
    // The dots are replaced after the collapse, so "a. b" becomes "a._b" and then "a__b".
    return collapseWhiteSpace(raw).replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString HeaderNames::cleanExcelName(const QString &raw)
{
    return collapseWhiteSpace(raw);
}

QStringList HeaderNames::numberDuplicates(const QStringList &names)
{
    QStringList out;
    QSet<QString> taken;
    for (const QString &name : names) {
        QString current = name;
        int counter = 0;
        // A candidate that is also taken gets a further suffix appended. For example,
        // "a_1","a","a" gives "a_1","a","a_1_2", since the third "a" first tries "a", then the
        // taken "a_1".
        while (taken.contains(current))
            current += QLatin1Char('_') + QString::number(++counter);
        taken.insert(current);
        out << current;
    }
    return out;
}

QStringList HeaderNames::fileNames(const QStringList &raw, Kind kind)
{
    QStringList names;
    names.reserve(raw.size());
    // Numbering runs after cleaning, so headers that differ only in white space collide: "a b" and
    // "a  b" give "a_b" and "a_b_1".
    for (const QString &text : raw)
        names << (kind == Kind::Csv ? cleanCsvName(text) : cleanExcelName(text));
    return numberDuplicates(names);
}

void HeaderNames::mergeInto(QStringList &all, const QStringList &fileNames)
{
    for (const QString &name : fileNames) {
        // A name already present keeps its first position; only new names go to the end.
        if (!all.contains(name))
            all << name;
    }
}

HeaderNames::Result HeaderNames::csvHeaders(const QStringList &paths)
{
    return discover(paths, Kind::Csv);
}

HeaderNames::Result HeaderNames::excelHeaders(const QStringList &paths)
{
    return discover(paths, Kind::Excel);
}

HeaderNames::Result HeaderNames::discover(const QStringList &paths, Kind kind)
{
    Result result;
    for (const QString &path : paths) {
        QStringList raw;
        QString error;
        if (!readFileHeader(path, kind, raw, error)) {
            // ok is still true only before the first failure, so failedPath and errorString
            // describe that one; later failures are only appended to failures.
            if (result.ok) {
                result.failedPath = path;
                result.errorString = error;
            }
            result.ok = false;
            result.failures.append({path, error});
            continue;
        }
        // The header read succeeded but found no header row.
        if (raw.isEmpty()) {
            result.emptyFiles << path;
            continue;
        }
        // The union holds cleaned, numbered names, so a repeated column in one file can share its
        // numbered name with another file's column.
        mergeInto(result.names, fileNames(raw, kind));
    }
    return result;
}

bool HeaderNames::readFileHeader(const QString &path, Kind kind, QStringList &raw, QString &error)
{
    std::unique_ptr<RowReader> reader;
    // CSV takes the delimiter of the path's dialect; workbooks use the same case-sensitive ".xlsx"
    // test as ExcelRowReader::forFile.
    if (kind == Kind::Csv)
        reader = std::make_unique<CsvReader>(CsvDialect::forPath(path).delimiter);
    else if (path.endsWith(QLatin1String(".xlsx")))
        reader = std::make_unique<XlsxReader>();
    else
        reader = std::make_unique<XlsReader>();
    // A failure to open and a failure to read the header both report the reader's own errorString.
    if (reader->open(path) && reader->readHeader(raw))
        return true;
    error = reader->errorString();
    return false;
}
