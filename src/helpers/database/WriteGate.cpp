// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/WriteGate.h"

#include <algorithm>

namespace {
// A waiter looks at its stop flag this often: stop flags are plain atomics that notify nobody.
constexpr std::chrono::milliseconds kStopPoll{5};
} // namespace

// Callers hold m_mutex; the new owner starts at depth 1.
void WriteGate::take()
{
    m_owner = std::this_thread::get_id();
    m_depth = 1;
}

bool WriteGate::acquire(Milliseconds timeout, const std::atomic<bool> *stop)
{
    std::unique_lock lock(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    // Reentrant case: the owning thread only deepens its hold and never queues, so each acquire
    // still needs its own release.
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return true;
    }
    // A free gate is taken at once only when nobody is queued; otherwise even a free gate goes to
    // the queue's head first, which keeps arrival order.
    if (m_depth == 0 && m_queue.empty()) {
        take();
        return true;
    }
    const auto asked = std::chrono::steady_clock::now();
    // Copied under the lock so a concurrent setWaitObserver cannot change it mid-wait; only queued
    // acquires report to it.
    const std::shared_ptr<const WaitObserver> observer = m_waitObserver;
    const std::uint64_t ticket = m_nextTicket++;
    m_queue.push_back(ticket);
    m_waiters.fetch_add(1, std::memory_order_relaxed);
    // A negative timeout sets no deadline; the deadline value is then ignored.
    const bool limited = timeout.count() >= 0;
    const auto deadline = std::chrono::steady_clock::now() + (limited ? timeout : Milliseconds(0));
    // Runs with the lock held. A waiter that gives up wakes the others, because its leaving can
    // make the next ticket the head.
    const auto leave = [&](bool taken) {
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), ticket));
        m_waiters.fetch_sub(1, std::memory_order_relaxed);
        if (taken)
            take();
        else
            // The writer behind this one may now be first.
            m_changed.notify_all();
        return taken;
    };
    for (;;) {
        // Only the head of the queue may take the freed gate, so writers are served in ticket
        // order.
        if (m_depth == 0 && m_queue.front() == ticket) {
            leave(true);
            if (observer) {
                // The observer runs without the lock, so a slow observer cannot hold up the gate.
                lock.unlock();
                (*observer)(std::chrono::steady_clock::now() - asked);
            }
            return true;
        }
        if (stop && stop->load(std::memory_order_relaxed))
            return leave(false);
        const auto now = std::chrono::steady_clock::now();
        if (limited && now >= deadline)
            return leave(false);
        // Wakes at least every 5 ms to look at the stop flag. For example, with a deadline 2 ms
        // away, it sleeps only 2 ms.
        auto until = now + kStopPoll;
        if (limited)
            until = std::min(until, deadline);
        m_changed.wait_until(lock, until);
    }
}

void WriteGate::setWaitObserver(WaitObserver observer)
{
    std::lock_guard lock(m_mutex);
    m_waitObserver = observer ? std::make_shared<const WaitObserver>(std::move(observer)) : nullptr;
}

void WriteGate::release()
{
    std::lock_guard lock(m_mutex);
    // A release from a thread that does not hold the gate, or an extra release, is ignored.
    if (m_depth == 0 || m_owner != std::this_thread::get_id())
        return;
    // Only the outermost release frees the gate and wakes the queue.
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        m_changed.notify_all();
    }
}

bool WriteGate::heldByThisThread() const
{
    std::lock_guard lock(m_mutex);
    return m_depth > 0 && m_owner == std::this_thread::get_id();
}

WriteGate::Hold::Hold(WriteGate &gate)
    : Hold(gate, gate.waitLimit())
{
}

WriteGate::Hold::Hold(WriteGate &gate, Milliseconds timeout, const std::atomic<bool> *stop)
    : m_gate(gate)
{
    const auto asked = std::chrono::steady_clock::now();
    m_held = m_gate.acquire(timeout, stop);
    // Includes reentrant and immediate acquires, which measure near zero.
    m_waited = std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - asked);
}

WriteGate::Hold::~Hold()
{
    if (m_held)
        m_gate.release();
}

WriteGate::Batches::Batches(WriteGate &gate, const std::atomic<bool> *stop)
    : m_gate(gate)
    , m_stop(stop)
    , m_batchTime(gate.batchTime())
{
}

WriteGate::Batches::~Batches()
{
    release();
}

bool WriteGate::Batches::next()
{
    // Giving the gate back first means that, when writers wait, the acquire below queues behind
    // them.
    release();
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return false;
    const auto asked = std::chrono::steady_clock::now();
    // Waits without a time limit; only the stop flag can make this fail.
    if (!m_gate.acquire(Milliseconds(-1), m_stop))
        return false;
    m_held = true;
    m_started = std::chrono::steady_clock::now();
    // Reread each batch, so a setBatchTime call takes effect from the next batch.
    m_batchTime = m_gate.batchTime();
    m_longestWait = std::max(m_longestWait, std::chrono::duration_cast<Milliseconds>(m_started - asked));
    return true;
}

bool WriteGate::Batches::due() const
{
    // Measured from the start of the current batch in next().
    return std::chrono::steady_clock::now() - m_started >= m_batchTime;
}

void WriteGate::Batches::release()
{
    if (m_held) {
        m_held = false;
        m_gate.release();
    }
}
