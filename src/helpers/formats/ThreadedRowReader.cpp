// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadedRowReader.h"

// qMax keeps at least one row per batch and one queued batch, so produce() and next() can always
// move forward.
ThreadedRowReader::ThreadedRowReader(std::unique_ptr<RowReader> inner, int batchRows, int queuedBatches)
    : m_inner(std::move(inner))
    , m_batchRows(qMax(1, batchRows))
    , m_queuedBatches(qMax(1, queuedBatches))
{
}

ThreadedRowReader::~ThreadedRowReader()
{
    stop();
}

void ThreadedRowReader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so a producer waiting in takeFreeBatch sees it when woken.
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ThreadedRowReader::open(const QString &path)
{
    // Any earlier producer thread is joined before the shared queues are reset; once it is gone,
    // no lock is needed here.
    stop();
    m_stopping = false;
    m_full.clear();
    m_current.reset();
    m_position = 0;
    m_finished = false;
    if (!m_inner || !m_inner->open(path)) {
        m_errorString = m_inner ? m_inner->errorString() : QStringLiteral("no reader");
        return false;
    }
    // The thread starts only after the inner reader opened; from here on only the producer touches
    // m_inner.
    m_thread = std::thread([this] { produce(); });
    return true;
}

std::unique_ptr<ThreadedRowReader::Batch> ThreadedRowReader::takeFreeBatch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // At most m_queuedBatches full batches wait: the reader stays a short way ahead.
    m_changed.wait(lock, [this] { return m_stopping || static_cast<int>(m_full.size()) < m_queuedBatches; });
    if (m_stopping)
        return nullptr;
    // A recycled batch keeps its rows' cell buffers, so filling it again allocates little.
    if (!m_free.empty()) {
        std::unique_ptr<Batch> batch = std::move(m_free.back());
        m_free.pop_back();
        return batch;
    }
    auto batch = std::make_unique<Batch>();
    batch->items.resize(static_cast<size_t>(m_batchRows));
    return batch;
}

void ThreadedRowReader::produce()
{
    for (;;) {
        std::unique_ptr<Batch> batch = takeFreeBatch();
        if (!batch)
            return;
        batch->used = 0;
        bool last = false;
        // A batch ends early at the End or Error item, which is stored in it so that next() can
        // give that status; the thread then quits.
        while (batch->used < batch->items.size() && !last) {
            Item &item = batch->items[batch->used++];
            item.status = m_inner->next(item.row);
            item.skipKind = m_inner->skipKind();
            item.position = m_inner->recordPosition();
            if (item.status == Status::End || item.status == Status::Error) {
                batch->errorString = m_inner->errorString();
                last = true;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_full.push_back(std::move(batch));
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

RowReader::Status ThreadedRowReader::next(CellRow &row)
{
    // After End or Error the producer has quit, so waiting for another batch would block forever.
    if (m_finished)
        return Status::End;
    // When the current batch is used up, it goes back to m_free and the producer is woken, since
    // it may be waiting for room in the queue.
    if (!m_current || m_position >= m_current->used) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_current)
            m_free.push_back(std::move(m_current));
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_full.empty(); });
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_position = 0;
    }
    // Skip kind and position are copied for every item, so skipKind() and recordPosition()
    // describe the record just given.
    Item &item = m_current->items[m_position++];
    m_skipKind = item.skipKind;
    m_recordPosition = item.position;
    if (item.status == Status::End || item.status == Status::Error) {
        m_finished = true;
        m_errorString = m_current->errorString;
        return item.status;
    }
    // The caller's old row goes back into the batch, to be filled again.
    row.swap(item.row);
    return item.status;
}
