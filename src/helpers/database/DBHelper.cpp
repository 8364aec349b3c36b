// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/DBHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <sqlite3.h>

#include <QThread>

#include "BsonRowReader.h"
#include "Console.h"
#include "CsvReader.h"
#include "HeaderBoundReader.h"
#include "loading/ExcelRowReader.h"
#include "Global.h"
#include "JsonlRowReader.h"
#include "database/PagedQueryModel.h"
#include "database/PagedSortProxy.h"
#include "database/RecordInserter.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "dates/DateTimeCell.h"
#include "exports/TimeSeries.h"
#include "exports/GeoPointRows.h"
#include "loading/StepTracker.h"
#include "ThreadedRowReader.h"

namespace {

const QString kCreateKey = QStringLiteral("\"key\" INTEGER PRIMARY KEY");
const QString kTempKey = QStringLiteral("\"key\"");

QString quotedColumns(const QStringList &columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted << SqlConnection::quote(column);
    return quoted.join(QLatin1String(", "));
}

bool copyFileContents(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace

DBHelper::DBHelper(const QString &databasePath, const QString &displayName, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_displayName(displayName)
    , m_connectionName(QLatin1String(QSqlDatabase::defaultConnection))
{
    qRegisterMetaType<LoadReport>();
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
    return true;
}

void DBHelper::closeConnection()
{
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

void DBHelper::setInputSQLModel(QTableView *view)
{
    m_inputPager.view = view;
    m_inputPager.model = attachSQLModelToTableView(view);
}

void DBHelper::setFilteredSQLModel(QTableView *view)
{
    m_filteredPager.view = view;
    m_filteredPager.model = attachSQLModelToTableView(view);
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
    m_inputColumns.clear();
    m_inputColumns.reserve(headers.size());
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
        m_inputColumns << column;
    }
}

QString DBHelper::inputColumnList() const
{
    return quotedColumns(m_inputColumns);
}

QString DBHelper::inputPlaceholders() const
{
    QStringList marks;
    marks.reserve(m_inputColumns.size());
    for (int i = 0; i < m_inputColumns.size(); ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

bool DBHelper::createTable(const QString &table, const QString &keyDeclaration, const QString &connection)
{
    const QString quotedTable = SqlConnection::quote(table);
    executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quotedTable), {}, connection);
    QString columns = keyDeclaration;
    if (!m_inputColumns.isEmpty())
        columns += QStringLiteral(", ") + inputColumnList();
    QSqlQuery query = executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable, columns), {}, connection);
    return query.isActive();
}

bool DBHelper::createInputTable(const QString &connection)
{
    return createTable(m_inputTable, kCreateKey, connection);
}

bool DBHelper::createFilteredTable(const QString &connection)
{
    return createTable(m_filteredTable, kCreateKey, connection);
}

bool DBHelper::createTempResults(const QString &connection)
{
    return createTable(m_tempResults, kTempKey, connection);
}

QStringList DBHelper::getInputTableColumns()
{
    QStringList columns;
    // A table-valued pragma lets the table name be bound instead of spliced into the text.
    QSqlQuery query = executeQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {m_inputTable});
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

TimeSeries DBHelper::getTimeSeries(const std::vector<std::vector<PanelOutput>> &groups, const QString &column,
                                   const QString &rule)
{
    const std::optional<SamplingRule> sampling = SamplingRule::parse(rule);
    if (!sampling) {
        TimeSeries failed;
        failed.status = TimeSeries::Status::Failed;
        failed.message = QStringLiteral("Unknown sampling rule %1").arg(rule);
        Console::line(failed.message);
        return failed;
    }
    return TimeSeries::compute(*this, groups, column, *sampling);
}

QString DBHelper::showInputTableView(const QString &nav, int limit)
{
    return showTablePage(m_inputPager, m_inputTable, m_inputRowsTotal.load(), nav, limit);
}

QString DBHelper::showFilteredTableView(const QString &nav, int limit)
{
    return showTablePage(m_filteredPager, m_filteredTable, m_filteredRowsTotal, nav, limit);
}

QString DBHelper::showTablePage(Pager &pager, const QString &table, qint64 total, const QString &nav, int limit)
{
    if (nav == QLatin1String("first")) {
        pager.offset = 0;
    } else if (nav == QLatin1String("previous")) {
        pager.offset = pager.offset - limit <= 0 ? 0 : pager.offset - limit;
    } else if (nav == QLatin1String("next")) {
        // The last page begins at the last row and shows it alone.
        pager.offset = pager.offset + limit >= total ? total - 1 : pager.offset + limit;
    }
    if (!pager.model)
        return QStringLiteral("0");
    if (!tableExists(table)) {
        // Before any load there is nothing to page: an empty view, not a failing statement.
        pager.model->clear();
        return QStringLiteral("0");
    }
    if (pager.view)
        pager.view->setSortingEnabled(false);
    const QString statement = QStringLiteral("SELECT * FROM %1 LIMIT %2 OFFSET %3")
                                  .arg(SqlConnection::quote(table))
                                  .arg(limit)
                                  .arg(pager.offset);
    PagedQueryModel::setFirstRowNumber(pager.model, qMax<qint64>(pager.offset, 0) + 1);
    const int rows = executeSQLModelQuery(statement, pager.model);
    if (pager.view)
        pager.view->setSortingEnabled(true);
    return rows == 0 ? QStringLiteral("0") : QString::number(qMax<qint64>(pager.offset, 0) + 1);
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
    m_filteredPager.offset = 0;
    m_filteredRowsTotal = 0;
    return 0;
}

void DBHelper::appendToTempResults(const QString &keySelect, const QVariantList &values)
{
    // IN reads each input row once, so a panel that kept several items of a row adds its key once.
    const QString columns = quotedColumns(QStringList{QStringLiteral("key")} + getInputTableColumns());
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
    const QString columns = quotedColumns(QStringList{QStringLiteral("key")} + getInputTableColumns());
    executeQuery(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" IN (%4)")
                     .arg(SqlConnection::quote(m_filteredTable), columns, SqlConnection::quote(m_inputTable),
                          groupKeysSelect()),
                 {n});
    commitOpenTransaction();
}

