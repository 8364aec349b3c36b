// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

struct sqlite3;

/// Interrupts the statement running on `db` once `stop` is raised, looking at the flag every
/// `steps` virtual-machine steps; the connection's progress handler is cleared when it goes. With
/// no flag it does nothing.
class StopInterrupt
{
public:
    StopInterrupt(sqlite3 *db, const std::atomic<bool> *stop, int steps = 4096);
    ~StopInterrupt();
    StopInterrupt(const StopInterrupt &) = delete;
    StopInterrupt &operator=(const StopInterrupt &) = delete;

private:
    static int interrupts(void *flag);

    sqlite3 *m_db;
};
