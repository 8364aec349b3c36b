// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/SqlConnection.h"

#include <QAtomicInteger>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include "Console.h"
#include "database/SplitMix.h"

namespace {
// Numbers every SqlConnection in the process, so two with the same purpose on the same thread
// still get distinct names.
QAtomicInteger<quint64> s_connectionCounter;
QMutex s_openMutex;
// Keyed by database path, this counts how many SqlConnections are alive. s_openMutex guards it
// because connections are made and destroyed on many threads.
QHash<QString, int> s_open;
// Read only when a connection opens, so a new value reaches only the connections opened after it.
QAtomicInt s_busyTimeoutMs(SqlConnection::DefaultBusyTimeoutMs);
} // namespace

int SqlConnection::busyTimeoutMs()
{
    return s_busyTimeoutMs.loadRelaxed();
}

void SqlConnection::setBusyTimeoutMs(int milliseconds)
{
    s_busyTimeoutMs.storeRelaxed(milliseconds);
}

// The name joins purpose, thread id and counter, for example "filter-<thread id>-7". Qt keys the
// connection by this name, and database() finds it again by the same name.
SqlConnection::SqlConnection(const QString &databasePath, const QString &purpose)
    : m_name(QStringLiteral("%1-%2-%3")
                 .arg(purpose)
                 .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()))
                 .arg(s_connectionCounter.fetchAndAddRelaxed(1)))
{
    {
        QMutexLocker locker(&s_openMutex);
        // Counted before opening, so a connection that failed to open still counts until its
        // destructor runs and takes it off.
        ++s_open[databasePath];
    }
    m_databasePath = databasePath;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(databasePath);
    if (!openConfigured(db))
        Console::line(QStringLiteral("%1 database did not open: %2").arg(purpose, db.lastError().text()));
}

SqlConnection::~SqlConnection()
{
    {
        // The handle is held in its own scope, so no QSqlDatabase copy of the connection is left
        // when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    QMutexLocker locker(&s_openMutex);
    // The entry is removed at zero, so openConnections reads 0 through QHash::value's default.
    if (--s_open[m_databasePath] <= 0)
        s_open.remove(m_databasePath);
}

int SqlConnection::openConnections(const QString &databasePath)
{
    QMutexLocker locker(&s_openMutex);
    return s_open.value(databasePath);
}

QSqlDatabase SqlConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SqlConnection::isOpen() const
{
    return database().isOpen();
}

bool SqlConnection::openConfigured(QSqlDatabase &db)
{
    // Connect options are read when the connection opens, so they are set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs()));
    if (!db.open())
        return false;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // A double-quoted name that matches no column must be an error, not silently a text value.
    if (sqlite3 *handle = SqlConnection::handle(db)) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    return true;
}

QString SqlConnection::quote(const QString &identifier)
{
    QString quoted = identifier;
    // Doubling embedded quotes keeps the name whole: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqlConnection::quoteList(const QStringList &identifiers, const QString &prefix)
{
    QStringList quoted;
    quoted.reserve(identifiers.size());
    for (const QString &identifier : identifiers)
        quoted << prefix + quote(identifier);
    return quoted.join(QLatin1String(", "));
}

sqlite3 *SqlConnection::handle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a QVariant. Only one whose type is named "sqlite3*" is unwrapped;
    // anything else gives null.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

namespace {

void shuffleRank(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const quint64 key = quint64(sqlite3_value_int64(arguments[0]));
    const quint64 seed = quint64(sqlite3_value_int64(arguments[1]));
    // The seed is mixed on its own before it is XORed with the key. The shift by 1 drops the top
    // bit, so the rank is never negative as a signed 64-bit integer.
    sqlite3_result_int64(context, sqlite3_int64(splitMix(key ^ splitMix(seed)) >> 1));
}

} // namespace

void SqlConnection::addShuffleFunction(sqlite3 *db)
{
    // A null handle leaves the connection without the function. SQLITE_DETERMINISTIC tells SQLite
    // that equal arguments always give the same rank.
    if (db)
        sqlite3_create_function_v2(db, "shuffle_rank", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, shuffleRank,
                                   nullptr, nullptr, nullptr);
}

QString SqlConnection::shuffledPageSelect(const QString &table, quint64 seed, int limit, qint64 offset)
{
    // The seed's 64 bits as SQLite holds an integer; shuffle_rank reads them back unchanged.
    const QString order = QStringLiteral("shuffle_rank(\"key\", %1), \"key\"").arg(static_cast<qint64>(seed));
    // The inner select chooses the page's keys by rank, and "key" breaks ties between equal ranks.
    // The outer select orders the rows again, because IN keeps no order. With limit 25 and offset
    // 50 it gives the 51st to 75th keys. A negative offset is read as 0.
    return QStringLiteral("SELECT * FROM %1 WHERE \"key\" IN (SELECT \"key\" FROM %1 ORDER BY %2 LIMIT %3 OFFSET %4) "
                          "ORDER BY %2")
        .arg(quote(table), order)
        .arg(limit)
        .arg(qMax<qint64>(offset, 0));
}
