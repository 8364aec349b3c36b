// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/DBHelper.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlResult>

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "Console.h"
#include "database/DatabaseFile.h"
#include "database/InsertLoop.h"
#include "database/LoadDescription.h"
#include "database/PagedQueryModel.h"
#include "database/SqlConnection.h"
#include "database/TextCleaner.h"
#include "database/WalCheckpointer.h"
#include "database/FilteredPositions.h"
#include "database/SqliteRowCursor.h"
#include "dates/DateTimeCell.h"

namespace {

const QString kCreateKey = QStringLiteral("\"key\" INTEGER PRIMARY KEY");
const QString kTempKey = QStringLiteral("\"key\"");

} // namespace

DBHelper::DBHelper(const QString &databasePath, const QString &displayName, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_displayName(displayName)
    , m_connectionName(QLatin1String(QSqlDatabase::defaultConnection))
{
    qRegisterMetaType<LoadReport>();
    // A short write waits for the gate as long as for SQLite's lock behind it.
    m_writeGate.setWaitLimit(WriteGate::Milliseconds(SqlConnection::busyTimeoutMs()));
    openConnection();
}

DBHelper::~DBHelper()
{
    clearModels();
    closeConnection();
}

QSqlDatabase DBHelper::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool DBHelper::openConnection()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_databasePath);
    if (!SqlConnection::openConfigured(db)) {
        Console::line(QStringLiteral("%1 database did not open").arg(m_displayName));
        return false;
    }
    // A commit of this connection would copy the WAL into the file with the write gate held, and
    // every search would wait for the copy: it copies after the gate is given back instead, and off
    // the window's thread, whose commit after a load would otherwise copy and sync the load's WAL.
    m_checkpointer = std::make_unique<WalCheckpointer>(SqlConnection::handle(db), WalCheckpointer::Where::OnAThreadOfItsOwn);
    SqlConnection::addShuffleFunction(SqlConnection::handle(db));
    for (Pager *pager : {&m_inputPager, &m_filteredPager})
        pager->bind(db);
    return true;
}

void DBHelper::closeConnection()
{
    m_checkpointer.reset();
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase DBHelper::connectionFor(const QString &connection) const
{
    return QSqlDatabase::database(connection.isEmpty() ? m_connectionName : connection, false);
}

QSqlQueryModel *DBHelper::inputModel() const
{
    return m_inputPager.model();
}

QSqlQueryModel *DBHelper::filteredModel() const
{
    return m_filteredPager.model();
}

namespace {
// SQLite folds only ASCII letters when it compares column names.
QString sqliteFolded(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}
} // namespace

void DBHelper::setInputHeaders(const QStringList &headers)
{
    m_inputHeaders = headers;
    m_inputColumns = columnsForHeaders(headers);
}

QStringList DBHelper::columnsForHeaders(const QStringList &headers)
{
    QStringList columns;
    columns.reserve(headers.size());
    // `key` and names equal but for letter case would make the table impossible to create:
    // such a column gets the first free name with "_1", "_2" ... appended.
    QSet<QString> taken{QStringLiteral("key")};
    for (QString header : headers) {
        const QString name = header.replace(QLatin1Char('~'), QLatin1Char('_'));
        QString column = name;
        for (int n = 1; taken.contains(sqliteFolded(column)); ++n)
            column = name + QLatin1Char('_') + QString::number(n);
        if (column != name)
            Console::line(QStringLiteral("Column %1 is stored as %2: its name is taken").arg(name, column));
        taken.insert(sqliteFolded(column));
        columns << column;
    }
    return columns;
}

void DBHelper::adoptLoad(const Load &load)
{
    m_inputHeaders = load.headers;
    m_inputColumns = load.columns;
    m_lastLoadReport = load.report;
}

QString DBHelper::inputColumnList() const
{
    return SqlConnection::quoteList(m_inputColumns);
}

QString DBHelper::inputPlaceholders() const
{
    QStringList marks;
    marks.reserve(m_inputColumns.size());
    for (int i = 0; i < m_inputColumns.size(); ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

bool DBHelper::createTable(const QString &table, const QString &keyDeclaration, const QStringList &columns,
                           const QString &connection)
{
    const QString quotedTable = SqlConnection::quote(table);
    QString declared = keyDeclaration;
    if (!columns.isEmpty())
        declared += QStringLiteral(", ") + SqlConnection::quoteList(columns);
    // Drop and create as one write, so that a refused write leaves the old table in place.
    WriteGate::Hold hold(m_writeGate);
    if (!hold) {
        reportRefusedWrite();
        return false;
    }
    executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quotedTable), {}, connection);
    QSqlQuery query = executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, declared), {}, connection);
    return query.isActive();
}