QSqlQuery DBHelper::getGroupRows(int n, const QStringList &columns)
{
    return executeQuery(QStringLiteral("SELECT %1 FROM %2 WHERE \"key\" IN (%3) ORDER BY \"key\"")
                            .arg(quotedColumns(columns), SqlConnection::quote(m_inputTable), groupKeysSelect()),
                        {n});
}

void DBHelper::commitOpenTransaction()
{
    sqlite3 *db = SqlConnection::handle(database());
    if (db && sqlite3_get_autocommit(db) == 0)
        executeQuery(QStringLiteral("commit"));
}

void DBHelper::cleanFilteredTable(bool hashtags, bool urls, bool handles)
{
    m_inputColumns = getInputTableColumns();
    for (const QString &column : std::as_const(m_inputColumns)) {
        if (column.contains(QLatin1String("text")) || column.contains(QLatin1String("tweet")))
            cleanColumn(column, hashtags, urls, handles);
    }
}

void DBHelper::cleanColumn(const QString &column, bool hashtags, bool urls, bool handles)
{
    const QString select = QStringLiteral("SELECT \"key\", %1 FROM %2 WHERE \"key\" > ? ORDER BY \"key\" LIMIT ?")
                               .arg(SqlConnection::quote(column), SqlConnection::quote(m_filteredTable));
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"key\" = ?")
                               .arg(SqlConnection::quote(m_filteredTable), SqlConnection::quote(column));
    const int batch = qMax(1, Global::General::TRANSACTION_MAX_SIZE);
    QSqlDatabase db = database();
    qint64 lastKey = std::numeric_limits<qint64>::min();
    // Batches in key order: each is read whole before it is written, and its writes form one
    // transaction, so memory stays bounded and no read runs over rows being rewritten.
    for (;;) {
        QList<QPair<qint64, QVariant>> rows;
        QSqlQuery read = executeQuery(select, {lastKey, batch});
        while (read.next())
            rows.append({read.value(0).toLongLong(), read.value(1)});
        read.finish();
        if (rows.isEmpty())
            break;
        lastKey = rows.constLast().first;
        db.transaction();
        QSqlQuery write(db);
        write.prepare(update);
        for (const auto &[key, value] : std::as_const(rows)) {
            const QVariant cleaned = applyCleaningTools(value, hashtags, urls, handles);
            if (cleaned == value)
                continue;
            write.addBindValue(cleaned);
            write.addBindValue(key);
            if (!write.exec())
                Console::line(write.lastError().text());
        }
        db.commit();
        if (rows.size() < batch)
            break;
    }
}

