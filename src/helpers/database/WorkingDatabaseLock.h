// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

/// Keeps a second running copy of the program from emptying the first copy's working database:
/// whoever holds the lock beside the file owns it for the whole run.
class WorkingDatabaseLock
{
public:
    explicit WorkingDatabaseLock(const QString &databasePath);

    /// Takes the lock at once or fails; a lock left by a process that died is taken over.
    bool tryLock();

private:
    QLockFile m_lock;
};
