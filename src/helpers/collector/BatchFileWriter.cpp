// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/BatchFileWriter.h"

#include "PlatformLineEnd.h"

#include <QDir>
#include <QRegularExpression>

BatchFileWriter::BatchFileWriter(QString folder)
    : m_folder(std::move(folder))
{
}

QString BatchFileWriter::batchPath(const QString &folder, int number)
{
    return QDir(folder).filePath(QStringLiteral("batch_%1.jsonl").arg(number));
}

int BatchFileWriter::highestBatchNumber(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^batch_([1-9][0-9]{0,8})\\.jsonl$"));
    int highest = 0;
    const QStringList names = QDir(folder).entryList({QStringLiteral("batch_*.jsonl")}, QDir::Files | QDir::Hidden);
    for (const QString &entry : names) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest;
}

bool BatchFileWriter::open(int number)
{
    close();
    m_file.setFileName(batchPath(m_folder, number));
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    m_error = m_file.errorString();
    return false;
}

void BatchFileWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool BatchFileWriter::write(QByteArray record)
{
    qsizetype end = record.size();
    while (end > 0 && (record.at(end - 1) == '\r' || record.at(end - 1) == '\n'))
        --end;
    record.truncate(int(end));
    record.append(kPlatformLineEnd.data(), int(kPlatformLineEnd.size()));
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("The batch file %1 is not open").arg(m_file.fileName());
        return false;
    }
    if (m_file.write(record) == record.size())
        return true;
    m_error = m_file.errorString();
    return false;
}

bool BatchFileWriter::flush()
{
    if (!m_file.isOpen() || m_file.flush())
        return true;
    m_error = m_file.errorString();
    return false;
}
