// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

/// A connection of its own to the working database, for one thread. It is opened in the
/// constructor and removed in the destructor, so a worker's run() cannot leak it.
class SqlConnection
{
public:
    /// Opens a connection named after the caller and the current thread.
    SqlConnection(const QString &databasePath, const QString &purpose);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    QSqlDatabase database() const;
    QString name() const { return m_name; }
    bool isOpen() const;

    /// How many SqlConnections to `databasePath` are open now, in any thread.
    static int openConnections(const QString &databasePath);

    /// Opens `db` with the settings that every connection to the working file shares: WAL so that
    /// readers and one writer go on together, NORMAL sync, and a busy time-out instead of failing.
    static bool openConfigured(QSqlDatabase &db);
    /// Double-quotes an SQL identifier, doubling embedded quotes: any column name becomes valid.
    static QString quote(const QString &identifier);
    /// The identifiers quoted and joined by ", ", each behind `prefix` (a table and its dot, or empty).
    static QString quoteList(const QStringList &identifiers, const QString &prefix = QString());
    /// The SQLite handle behind a Qt connection, for hot loops that bypass QtSql's per-value cost.
    static sqlite3 *handle(const QSqlDatabase &db);
    /// Gives `db` the function shuffle_rank(key, seed): a well-mixed 63-bit number for each key and seed,
    /// the same every time, so that ordering by it shuffles rows in an order the seed fixes.
    static void addShuffleFunction(sqlite3 *db);
    /// A page of `table` (a key column "key") in the order shuffle_rank gives for `seed`. The keys
    /// are chosen first and only the page's rows are read whole.
    static QString shuffledPageSelect(const QString &table, quint64 seed, int limit, qint64 offset);

    /// How long a statement waits for SQLite's lock before it fails: the last guard behind the
    /// write gate. Connections opened later take a new value; tests shorten it.
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int milliseconds);
    static constexpr int DefaultBusyTimeoutMs = 30000;

private:
    QString m_name;
    QString m_databasePath;
};
