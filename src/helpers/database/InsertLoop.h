// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "database/DBHelper.h"

class RowReader;
class WriteGate;

/// The insert loop of one load: reads the load's files in order through the reader of its format and
/// inserts their records into the input table through the load's own connection, in transactions of
/// at most TRANSACTION_MAX_SIZE rows and one batch time of the write gate. What a file leaves out is
/// counted in the load's report; a file that cannot be read loses only itself; the load's stop flag
/// ends it early, keeping the rows written.
class InsertLoop
{
public:
    /// Receives the load's progress in percent, in whole steps.
    using Progress = std::function<void(double percent)>;

    /// `stored` counts the rows written so far, for readers on other threads.
    InsertLoop(DBHelper::Load &load, WriteGate &gate, const QString &table, std::atomic<qint64> &stored,
               Progress progress);

    /// Runs the loop of the load's format; returns the rows stored (also in the load's report).
    qint64 run();

private:
    using ReaderFactory = std::function<std::unique_ptr<RowReader>(const QString &file)>;
    struct Rules {
        QString ftype;
        QString positionName = QStringLiteral("line"); ///< what a record's position counts
        int firstAttempt = 0;        ///< read attempt number of a file's first record given (1 after a header row)
        bool reportRejected = false; ///< a refused record is reported with its read attempt number
    };
    struct State;

    qint64 runWith(const Rules &rules, const ReaderFactory &makeReader);
    /// Reads one file's records into the insert; false when the load was asked to stop.
    bool insertFile(const QString &file, RowReader &reader, const Rules &rules, State &state);
    void fileFailed(const QString &file, const QString &reason);
    /// The unique index that leaves out repeated values of the load's chosen column; false when refused.
    bool createOnceIndex(State &state);

    DBHelper::Load &m_load;
    WriteGate &m_gate;
    QString m_table;
    std::atomic<qint64> &m_stored;
    Progress m_progress;
};
