// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterTablePopulation.h"

#include <sqlite3.h>

#include <limits>

#include "Console.h"
#include "Global.h"
#include "database/SqlConnection.h"
#include "loading/StepTracker.h"

struct FilterTablePopulation::Statement {
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

namespace {

QString quotedList(const QStringList &columns)
{
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted << SqlConnection::quote(column);
    return quoted.join(QLatin1String(", "));
}

void reportFailure(sqlite3 *db, const QString &statement)
{
    Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
    Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
}

bool bindCell(sqlite3_stmt *statement, int index, const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null: return sqlite3_bind_null(statement, index) == SQLITE_OK;
    case CellValue::Kind::Integer: return sqlite3_bind_int64(statement, index, cell.integer) == SQLITE_OK;
    case CellValue::Kind::Real: return sqlite3_bind_double(statement, index, cell.real) == SQLITE_OK;
    case CellValue::Kind::Text:
        return sqlite3_bind_text64(statement, index, cell.text.data(), cell.text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8)
               == SQLITE_OK;
    }
    return false;
}

} // namespace

FilterTablePopulation::FilterTablePopulation(sqlite3 *db, const QString &inputTable, const QString &filterTable,
                                             const QStringList &columns, int filterColumn, qint64 inputRowsTotal)
    : m_db(db)
    , m_inputTable(inputTable)
    , m_filterTable(filterTable)
    , m_columns(columns)
    , m_filterColumn(filterColumn)
    , m_keyColumn(int(columns.indexOf(QStringLiteral("key"))))
    , m_inputRowsTotal(inputRowsTotal)
    , m_select(std::make_unique<Statement>())
    , m_insert(std::make_unique<Statement>())
{
}

FilterTablePopulation::~FilterTablePopulation() = default;

bool FilterTablePopulation::execute(sqlite3 *db, const QString &statement)
{
    if (!db) {
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
        return false;
    }
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    reportFailure(db, statement);
    return false;
}

bool FilterTablePopulation::prepare()
{
    // Key order is the stored order; reading from the last key seen lets every transaction end
    // its read before it commits and pick up where it stopped.
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE \"key\" > ? ORDER BY \"key\"")
                               .arg(quotedList(m_columns), SqlConnection::quote(m_inputTable));
    QStringList marks;
    for (int i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(SqlConnection::quote(m_filterTable), quotedList(m_columns),
                                    marks.join(QLatin1String(", ")));
    if (m_keyColumn < 0 || m_filterColumn < 0 || m_filterColumn >= m_columns.size()) {
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(select));
        return false;
    }
    if (sqlite3_prepare_v2(m_db, select.toUtf8().constData(), -1, &m_select->handle, nullptr) != SQLITE_OK) {
        reportFailure(m_db, select);
        return false;
    }
    if (sqlite3_prepare_v2(m_db, insert.toUtf8().constData(), -1, &m_insert->handle, nullptr) != SQLITE_OK) {
        reportFailure(m_db, insert);
        return false;
    }
    return true;
}

bool FilterTablePopulation::run(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop)
{
    m_written = 0;
    m_lastKey = std::numeric_limits<qint64>::min();
    m_tracker = std::make_unique<StepTracker>(QStringList(), m_inputRowsTotal);
    if (!m_db || !execute(m_db, QStringLiteral("DELETE FROM %1").arg(SqlConnection::quote(m_filterTable))))
        return false;
    if (!prepare())
        return false;
    while (runTransaction(step, progress, stop)) {
    }
    return true;
}

bool FilterTablePopulation::beginTransaction()
{
    m_writtenInTransaction = 0;
    m_readInTransaction = 0;
    // The write lock first, waiting through the busy time-out while another search commits; the
    // read that follows then sees the newest snapshot and the inserts cannot hit a stale one.
    return execute(m_db, QStringLiteral("begin immediate"));
}

void FilterTablePopulation::commitTransaction()
{
    execute(m_db, QStringLiteral("commit"));
}

bool FilterTablePopulation::runTransaction(const RowStep &step, const Progress &progress,
                                           const std::atomic<bool> *stop)
{
    if (!beginTransaction())
        return false;
    // A transaction ends after TRANSACTION_MAX_SIZE written rows, and also after as many rows read,
    // so that a search keeping few rows never holds the write lock for its whole pass.
    const qint64 batch = qMax(1, Global::General::TRANSACTION_MAX_SIZE);
    sqlite3_stmt *row = m_select->handle;
    sqlite3_bind_int64(row, 1, m_lastKey);
    int rc = SQLITE_ROW;
    bool more = false;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        m_lastKey = sqlite3_column_int64(row, m_keyColumn);
        ++m_readInTransaction;
        if (sqlite3_column_type(row, m_filterColumn) != SQLITE_NULL) {
            step(row);
            advanceProgress(progress);
        }
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        if (m_writtenInTransaction >= batch || m_readInTransaction >= batch) {
            more = true;
            break;
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(row)));
    sqlite3_reset(row);
    commitTransaction();
    return more;
}

void FilterTablePopulation::advanceProgress(const Progress &progress)
{
    if (m_written <= m_tracker->currentStep)
        return;
    m_tracker->update();
    // With no expected total every step would report 0: nothing worth a signal per row.
    if (m_tracker->maxRows > 0 && progress)
        progress(m_tracker->getProgress());
}

void FilterTablePopulation::insertRow()
{
    sqlite3_stmt *row = m_select->handle;
    for (int c = 0; c < m_columns.size(); ++c)
        sqlite3_bind_value(m_insert->handle, c + 1, sqlite3_column_value(row, c));
    executeInsert();
}

void FilterTablePopulation::insertRowWith(const CellValue &filterValue)
{
    sqlite3_stmt *row = m_select->handle;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (c == m_filterColumn)
            bindCell(m_insert->handle, c + 1, filterValue);
        else
            sqlite3_bind_value(m_insert->handle, c + 1, sqlite3_column_value(row, c));
    }
    executeInsert();
}

void FilterTablePopulation::executeInsert()
{
    // A refused row is reported and skipped; the search goes on.
    if (sqlite3_step(m_insert->handle) == SQLITE_DONE) {
        ++m_written;
        ++m_writtenInTransaction;
    } else {
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(m_insert->handle)));
    }
    sqlite3_reset(m_insert->handle);
}
