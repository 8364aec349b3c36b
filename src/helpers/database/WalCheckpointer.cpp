// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/WalCheckpointer.h"

#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(sqlite3 *db)
    : m_db(db)
{
    // A hook of our own replaces SQLite's automatic checkpoint on this connection.
    if (m_db)
        sqlite3_wal_hook(m_db, &WalCheckpointer::walCommitted, this);
}

WalCheckpointer::~WalCheckpointer()
{
    if (m_db)
        sqlite3_wal_autocheckpoint(m_db, Threshold);
}

int WalCheckpointer::walCommitted(void *self, sqlite3 *, const char *, int pages)
{
    static_cast<WalCheckpointer *>(self)->m_pages = pages;
    return SQLITE_OK;
}

void WalCheckpointer::checkpoint()
{
    if (!m_db)
        return;
    // A WAL that started again from its beginning holds nothing copied yet.
    if (m_pages < m_copied)
        m_copied = 0;
    if (m_pages - m_copied < Threshold)
        return;
    // Passive: it copies what no reader still needs and waits for no one.
    int log = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK)
        m_copied = copied;
}
