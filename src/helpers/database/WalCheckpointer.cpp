// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/WalCheckpointer.h"

#include <sqlite3.h>

WalCheckpointer::WalCheckpointer(sqlite3 *db, Where where)
    : m_db(db)
    , m_where(where)
{
    // A hook of our own replaces SQLite's automatic checkpoint on this connection.
    if (m_db)
        sqlite3_wal_hook(m_db, &WalCheckpointer::walCommitted, this);
}

WalCheckpointer::~WalCheckpointer()
{
    if (m_copy.joinable())
        m_copy.join();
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
    if (m_where == Where::OnAThreadOfItsOwn) {
        if (m_copying.load())
            return;
        if (m_copy.joinable())
            m_copy.join();
        const char *file = sqlite3_db_filename(m_db, "main");
        if (!file || !*file)
            return;
        m_copying = true;
        m_copy = std::thread([this, path = std::string(file)] {
            if (const int copied = copyElsewhere(path); copied >= 0)
                m_copied = copied;
            m_copying = false;
        });
        return;
    }
    // Passive: it copies what no reader still needs and waits for no one.
    int log = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK)
        m_copied = copied;
}

int WalCheckpointer::copyElsewhere(const std::string &path)
{
    sqlite3 *db = nullptr;
    int copied = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // This short-lived connection must never be the one that copies the whole WAL at its close.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int log = 0;
        int done = 0;
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done) == SQLITE_OK)
            copied = done;
    }
    sqlite3_close(db);
    return copied;
}
