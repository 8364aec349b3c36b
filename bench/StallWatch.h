// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>

#include <atomic>
#include <thread>

/// Says where the window's thread is while it stalls: a watching thread that, when the thread it
/// watches has not ticked for `thresholdMs`, has it print its own call stack to stderr (every
/// `thresholdMs` while the stall lasts). A bench tool: the stacks name the code that held the thread.
class StallWatch
{
public:
    /// Watches the calling thread.
    explicit StallWatch(int thresholdMs);
    /// Stops watching.
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

    /// The watched thread is alive; call it from a short timer on that thread.
    void tick();

private:
    void watch();

    pthread_t m_watched;
    int m_thresholdMs;
    std::atomic<long long> m_lastTickMs;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};
