// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct sqlite3;

/// Moves a long writer's WAL checkpoints out of the write gate. SQLite checkpoints inside the
/// commit that lets the WAL pass 1000 pages, and so inside the gate: every waiting writer would wait
/// for the copy into the database file and its sync as well. While this object lives, the
/// connection's commits only count the WAL's pages; checkpoint() then copies them, passively (beside
/// any writer), after the writer has given the gate back.
class WalCheckpointer
{
public:
    /// Where checkpoint() copies: on the calling thread, or on a thread of its own with a connection
    /// of its own (the window's connection: the copy and its sync would hold the window still).
    enum class Where { Here, OnAThreadOfItsOwn };

    /// Takes over the checkpoints of `db` (may be null: then it does nothing).
    explicit WalCheckpointer(sqlite3 *db, Where where = Where::Here);
    /// Waits for a copy still running on its own thread, then gives the connection its automatic
    /// checkpoints back (the next commit past the threshold checkpoints as usual).
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    /// Checkpoints when the WAL has grown past SQLite's usual threshold since the last one; call it
    /// with the gate given back. On a thread of its own at most one copy runs at a time.
    void checkpoint();

    /// The pages after which SQLite would checkpoint by itself.
    static constexpr int Threshold = 1000;

private:
    static int walCommitted(void *self, sqlite3 *db, const char *database, int pages);
    /// The passive copy through a connection of its own to `path`.
    static int copyElsewhere(const std::string &path);

    sqlite3 *m_db;
    Where m_where;
    int m_pages = 0;                ///< pages in the WAL after the last commit
    std::atomic<int> m_copied{0};   ///< of those, pages the last checkpoint copied
    std::atomic<bool> m_copying{false};
    std::thread m_copy;             ///< the copy on its own thread
};
