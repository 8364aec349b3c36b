// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RowReader.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Reads another reader's rows ahead on a thread of its own, so that decoding a file (parsing JSON,
/// unzipping a workbook) and inserting the rows into SQLite run on two cores at once. Rows pass in
/// batches through a short queue, so memory stays bounded whatever the file's size; the batches'
/// rows are handed back and reused, so no cell is allocated twice.
class ThreadedRowReader : public RowReader
{
public:
    explicit ThreadedRowReader(std::unique_ptr<RowReader> inner, int batchRows = 256, int queuedBatches = 8);
    ~ThreadedRowReader() override;
    ThreadedRowReader(const ThreadedRowReader &) = delete;
    ThreadedRowReader &operator=(const ThreadedRowReader &) = delete;

    /// Opens the inner reader here, so a file that cannot be read fails at once, then starts reading ahead.
    bool open(const QString &path) override;
    Status next(CellRow &row) override;

private:
    struct Item {
        Status status = Status::End;
        SkipKind skipKind = SkipKind::Unreadable;
        qint64 position = 0;
        CellRow row;
    };
    struct Batch {
        std::vector<Item> items;
        size_t used = 0;
        QString errorString;
    };

    void produce();
    std::unique_ptr<Batch> takeFreeBatch();
    void stop();

    std::unique_ptr<RowReader> m_inner;
    const int m_batchRows;
    const int m_queuedBatches;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full;
    std::vector<std::unique_ptr<Batch>> m_free;
    bool m_stopping = false;
    std::unique_ptr<Batch> m_current;
    size_t m_position = 0;
    bool m_finished = false;
};
