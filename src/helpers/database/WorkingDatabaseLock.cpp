// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/WorkingDatabaseLock.h"

WorkingDatabaseLock::WorkingDatabaseLock(const QString &databasePath)
    : m_lock(databasePath + QStringLiteral(".lock"))
{
    // Never stale by age: a long run keeps its lock; a dead owner is detected by its process id.
    m_lock.setStaleLockTime(0);
}

bool WorkingDatabaseLock::tryLock()
{
    return m_lock.tryLock(0);
}
