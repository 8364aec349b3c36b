// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// The collector's batch files: batch_<n>.jsonl in the storage folder, UTF-8 without a byte-order
/// mark, one record per line ended by the platform's line end. Records are buffered; the writer's
/// owner flushes as soon as the records at hand are written, so a sudden end of the program loses
/// at most what it had just received.
class BatchFileWriter
{
public:
    explicit BatchFileWriter(QString folder);

    /// The path of batch `number` in `folder`.
    static QString batchPath(const QString &folder, int number);
    /// The highest n of the batch_<n>.jsonl files in `folder`, 0 when there is none.
    static int highestBatchNumber(const QString &folder);

    /// Creates batch `number` (emptied if it exists); false with errorString() when it cannot.
    bool open(int number);
    /// Closes the open batch, if any.
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    /// Writes one record as a line, without the record's own trailing CR and LF characters;
    /// false with errorString() when the write failed.
    bool write(QByteArray record);
    /// Hands the buffered records to the system; false with errorString() when that failed.
    bool flush();
    QString errorString() const { return m_error; }

private:
    QString m_folder;
    QFile m_file;
    QString m_error;
};
