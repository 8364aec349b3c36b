// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/// The one road of every write to the working database, in this process.
///
/// SQLite admits one writer at a time, and its busy handler polls on a sleep schedule: a writer that
/// takes the lock again right after each commit starves every other writer. So every writer passes
/// this gate first. Writers that wait are served in arrival order; a long writer holds the gate for
/// one time-sized batch at a time and then queues again behind everyone who waits, so a short write
/// waits at most one batch. SQLite's busy time-out stays behind the gate as the last guard.
///
/// A short write holds the gate for its statements:
///
///     WriteGate::Hold hold(gate);
///     if (!hold)
///         ... report that the write could not be made; change nothing ...
///     ... begin, write, commit ...
///
/// A long writer (a load, a search, cleaning, an export that fills a table) gives the gate back
/// between batches of about batchTime() of work:
///
///     WriteGate::Batches batches(gate, &stop);
///     while (more && batches.next()) {   // false once `stop` is raised
///         begin;
///         while (more && !batches.due()) ... write one row ...;
///         commit;
///     }
///
/// Work that needs no write (reading, testing, sorting) belongs outside the gate. The gate is
/// reentrant on one thread: a write made while the same thread holds the gate passes at once.
class WriteGate
{
public:
    using Milliseconds = std::chrono::milliseconds;

    /// The default time one batch of a long writer keeps the gate.
    static constexpr Milliseconds DefaultBatchTime{40};
    /// The default time a short write waits for the gate before it gives up.
    static constexpr Milliseconds DefaultWaitLimit{30000};

    WriteGate() = default;
    WriteGate(const WriteGate &) = delete;
    WriteGate &operator=(const WriteGate &) = delete;

    /// Takes the gate, behind every writer already waiting. False when `timeout` passed or `stop`
    /// was raised first; a negative timeout waits without limit.
    bool acquire(Milliseconds timeout, const std::atomic<bool> *stop = nullptr);
    /// Gives the gate back (once per successful acquire).
    void release();
    /// True while some writer waits for the gate.
    bool hasWaiters() const { return waiting() > 0; }
    /// How many writers wait for the gate.
    int waiting() const { return m_waiters.load(std::memory_order_relaxed); }
    /// True when the calling thread holds the gate.
    bool heldByThisThread() const;

    /// How long one batch of a long writer keeps the gate.
    Milliseconds batchTime() const { return Milliseconds(m_batchTimeMs.load(std::memory_order_relaxed)); }
    void setBatchTime(Milliseconds time) { m_batchTimeMs.store(time.count(), std::memory_order_relaxed); }
    /// How long a short write waits for the gate.
    Milliseconds waitLimit() const { return Milliseconds(m_waitLimitMs.load(std::memory_order_relaxed)); }
    void setWaitLimit(Milliseconds limit) { m_waitLimitMs.store(limit.count(), std::memory_order_relaxed); }

    /// Told, in the waiting thread, how long each acquire that had to queue waited for the gate
    /// (the benchmarks measure with it); empty by default.
    using WaitObserver = std::function<void(std::chrono::nanoseconds waited)>;
    void setWaitObserver(WaitObserver observer);

    /// A short write: holds the gate from construction to destruction when it could be taken.
    class Hold
    {
    public:
        /// Waits for the gate at most the gate's wait limit.
        explicit Hold(WriteGate &gate);
        Hold(WriteGate &gate, Milliseconds timeout, const std::atomic<bool> *stop = nullptr);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        /// True when the gate is held.
        explicit operator bool() const { return m_held; }
        /// How long the gate took to come.
        Milliseconds waited() const { return m_waited; }

    private:
        WriteGate &m_gate;
        bool m_held = false;
        Milliseconds m_waited{0};
    };

    /// A long writer's loop: each next() starts a batch with the gate held; due() says when the
    /// batch has had its time. The gate is given back by the next next(), release() or destruction.
    class Batches
    {
    public:
        /// Batches that end when `stop` is raised; they wait for the gate without limit.
        explicit Batches(WriteGate &gate, const std::atomic<bool> *stop = nullptr);
        ~Batches();
        Batches(const Batches &) = delete;
        Batches &operator=(const Batches &) = delete;

        /// Gives the gate back if held, then takes it again behind every waiting writer and starts
        /// the batch clock. False, without the gate, once `stop` is raised.
        bool next();
        /// True once the current batch has used its time.
        bool due() const;
        /// Gives the gate back now (before work that writes nothing).
        void release();
        /// True while a batch holds the gate.
        bool held() const { return m_held; }
        /// The longest time next() waited for the gate.
        Milliseconds longestWait() const { return m_longestWait; }

    private:
        WriteGate &m_gate;
        const std::atomic<bool> *m_stop;
        bool m_held = false;
        std::chrono::steady_clock::time_point m_started;
        std::chrono::steady_clock::duration m_batchTime;
        Milliseconds m_longestWait{0};
    };

private:
    void take();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::uint64_t> m_queue; ///< tickets of the waiting writers, in arrival order
    std::uint64_t m_nextTicket = 0;
    std::thread::id m_owner;
    int m_depth = 0;
    std::atomic<int> m_waiters{0};
    std::atomic<std::int64_t> m_batchTimeMs{DefaultBatchTime.count()};
    std::atomic<std::int64_t> m_waitLimitMs{DefaultWaitLimit.count()};
    std::shared_ptr<const WaitObserver> m_waitObserver;
};