QVariant DBHelper::applyCleaningTools(const QVariant &value, bool hashtags, bool urls, bool handles)
{
    if (value.isNull() || value.userType() != QMetaType::QString)
        return value;
    static const QRegularExpression hashtag(QStringLiteral("#[^\\s]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression url(QStringLiteral(
        "http[s]?://(?:[a-zA-Z]|[0-9]|[$-_@.&+]|[!*\\(\\),]|(?:%[0-9a-fA-F][0-9a-fA-F]))+"));
    static const QRegularExpression handle(QStringLiteral("@[^\\s]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = value.toString();
    const auto strip = [&text](const QRegularExpression &pattern) {
        if (!pattern.isValid()) {
            Console::line(pattern.errorString());
            return false;
        }
        text.remove(pattern);
        return true;
    };
    if ((hashtags && !strip(hashtag)) || (urls && !strip(url)) || (handles && !strip(handle)))
        return text.trimmed();
    return text.trimmed();
}

void DBHelper::dropTables()
{
    clearModels();
    QSqlDatabase db = database();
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

bool DBHelper::saveDatabaseCopy(const QString &path)
{
    // Rows committed by any connection may still sit in the WAL; fold them into the main file
    // first, so the byte copy holds all of them.
    QSqlQuery checkpoint = executeQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!checkpoint.next() || checkpoint.value(0).toInt() != 0) {
        Console::line(QStringLiteral("The working database could not be checkpointed before the copy"));
        return false;
    }
    checkpoint.finish();
    return copyFileContents(m_databasePath, path);
}

bool DBHelper::isImportableDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return false;
    file.close();
    bool holdsInput = false;
    {
        SqlConnection probe(QString(), QStringLiteral("import-check"));
        QSqlDatabase db = probe.database();
        db.close();
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            holdsInput = query.exec(QStringLiteral(
                             "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'input'"))
                         && query.next();
        }
    }
    return holdsInput;
}

bool DBHelper::switchDB(const QString &path, QTableView *inputView, QTableView *filteredView)
{
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(m_databasePath).canonicalFilePath()
        || !isImportableDatabase(path))
        return false;
    // Stage the copy beside the working file; the working file is replaced only when it is whole.
    const QString staged = m_databasePath + QStringLiteral(".import");
    QFile::remove(staged);
    if (!copyFileContents(path, staged)) {
        QFile::remove(staged);
        return false;
    }
    clearModels();
    closeConnection();
    QFile::remove(m_databasePath + QStringLiteral("-wal"));
    QFile::remove(m_databasePath + QStringLiteral("-shm"));
    QFile::remove(m_databasePath);
    const bool replaced = QFile::rename(staged, m_databasePath);
    if (!replaced)
        QFile::remove(staged);
    openConnection();
    m_inputPager.offset = 0;
    m_filteredPager.offset = 0;
    if (inputView)
        setInputSQLModel(inputView);
    if (filteredView)
        setFilteredSQLModel(filteredView);
    return replaced;
}

void DBHelper::populateJSONLTable(const QStringList &files, const QStringList &headers, const QString &connection)
{
    runInsertLoop(files, {QStringLiteral("jsonl")},
                  [&headers](const QString &) { return std::make_unique<JsonlRowReader>(headers); }, connection);
}

void DBHelper::populateBSONTable(const QStringList &files, const QStringList &headers, const QString &connection)
{
    runInsertLoop(files, {QStringLiteral("bson"), QStringLiteral("document")},
                  [&headers](const QString &) { return std::make_unique<BsonRowReader>(headers); }, connection);
}

