// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/StopInterrupt.h"

#include <sqlite3.h>

// Without a stop flag no handler is installed and m_db stays null, so the destructor has nothing
// to clear.
StopInterrupt::StopInterrupt(sqlite3 *db, const std::atomic<bool> *stop, int steps)
    : m_db(stop ? db : nullptr)
{
    if (m_db)
        sqlite3_progress_handler(m_db, steps, &StopInterrupt::interrupts, const_cast<std::atomic<bool> *>(stop));
}

StopInterrupt::~StopInterrupt()
{
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

// A nonzero return makes SQLite abandon the running statement, which then fails as interrupted.
int StopInterrupt::interrupts(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}
