// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadReport.h"

#include <QFileInfo>

#include <numeric>

namespace {

QString kindText(LoadReport::Kind kind)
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
    m_failures << QStringLiteral("%1 (%2)").arg(nameOf(file), reason);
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
                parts << QStringLiteral("%1 %2").arg(file.counts[size_t(k)]).arg(kindText(Kind(k)));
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
    return QStringLiteral("%1 rows loaded, %2 left out").arg(m_storedRows).arg(leftOutCount());
}

QString LoadReport::stoppedText() const
{
    return QStringLiteral("Load stopped: %1 rows loaded; %2 and the files after it were not read completely.")
        .arg(m_storedRows)
        .arg(QFileInfo(m_stoppedAt).fileName());
}
