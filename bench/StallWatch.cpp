// SPDX-License-Identifier: GPL-3.0-or-later
#include "StallWatch.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// Uses the steady clock, so a change of the wall clock can neither fake nor hide a stall; only
// differences between two readings are used.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs on the stalled thread: backtrace and its fd writer allocate nothing once loaded.
void printStack(int)
{
    void *frames[64];
    // Records at most 64 frames: on a deeper stack the outermost callers are left out.
    const int count = backtrace(frames, 64);
    static const char header[] = "--- stack of the window's thread during a stall ---\n";
    // The size minus one leaves the terminating null byte out of the output.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, header, sizeof header - 1);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

} // namespace

StallWatch::StallWatch(int thresholdMs)
    : m_watched(pthread_self())
    , m_thresholdMs(thresholdMs)
    , m_lastTickMs(nowMs())
{
    // The first backtrace loads libgcc; done here, never inside the handler.
    void *frames[4];
    backtrace(frames, 4);
    struct sigaction action = {};
    // The handler is set for the whole process, so any other SIGUSR2 handler is replaced.
    action.sa_handler = printStack;
    // SA_RESTART makes a system call that the signal interrupts on the watched thread resume
    // rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, nullptr);
    // Started last, once the handler is in place, so the first signal it sends already finds
    // printStack.
    m_watcher = std::thread([this] { watch(); });
}

StallWatch::~StallWatch()
{
    // The watcher sees the flag within one 10 ms sleep, so the join waits about that long.
    m_stop = true;
    m_watcher.join();
}

void StallWatch::tick()
{
    m_lastTickMs = nowMs();
}

void StallWatch::watch()
{
    long long sampledAt = 0;
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long long now = nowMs();
        const long long last = m_lastTickMs;
        // One stack per threshold while a stall lasts: with a threshold of 200 and a last tick at
        // 1000, samples fall at about 1200, 1400 and so on; after a tick at 1500 the next is no
        // earlier than 1700.
        if (now - last >= m_thresholdMs && now - std::max(sampledAt, last) >= m_thresholdMs) {
            sampledAt = now;
            pthread_kill(m_watched, SIGUSR2);
        }
    }
}