bool DBHelper::createInputTable(const QString &connection)
{
    return createTable(m_inputTable, kCreateKey, m_inputColumns, connection);
}

bool DBHelper::createFilteredTable(const QString &connection)
{
    return createTable(m_filteredTable, kCreateKey, m_inputColumns, connection);
}

bool DBHelper::createTempResults(const QString &connection)
{
    return createTable(m_tempResults, kTempKey, m_inputColumns, connection);
}

bool DBHelper::createDataTables(const QStringList &columns, const QString &connection)
{
    const bool input = createTable(m_inputTable, kCreateKey, columns, connection);
    const bool filtered = createTable(m_filteredTable, kCreateKey, columns, connection);
    const bool temp = createTable(m_tempResults, kTempKey, columns, connection);
    return input && filtered && temp;
}

QStringList DBHelper::getInputTableColumns(const QString &connection)
{
    QStringList columns;
    // A table-valued pragma lets the table name be bound instead of spliced into the text.
    QSqlQuery query = executeQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {m_inputTable},
                                   connection);
    while (query.next()) {
        const QString name = query.value(0).toString();
        if (name != QLatin1String("key"))
            columns << name;
    }
    return columns;
}

std::optional<ParsedDateTime> DBHelper::getDateTimeStartValue(const QString &column)
{
    return dateTimeAtEnd(column, false);
}

std::optional<ParsedDateTime> DBHelper::getDateTimeEndValue(const QString &column)
{
    return dateTimeAtEnd(column, true);
}

std::optional<ParsedDateTime> DBHelper::dateTimeAtEnd(const QString &column, bool last)
{
    const QString input = SqlConnection::quote(m_inputTable);
    const QString statement = QStringLiteral("SELECT %1.%2 FROM %1 ORDER BY %1.\"key\" %3 LIMIT 1")
                                  .arg(input, SqlConnection::quote(column), last ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    SqliteRowCursor cursor(SqlConnection::handle(database()), statement);
    CellRow row;
    ParsedDateTime value;
    if (!cursor.next(row)) {
        if (cursor.hasError())
            Console::line(QStringLiteral("%1\nSQL error executeQuery from %2").arg(cursor.errorString(), statement));
        return std::nullopt;
    }
    if (DateTimeCell::read(row[0], DateTimeParser(), value) != DateTimeCell::Kind::Value)
        return std::nullopt;
    return value;
}

QString DBHelper::showInputTableView(const QString &nav, int limit)
{
    return showTablePage(m_inputPager, m_inputTable, m_inputRowsTotal.load(), nav, limit);
}

QString DBHelper::showFilteredTableView(const QString &nav, int limit)
{
    return showTablePage(m_filteredPager, m_filteredTable, m_filteredRowsTotal, nav, limit, m_filteredSeed);
}

QString DBHelper::showTablePage(Pager &pager, const QString &table, qint64 total, const QString &nav, int limit,
                                std::optional<quint64> seed)
{
    pager.setTotal(total);
    pager.turn(nav, limit);
    if (!tableExists(table)) {
        // Before any load there is nothing to page: an empty view, not a failing statement.
        pager.clear();
        return QStringLiteral("0");
    }
    // The filtered rows' positions, written by Apply, make any page a look-up of its own rows.
    const QString statement = table == m_filteredTable && FilteredPositions::usable(database(), table, total)
                                  ? FilteredPositions::pageSelect(table, total, pager.offset(), limit, seed)
                              : seed ? SqlConnection::shuffledPageSelect(table, *seed, limit, pager.offset())
                                     : QStringLiteral("SELECT * FROM %1 LIMIT %2 OFFSET %3")
                                         .arg(SqlConnection::quote(table))
                                         .arg(limit)
                                         .arg(pager.offset());
    pager.numberRows();
    return pager.label(executeSQLModelQuery(statement, pager.model()));
}

bool DBHelper::tableExists(const QString &table)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

qint64 DBHelper::countRows(const QString &table, qint64 storedTotal)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(table))) || !query.next()) {
        Console::line(QStringLiteral("died at SELECT COUNT(*)"));
        return storedTotal;
    }
    return query.value(0).toLongLong();
}

