// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// The collector's batch files: batch_<n>.jsonl in the storage folder, UTF-8 without a byte-order
/// mark, one record per line ended by the platform's line end. A batch's file is created (emptied if
/// it exists) with its first record, so a batch that gets none leaves no empty file behind. Records
/// are buffered; the writer's owner flushes as soon as the records at hand are written, so a sudden
/// end of the program loses at most what it had just received.
class BatchFileWriter
{
public:
    explicit BatchFileWriter(QString folder);

    /// The path of batch `number` in `folder`.
    static QString batchPath(const QString &folder, int number);
    /// The highest n of the batch_<n>.jsonl files in `folder`, 0 when there is none.
    static int highestBatchNumber(const QString &folder);

    /// True when files can be created in `folder`; else false with a reason in `error`.
    static bool canWriteIn(const QString &folder, QString *error);

    /// Begins batch `number`, after closing the current one; its file comes with its first record.
    void begin(int number);
    /// Closes the current batch, if any: records that follow are refused until the next begin().
    void close();
    /// True while the current batch's file exists and is open.
    bool isOpen() const { return m_file.isOpen(); }
    /// Writes one record as a line, without the record's own trailing CR and LF characters,
    /// creating the batch's file first if this is its first record; false with errorString() when
    /// the file could not be created or the write failed.
    bool write(QByteArray record);
    /// Hands the buffered records to the system; false with errorString() when that failed.
    bool flush();
    QString errorString() const { return m_error; }

private:
    QString m_folder;
    QFile m_file;
    int m_number = 0; // the current batch, 0 when none has begun or it was closed
    QString m_error;
};
