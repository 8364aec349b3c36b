// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadReport.h"

#include <QFileInfo>

#include <numeric>

namespace {

QString kindText(LoadReport::Kind kind, qint64 count)
{
    switch (kind) {
    case LoadReport::Kind::Unreadable:
        return QStringLiteral("unreadable");
    case LoadReport::Kind::NotUtf8:
        return QStringLiteral("not valid UTF-8");
    case LoadReport::Kind::WrongColumnCount:
        return QStringLiteral("with a wrong number of columns");
    case LoadReport::Kind::Rejected:
        return QStringLiteral("rejected by the database");
    case LoadReport::Kind::Duplicate:
        return count == 1 ? QStringLiteral("duplicate") : QStringLiteral("duplicates");
    }
    return QString();
}

QString nameOf(const QString &file)
{
    return QFileInfo(file).fileName();
}

} // namespace

qint64 LoadReport::FileCounts::total() const
{
    return std::accumulate(counts.begin(), counts.end(), qint64(0));
}

void LoadReport::leftOut(const QString &file, Kind kind, qint64 position)
{
    if (m_files.isEmpty() || m_files.constLast().file != file)
        m_files.append({file, {}});
    ++m_files.last().counts[size_t(kind)];
    if (m_positions.size() < ShownPositions)
        m_positions.append({file, position});
}

void LoadReport::fileFailed(const QString &file, const QString &reason)
{
    // Readers often name the file in their reason already.
    QString why = reason;
    if (why.startsWith(file + QStringLiteral(": ")))
        why = why.mid(file.size() + 2);
    m_failures << QStringLiteral("%1 (%2)").arg(nameOf(file), why);
    m_failedFiles.append({file, why});
}

void LoadReport::emptyFile(const QString &file)
{
    m_emptyFiles << file;
}

void LoadReport::takeFilesLeftOut(const LoadReport &other)
{
    m_failures << other.m_failures;
    m_emptyFiles << other.m_emptyFiles;
    m_failedFiles << other.m_failedFiles;
}

QString LoadReport::failureText() const
{
    if (m_failures.isEmpty())
        return QString();
    return QStringLiteral("These files could not be loaded: %1.").arg(m_failures.join(QStringLiteral("; ")));
}

QString LoadReport::emptyText() const
{
    QStringList lines;
    for (const QString &file : m_emptyFiles)
        lines << QStringLiteral("%1 is empty.").arg(nameOf(file));
    return lines.join(QLatin1Char('\n'));
}

qint64 LoadReport::leftOutCount() const
{
    qint64 sum = 0;
    for (const FileCounts &file : m_files)
        sum += file.total();
    return sum;
}

qint64 LoadReport::leftOutCount(const QString &file, Kind kind) const
{
    qint64 sum = 0;
    for (const FileCounts &counts : m_files) {
        if (counts.file == file)
            sum += counts.counts[size_t(kind)];
    }
    return sum;
}

qint64 LoadReport::leftOutCount(const QString &file) const
{
    qint64 sum = 0;
    for (const FileCounts &counts : m_files) {
        if (counts.file == file)
            sum += counts.total();
    }
    return sum;
}

void LoadReport::setRowsLoaded(const QString &file, qint64 rows)
{
    for (auto &entry : m_rowsLoaded) {
        if (entry.first == file) {
            entry.second += rows;
            return;
        }
    }
    m_rowsLoaded.append({file, rows});
}

qint64 LoadReport::rowsLoaded(const QString &file) const
{
    for (const auto &entry : m_rowsLoaded) {
        if (entry.first == file)
            return entry.second;
    }
    return 0;
}

QString LoadReport::reasonsFor(const QString &file) const
{
    QStringList parts;
    for (int k = 0; k < KindCount; ++k) {
        if (const qint64 count = leftOutCount(file, Kind(k)); count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(kindText(Kind(k), count));
    }
    for (const auto &failed : m_failedFiles) {
        if (failed.first == file)
            parts << QStringLiteral("could not be read (%1)").arg(failed.second);
    }
    if (m_emptyFiles.contains(file))
        parts << QStringLiteral("empty");
    return parts.join(QStringLiteral("; "));
}

QStringList LoadReport::pathsLeftOut() const
{
    QStringList paths;
    for (const auto &failed : m_failedFiles) {
        if (!paths.contains(failed.first))
            paths << failed.first;
    }
    for (const QString &file : m_emptyFiles) {
        if (!paths.contains(file))
            paths << file;
    }
    return paths;
}

qint64 LoadReport::leftOutCount(Kind kind) const
{
    qint64 sum = 0;
    for (const FileCounts &counts : m_files)
        sum += counts.counts[size_t(kind)];
    return sum;
}

QString LoadReport::warningText() const
{
    const qint64 total = leftOutCount();
    if (total == 0)
        return QString();
    QStringList lines;
    lines << (total == 1 ? QStringLiteral("1 record was left out of the load.")
                         : QStringLiteral("%1 records were left out of the load.").arg(total));
    for (const FileCounts &file : m_files) {
        QStringList parts;
        for (int k = 0; k < KindCount; ++k) {
            if (file.counts[size_t(k)] > 0)
                parts << QStringLiteral("%1 %2").arg(file.counts[size_t(k)]).arg(kindText(Kind(k), file.counts[size_t(k)]));
        }
        lines << QStringLiteral("%1: %2").arg(nameOf(file.file), parts.join(QStringLiteral(", ")));
    }
    QStringList places;
    for (const Position &position : m_positions) {
        places << (position.number > 0 ? QStringLiteral("%1 %2 %3").arg(nameOf(position.file), m_positionName).arg(position.number)
                                        : nameOf(position.file));
    }
    lines << QStringLiteral("First at: %1%2").arg(places.join(QStringLiteral(", ")),
                                                 total > places.size() ? QStringLiteral(" ...") : QString());
    return lines.join(QLatin1Char('\n'));
}

QString LoadReport::statusText() const
{
    QString text = QStringLiteral("%1 rows loaded").arg(m_storedRows);
    if (const qint64 records = leftOutCount(); records > 0)
        text += QStringLiteral(", %1 left out").arg(records);
    if (const int files = filesLeftOut(); files > 0)
        text += files == 1 ? QStringLiteral(", 1 file left out") : QStringLiteral(", %1 files left out").arg(files);
    return text;
}

QString LoadReport::stoppedText() const
{
    return QStringLiteral("Load stopped: %1 rows loaded; %2 and the files after it were not read completely.")
        .arg(m_storedRows)
        .arg(QFileInfo(m_stoppedAt).fileName());
}
