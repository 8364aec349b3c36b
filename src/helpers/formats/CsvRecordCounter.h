// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CsvReader.h"

#include <QString>

#include <functional>
#include <optional>

/// Counts the records of a CSV or TSV file as CsvReader reads them, for the load progress.
///
/// A clean file (valid UTF-8, no record longer than CsvReader::fieldLimit bytes) is counted by a
/// block scan that tracks only quotes and line ends; any other file is counted by reading it with
/// CsvReader, so both ways give the count of the reader that later loads the file.
class CsvRecordCounter
{
public:
    struct Result {
        qint64 records = 0;     ///< every read attempt: records read and failed reads
        qint64 failedReads = 0; ///< the failed reads among them
        bool ok = true;         ///< false when the file cannot be opened or read
        QString errorString;
    };
    using FailureSink = std::function<void(CsvReader::SkipReason)>;

    /// The vector instructions of the block scan: all give the same counts.
    enum class Instructions { Best, Portable, Avx2, Avx512 };

    static constexpr qint64 defaultChunkSize = qint64(1) << 20;

    /// Counts the records of a file, header included; each failed read is also passed to onFailure.
    static Result count(const QString &path, char delimiter, const FailureSink &onFailure = {});

    /// The block scan alone: the record count of a clean file, nothing for any other file, or
    /// when the processor lacks the instructions asked for.
    static std::optional<qint64> countClean(const QString &path, char delimiter, qint64 chunkSize = defaultChunkSize,
                                            Instructions instructions = Instructions::Best);
    /// True when the processor runs the block scan with these instructions.
    static bool available(Instructions instructions);

    /// Counts by reading every record with CsvReader.
    static Result countByReading(const QString &path, char delimiter, const FailureSink &onFailure = {});
};
