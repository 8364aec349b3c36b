// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/BatchFileWriter.h"

#include "PlatformLineEnd.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

BatchFileWriter::BatchFileWriter(QString folder)
    : m_folder(std::move(folder))
{
}

QString BatchFileWriter::batchPath(const QString &folder, int number)
{
    // For example, folder /data and number 12 give /data/batch_12.jsonl.
    return QDir(folder).filePath(QStringLiteral("batch_%1.jsonl").arg(number));
}

int BatchFileWriter::highestBatchNumber(const QString &folder)
{
    // Only one to nine digits without a leading zero match. So batch_0 and batch_007 are ignored,
    // and toInt() cannot overflow an int.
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

bool BatchFileWriter::canWriteIn(const QString &folder, QString *error)
{
    const QFileInfo info(folder);
    // The caller must pass a non-null error. The first failing check decides the message.
    if (!info.isDir())
        *error = QStringLiteral("The folder %1 does not exist").arg(folder);
    else if (!info.isWritable())
        *error = QStringLiteral("The folder %1 is not writable").arg(folder);
    else
        return true;
    return false;
}

void BatchFileWriter::begin(int number)
{
    // close() resets m_number to 0, so the new number has to be set after it.
    close();
    m_number = number;
    // Only names the file. It is created, or emptied, by the first write().
    m_file.setFileName(batchPath(m_folder, number));
}

void BatchFileWriter::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_number = 0;
}

bool BatchFileWriter::write(QByteArray record)
{
    qsizetype end = record.size();
    // Trailing CR and LF are stripped before one platform line end is added, so "a\r\n\n" is
    // written as "a" and then the line end. A record made only of line ends becomes an empty line.
    while (end > 0 && (record.at(end - 1) == '\r' || record.at(end - 1) == '\n'))
        --end;
    record.truncate(int(end));
    record.append(kPlatformLineEnd.data(), int(kPlatformLineEnd.size()));
    if (!m_file.isOpen()) {
        // m_number is 0 before any begin() and after close(), so records are refused then.
        if (m_number == 0) {
            m_error = QStringLiteral("No batch file is open");
            return false;
        }
        // Truncate means an existing file with this batch number is emptied by the batch's first
        // record.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = QStringLiteral("The batch file %1 cannot be created: %2").arg(m_file.fileName(), m_file.errorString());
            return false;
        }
    }
    // A short write counts as a failure. The file stays open, and the batch stays current.
    if (m_file.write(record) == record.size())
        return true;
    m_error = m_file.errorString();
    return false;
}

bool BatchFileWriter::flush()
{
    // With no open file there is nothing to hand over, which counts as success.
    if (!m_file.isOpen() || m_file.flush())
        return true;
    m_error = m_file.errorString();
    return false;
}