qint64 DBHelper::getTotalInputRows()
{
    m_inputRowsTotal.store(countRows(m_inputTable, m_inputRowsTotal.load()));
    return m_inputRowsTotal.load();
}

qint64 DBHelper::getTotalFilteredRows()
{
    m_filteredRowsTotal = countRows(m_filteredTable, m_filteredRowsTotal);
    return m_filteredRowsTotal;
}

void DBHelper::clearTempResults()
{
    executeQuery(QStringLiteral("DELETE FROM %1").arg(SqlConnection::quote(m_tempResults)));
}

int DBHelper::clearFilteredTable()
{
    executeQuery(QStringLiteral("DELETE FROM %1").arg(SqlConnection::quote(m_filteredTable)));
    m_filteredPager.setOffset(0);
    m_filteredRowsTotal = 0;
    return 0;
}

void DBHelper::appendToTempResults(const QString &keySelect, const QVariantList &values)
{
    // IN reads each input row once, so a panel that kept several items of a row adds its key once.
    const QString columns = SqlConnection::quoteList(QStringList{QStringLiteral("key")} + getInputTableColumns());
    executeQuery(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" IN (%4)")
                     .arg(SqlConnection::quote(m_tempResults), columns, SqlConnection::quote(m_inputTable), keySelect),
                 values);
    commitOpenTransaction();
}

QString DBHelper::groupKeysSelect() const
{
    return QStringLiteral("SELECT \"key\" FROM %1 GROUP BY \"key\" HAVING COUNT(*) >= ?")
        .arg(SqlConnection::quote(m_tempResults));
}

void DBHelper::addToFilteredResults(int n)
{
    // The row comes from input, not tempResults: whole lists and stored values, whichever panels kept it.
    const QString columns = SqlConnection::quoteList(QStringList{QStringLiteral("key")} + getInputTableColumns());
    executeQuery(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" IN (%4)")
                     .arg(SqlConnection::quote(m_filteredTable), columns, SqlConnection::quote(m_inputTable),
                          groupKeysSelect()),
                 {n});
    commitOpenTransaction();
}

void DBHelper::commitOpenTransaction()
{
    // A transaction of the caller's own (WriteTransaction) ends where the caller says.
    if (m_writeTransactions > 0)
        return;
    sqlite3 *db = SqlConnection::handle(database());
    if (db && sqlite3_get_autocommit(db) == 0)
        executeQuery(QStringLiteral("commit"));
}

void DBHelper::cleanFilteredTable(bool hashtags, bool urls, bool handles, const QString &connection)
{
    // The columns as the table has them; the helper's own list belongs to the last load.
    TextCleaner(*this, connection, hashtags, urls, handles).cleanTable(m_filteredTable, getInputTableColumns(connection));
}