void DBHelper::populateExcelTable(const QStringList &files, const QString &connection)
{
    const QStringList headers = m_inputHeaders;
    runInsertLoop(files, {QStringLiteral("excel"), QStringLiteral("row"), 1, false},
                  [headers](const QString &file) {
                      return std::make_unique<HeaderBoundReader>(ExcelRowReader::forFile(file), headers,
                                                                 HeaderNames::Kind::Excel);
                  },
                  connection);
}

void DBHelper::populateCSVTSVTable(const QStringList &files, const QString &format, const QString &connection)
{
    const bool csv = format == QLatin1String("csv");
    const QStringList headers = m_inputHeaders;
    runInsertLoop(files, {csv ? QStringLiteral("csv") : QStringLiteral("tsv"), QStringLiteral("line"), 1, true},
                  [csv, headers](const QString &) {
                      return std::make_unique<HeaderBoundReader>(std::make_unique<CsvReader>(csv ? ',' : '\t'), headers,
                                                                 HeaderNames::Kind::Csv);
                  },
                  connection);
}

void DBHelper::loadFailed(const QString &file, const QString &reason)
{
    // Readers often name the file in their reason already.
    QString why = reason;
    if (why.startsWith(file + QStringLiteral(": ")))
        why = why.mid(file.size() + 2);
    Console::line(QStringLiteral("%1 could not be loaded: %2").arg(file, why));
    m_lastLoadReport.fileFailed(file, why);
}

namespace {

LoadReport::Kind reportKindOf(RowReader::SkipKind kind)
{
    switch (kind) {
    case RowReader::SkipKind::NotUtf8:
        return LoadReport::Kind::NotUtf8;
    case RowReader::SkipKind::WrongColumnCount:
        return LoadReport::Kind::WrongColumnCount;
    case RowReader::SkipKind::Blank:
    case RowReader::SkipKind::Unreadable:
        break;
    }
    return LoadReport::Kind::Unreadable;
}

} // namespace

/// What the insert loop carries from file to file.
struct DBHelper::InsertState {
    RecordInserter &inserter;
    StepTracker &tracker;
    qint64 total = 0;
    int inTransaction = 0;
    int transactionSize = 1;
    bool interrupted = false;
};

void DBHelper::runInsertLoop(const QStringList &files, const LoopRules &rules, const ReaderFactory &makeReader,
                             const QString &connection)
{
    m_lastLoadReport = LoadReport();
    m_lastLoadReport.setPositionName(rules.positionName);
    StepTracker tracker(files, 0, 100, rules.ftype);
    m_inputRowsTotal.store(0);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(SqlConnection::quote(m_inputTable), inputColumnList(), inputPlaceholders());
    RecordInserter inserter(SqlConnection::handle(connectionFor(connection)), insert,
                            static_cast<int>(m_inputColumns.size()));
    InsertState state{inserter, tracker};
    state.transactionSize = qMax(1, Global::General::TRANSACTION_MAX_SIZE);
    for (const QString &file : files) {
        std::unique_ptr<RowReader> inner = makeReader(file);
        if (!inner) {
            loadFailed(file, QStringLiteral("unknown file type"));
            continue;
        }
        // Decoding runs ahead on a second core while this thread inserts.
        ThreadedRowReader reader(std::move(inner));
        if (!reader.open(file)) {
            loadFailed(file, reader.errorString());
            continue;
        }
        inserter.execute("begin");
        inserter.prepare();
        const bool goOn = insertFile(file, reader, rules, state);
        inserter.execute("commit");
        if (!goOn)
            break;
    }
    m_lastLoadReport.setStoredRows(state.total);
    emit signalLoadReport(m_lastLoadReport);
    emit signalTotalRows(state.total);
}

