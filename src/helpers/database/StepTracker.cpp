// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/StepTracker.h"

#include <QFile>

#include <cstring>

#include "Console.h"
#include "CsvRecordCounter.h"
#include "ExcelRowReader.h"

StepTracker::StepTracker(const QStringList &fnames, qint64 maxRows_, int steps_, const QString &ftype_, QObject *parent)
    : QObject(parent)
    , maxRows(maxRows_)
    , steps(steps_)
    , ftype(ftype_)
{
    // A maxRows of 0 means the total is counted from the files, each by the counter that fits
    // ftype.
    if (maxRows == 0 && !fnames.isEmpty()) {
        for (const QString &file : fnames)
            maxRows += getFileLength(file);
    }
    // Each step covers maxRows / steps rows: 1000 rows over 20 steps gives 50. With no steps the
    // size is 0.
    stepSize = steps > 0 ? static_cast<double>(maxRows) / steps : 0.0;
}

qint64 StepTracker::getFileLength(const QString &file) const
{
    if (ftype == QLatin1String("bson"))
        return countBsonDocuments(file);
    if (ftype == QLatin1String("excel"))
        return ExcelRowReader::progressRows(file);
    if (ftype == QLatin1String("csv") || ftype == QLatin1String("tsv")) {
        const bool csv = ftype == QLatin1String("csv");
        // The counter calls this for each record it skips. Only a CSV count prints it, as one of
        // two labels chosen by the reason.
        const auto report = [csv](CsvReader::SkipReason reason) {
            if (csv)
                Console::line(reason == CsvReader::SkipReason::InvalidUtf8 ? QStringLiteral("UnicodeDecodeError")
                                                                          : QStringLiteral("csv.Error"));
        };
        const CsvRecordCounter::Result counted = CsvRecordCounter::count(file, csv ? ',' : '\t', report);
        // The header is a record of a CSV count; a TSV count leaves it out.
        return csv ? counted.records : qMax<qint64>(0, counted.records - 1);
    }
    return countLines(file);
}

qint64 StepTracker::countLines(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    constexpr qint64 chunkSize = qint64(1) << 20;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qint64 lines = 0;
    bool previousWasCR = false;
    char last = '\n';
    for (;;) {
        const qint64 got = in.read(buffer.data(), chunkSize);
        if (got <= 0)
            break;
        const char *data = buffer.constData();
        const char *end = data + got;
        // A CR LF pair split across chunks is one line end, counted at its LF.
        if (previousWasCR && data[0] == '\n')
            --lines;
        for (const char *p = data; (p = static_cast<const char *>(std::memchr(p, '\n', end - p))); ++p)
            ++lines;
        for (const char *p = data; (p = static_cast<const char *>(std::memchr(p, '\r', end - p))); ++p) {
            if (p + 1 == end || p[1] != '\n')
                ++lines; // a lone CR ends a line; the LF of CR LF was counted above
        }
        // Both are taken from the chunk's last byte: one for the CR LF check at the next chunk,
        // the other for the end-of-file check.
        previousWasCR = end[-1] == '\r';
        last = end[-1];
    }
    // A last line without a line end still counts, so "a\nb" gives 2. An empty file leaves last at
    // '\n' and gives 0.
    if (last != '\n' && last != '\r')
        ++lines;
    return lines;
}

qint64 StepTracker::countBsonDocuments(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = in.size();
    qint64 position = 0;
    qint64 documents = 0;
    // Each BSON document starts with its whole length as a little-endian 32-bit integer, and the
    // smallest document takes 5 bytes.
    while (position + 5 <= size) {
        if (!in.seek(position))
            break;
        unsigned char prefix[4];
        if (in.read(reinterpret_cast<char *>(prefix), 4) != 4)
            break;
        const qint64 length = qint64(prefix[0]) | qint64(prefix[1]) << 8 | qint64(prefix[2]) << 16 | qint64(prefix[3]) << 24;
        // A length below 5 or one that runs past the file's end stops the count, so nothing after
        // that point is counted.
        if (length < 5 || position + length > size)
            break;
        ++documents;
        position += length;
    }
    return documents;
}