void DBHelper::dropTables()
{
    clearModels();
    // Every writer has been stopped by the caller; the gate keeps out whatever writes next.
    WriteGate::Hold hold(m_writeGate);
    if (!hold) {
        reportRefusedWrite();
        return;
    }
    // Dropping a table reads every page of it (seconds for a million rows); when no other connection
    // has the file open, a new empty file takes its place at once.
    if (SqlConnection::openConnections(m_databasePath) == 0 && DatabaseFile(*this).replaceByEmptyFile())
        return;
    const auto names = [this](const QString &type) {
        QStringList found;
        QSqlQuery query = executeQuery(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'"), {type});
        while (query.next())
            found << query.value(0).toString();
        return found;
    };
    const QStringList kinds{QStringLiteral("trigger"), QStringLiteral("index"), QStringLiteral("view"),
                            QStringLiteral("table")};
    for (const QString &kind : kinds) {
        for (const QString &name : names(kind))
            executeQuery(QStringLiteral("DROP %1 IF EXISTS %2").arg(kind.toUpper(), SqlConnection::quote(name)));
    }
    executeQuery(QStringLiteral("VACUUM"));
}

void DBHelper::writeLoadDescription(const Load &load, const std::vector<FileDigester::Digest> &digests)
{
    WriteGate::Hold hold(m_writeGate);
    if (!hold || !LoadDescription::of(load, digests).write(load.connection))
        Console::line(QStringLiteral("The load's description could not be written."));
}

void DBHelper::populate(Load &load)
{
    // The files are digested on a thread of their own while the loop reads them.
    FileDigester digester(LoadDescription::filesOf(load), load.stop);
    InsertLoop loop(load, m_writeGate, m_inputTable, m_inputRowsTotal,
                    [this](double percent) { emit signalProgress(percent); });
    const qint64 stored = loop.run();
    writeLoadDescription(load, digester.results());
    emit signalLoadReport(load.report);
    emit signalTotalRows(stored);
}

void DBHelper::clearModels()
{
    for (Pager *pager : {&m_inputPager, &m_filteredPager}) {
        pager->clear();
    }
}

namespace {

// True when the prepared statement may change the database: it then passes the write gate.
// Transaction statements count as reads (SQLite's own view); whoever opens a transaction holds
// the gate for all of it (WriteTransaction).
bool writes(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return true;
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    return statement && sqlite3_stmt_readonly(statement) == 0;
}

} // namespace

bool DBHelper::refusedForBusy(const QSqlQuery &query)
{
    // SQLITE_BUSY and SQLITE_LOCKED: the busy time-out, the last guard behind the gate, ran out.
    const QString code = query.lastError().nativeErrorCode();
    if (code != QLatin1String("5") && code != QLatin1String("6"))
        return false;
    reportRefusedWrite();
    return true;
}

QSqlQuery DBHelper::executeQuery(const QString &statement, const QVariantList &values, const QString &connection)
{
    QSqlQuery query(connectionFor(connection));
    query.setForwardOnly(true);
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        std::optional<WriteGate::Hold> hold;
        if (writes(query))
            hold.emplace(m_writeGate);
        if (hold && !*hold) {
            Console::line(QStringLiteral("The working database stayed busy: not run: %1").arg(statement));
            if (connection.isEmpty())
                ++m_failedStatements;
            reportRefusedWrite();
            return QSqlQuery(connectionFor(connection));
        }
        ok = query.exec();
        if (hold && connection.isEmpty()) {
            hold.reset();
            checkpointOutsideGate();
        }
    }
    if (!ok) {
        Console::line(query.lastError().text());
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
        if (connection.isEmpty())
            ++m_failedStatements;
        refusedForBusy(query);
        return QSqlQuery(connectionFor(connection));
    }
    return query;
}

QString DBHelper::busyWarningText()
{
    return QStringLiteral("The working database is busy, so the last change was not made; please try again.");
}

void DBHelper::reportRefusedWrite()
{
    // Queued even on the GUI thread: several refusals of one operation give one box.
    if (m_refusalPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refusalPending.store(false);
            emit signalWarning(busyWarningText());
        },
        Qt::QueuedConnection);
}

void DBHelper::checkpointOutsideGate()
{
    // Not inside a transaction of the connection nor with the gate held: after the write is over.
    sqlite3 *db = SqlConnection::handle(database());
    if (m_checkpointer && db && sqlite3_get_autocommit(db) != 0 && !m_writeGate.heldByThisThread())
        m_checkpointer->checkpoint();
}

int DBHelper::executeSQLModelQuery(const QString &statement, QSqlQueryModel *model)
{
    model->setQuery(statement, database());
    if (model->lastError().isValid()) {
        Console::line(model->lastError().text());
        Console::line(QStringLiteral("SQL error executing sqlmodel from %1").arg(statement));
    }
    while (model->canFetchMore())
        model->fetchMore();
    return model->rowCount();
}