bool DBHelper::insertFile(const QString &file, RowReader &reader, const LoopRules &rules, InsertState &state)
{
    QThread *thread = QThread::currentThread();
    CellRow row;
    qint64 attempt = rules.firstAttempt - 1;
    // Readers that cannot tell where a record began leave the record's number, header included.
    const auto position = [&reader, &attempt] { return reader.recordPosition() > 0 ? reader.recordPosition() : attempt + 1; };
    for (;;) {
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End)
            return true;
        if (status == RowReader::Status::Error) {
            loadFailed(file, reader.errorString());
            return true;
        }
        ++attempt;
        if (status == RowReader::Status::Skipped) {
            // A blank line holds no record: nothing is lost with it.
            if (reader.skipKind() != RowReader::SkipKind::Blank)
                m_lastLoadReport.leftOut(file, reportKindOf(reader.skipKind()), position());
            if (rules.reportRejected && reader.skipKind() == RowReader::SkipKind::WrongColumnCount)
                Console::line(QStringLiteral("SQL error executeQuery reading row %1").arg(attempt));
            continue;
        }
        if (!state.inserter.insert(row)) {
            if (rules.reportRejected) {
                Console::line(state.inserter.errorString());
                Console::line(QStringLiteral("SQL error executeQuery reading row %1").arg(attempt));
            } else {
                Console::line(QStringLiteral("%1: a record was refused: %2").arg(file, state.inserter.errorString()));
            }
            m_lastLoadReport.leftOut(file, LoadReport::Kind::Rejected, position());
            continue;
        }
        m_inputRowsTotal.store(++state.total, std::memory_order_relaxed);
        if (++state.inTransaction >= state.transactionSize) {
            state.inserter.execute("commit");
            state.inTransaction = 0;
            state.inserter.execute("begin");
            state.inserter.prepare();
        }
        if (state.total > state.tracker.currentStep) {
            state.tracker.update();
            emit signalProgress(state.tracker.getProgress());
        }
        // A reset waiting for this load asks it to stop; asking costs a lock, so not every row.
        if ((state.total & 4095) == 0 && thread->isInterruptionRequested())
            return false;
    }
}

QSqlQueryModel *DBHelper::attachSQLModelToTableView(QTableView *view)
{
    auto *model = new PagedQueryModel(view);
    auto *proxy = new PagedSortProxy(view);
    proxy->setSourceModel(model);
    QAbstractItemModel *previous = view->model();
    view->setModel(proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (auto *previousProxy = qobject_cast<QSortFilterProxyModel *>(previous)) {
        if (previousProxy->parent() == view) {
            if (QAbstractItemModel *source = previousProxy->sourceModel(); source && source->parent() == view)
                delete source;
            delete previousProxy;
        }
    }
    return model;
}

void DBHelper::clearModels()
{
    for (Pager *pager : {&m_inputPager, &m_filteredPager}) {
        if (pager->model)
            pager->model->clear();
    }
}

QSqlQuery DBHelper::executeQuery(const QString &statement, const QVariantList &values, const QString &connection)
{
    QSqlQuery query(connectionFor(connection));
    query.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(statement);
    } else if (query.prepare(statement)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        Console::line(query.lastError().text());
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
        return QSqlQuery(connectionFor(connection));
    }
    return query;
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

bool DBHelper::createGraphTables(const QString &nodeTable, const QString &edgeTable, const QStringList &sourceColumns,
                                 const QStringList &targetColumns, const QStringList &attributeColumns,
                                 const QList<bool> &sourceFlags, const QList<bool> &targetFlags)
{
    QList<GraphRelationship> relationships;
    for (int i = 0; i < qMin(sourceColumns.size(), targetColumns.size()); ++i)
        relationships << GraphRelationship{sourceColumns.at(i), targetColumns.at(i), sourceFlags.value(i),
                                           targetFlags.value(i)};
    return m_graphTables.create(*this, nodeTable, edgeTable, relationships, attributeColumns);
}

std::vector<GraphNodeEntry> DBHelper::getGraphNodes()
{
    return m_graphTables.nodes(*this);
}

std::vector<GraphEdgeEntry> DBHelper::getGraphEdges()
{
    return m_graphTables.edges(*this);
}

std::unique_ptr<GeoPointRows> DBHelper::getGeo(const std::vector<std::function<void()>> &outputs, const QString &lat,
                                               const QString &lon, const QString &label)
{
    return std::make_unique<GeoPointRows>(*this, outputs, lat, lon, label);
}
