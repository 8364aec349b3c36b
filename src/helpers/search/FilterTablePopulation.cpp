// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterTablePopulation.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include "Console.h"
#include "Global.h"
#include "database/SqlConnection.h"
#include "database/SqliteStatement.h"
#include "database/WalCheckpointer.h"
#include "database/WriteGate.h"
#include "search/RunningTally.h"
#include "database/StepTracker.h"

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

} // namespace

FilterTablePopulation::FilterTablePopulation(sqlite3 *db, WriteGate &gate, const Tables &tables,
                                             const QStringList &columns, int filterColumn, qint64 inputRowsTotal,
                                             RunningTally *tally)
    : m_db(db)
    , m_gate(gate)
    , m_tables(tables)
    , m_columns(columns)
    , m_filterColumn(filterColumn)
    , m_keyColumn(int(columns.indexOf(QStringLiteral("key"))))
    , m_inputRowsTotal(inputRowsTotal)
    , m_tally(tally)
    , m_checkpointer(std::make_unique<WalCheckpointer>(db))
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
    const QString input = QStringLiteral("main.") + SqlConnection::quote(m_tables.input);
    if (m_keyColumn < 0 || m_filterColumn < 0 || m_filterColumn >= m_columns.size()) {
        Console::line(QStringLiteral("SQL error executeQuery from SELECT %1 FROM %2").arg(quotedList(m_columns), input));
        return false;
    }
    const QString columns = quotedList(m_columns);
    // The columns of a kept list item's row: its own item in place of the list.
    QStringList replaced;
    for (int i = 0; i < m_columns.size(); ++i)
        replaced << (i == m_filterColumn ? QStringLiteral("?2") : SqlConnection::quote(m_columns.at(i)));
    const QString filter = QStringLiteral("main.") + SqlConnection::quote(m_tables.filter);
    const std::pair<SqliteStatement *, QString> statements[] = {
        // Key order is the stored order; reading from the last key seen lets every batch end its
        // read before it writes and pick up where it stopped. Only the key and the filter value
        // are read for every row; a kept row is copied whole by its key.
        {&m_select, QStringLiteral("SELECT \"key\", %1 FROM %2 WHERE \"key\" > ? ORDER BY \"key\"")
                             .arg(SqlConnection::quote(m_columns.at(m_filterColumn)), input)},
        {&m_insert, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" = ?1")
                             .arg(filter, columns, input)},
        {&m_insertWith, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE \"key\" = ?1")
                                 .arg(filter, columns, replaced.join(QLatin1String(", ")), input)},
        // Rows read one after another and kept whole go in with one statement: a range of keys
        // holds exactly those rows, as the read went through them in key order.
        {&m_insertRange, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" BETWEEN ?1 AND ?2 "
                                             "ORDER BY \"key\"")
                                  .arg(filter, columns, input)},
    };
    for (const auto &[statement, text] : statements) {
        if (!statement->prepare(m_db, text))
            return false;
    }
    if (m_tables.keys.isEmpty())
        return true;
    // A list panel keeps a row once per item: the key goes in once.
    const QString keys = QStringLiteral("main.") + SqlConnection::quote(m_tables.keys);
    const std::pair<SqliteStatement *, QString> keyStatements[] = {
        {&m_insertKey, QStringLiteral("INSERT OR IGNORE INTO %1 (\"key\") VALUES (?1)").arg(keys)},
        {&m_insertKeyRange, QStringLiteral("INSERT OR IGNORE INTO %1 (\"key\") SELECT \"key\" FROM %2 "
                                                "WHERE \"key\" BETWEEN ?1 AND ?2")
                                     .arg(keys, input)},
    };
    for (const auto &[statement, text] : keyStatements) {
        if (!statement->prepare(m_db, text))
            return false;
    }
    return true;
}

QStringList FilterTablePopulation::clearedTables() const
{
    QStringList tables = QStringList{m_tables.filter} + m_tables.alsoCleared;
    if (!m_tables.keys.isEmpty())
        tables << m_tables.keys;
    return tables;
}

namespace {

// The name under which a table's rows of the last search wait for their removal.
QString setAsideName(const QString &table)
{
    return table + QStringLiteral("_old");
}

} // namespace

bool FilterTablePopulation::queryText(const QString &statement, const QString &bound, QString *text)
{
    SqliteStatement query;
    if (!query.prepare(m_db, statement))
        return false;
    const QByteArray value = bound.toUtf8();
    if (!bound.isNull())
        query.bindText(1, std::string_view(value.constData(), size_t(value.size())));
    if (sqlite3_step(query.handle()) != SQLITE_ROW)
        return false;
    if (text)
        *text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query.handle(), 0)));
    return true;
}

bool FilterTablePopulation::clearTables(const std::atomic<bool> *stop)
{
    // What a stopped search set aside and left goes first.
    if (!dropSetAside(stop))
        return false;
    // Emptying a large table takes SQLite seconds (it visits every page), and emptying it in parts
    // would show readers a mix of two searches. So a table that holds rows is set aside under
    // another name and a new empty one, made as the old one was, takes its name: one short write.
    // The old rows are removed in batches once the search is done (dropSetAside).
    WriteGate::Hold hold(m_gate, WriteGate::Milliseconds(-1), stop);
    if (!hold || !execute(m_db, QStringLiteral("begin immediate")))
        return false;
    // A panel taken over from an older saved database has no key table yet.
    if (!m_tables.keys.isEmpty()
        && !execute(m_db, QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (\"key\" INTEGER PRIMARY KEY)")
                              .arg(SqlConnection::quote(m_tables.keys)))) {
        execute(m_db, QStringLiteral("rollback"));
        return false;
    }
    for (const QString &table : clearedTables()) {
        const QString quoted = QStringLiteral("main.") + SqlConnection::quote(table);
        if (!queryText(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoted), QString(), nullptr))
            continue;
        QString schema;
        if (!queryText(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?"), table,
                       &schema)
            || !execute(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted, SqlConnection::quote(setAsideName(table))))
            || !execute(m_db, schema)) {
            execute(m_db, QStringLiteral("rollback"));
            return false;
        }
    }
    if (!execute(m_db, QStringLiteral("commit")))
        return false;
    m_keysReady = !m_tables.keys.isEmpty();
    return true;
}

bool FilterTablePopulation::dropSetAside(const std::atomic<bool> *stop)
{
    for (const QString &table : clearedTables()) {
        const QString old = setAsideName(table);
        if (!queryText(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?"), old,
                       nullptr))
            continue;
        // Emptied in batches, the table is then dropped at once.
        if (!emptyTable(old, stop))
            return false;
        WriteGate::Hold hold(m_gate, WriteGate::Milliseconds(-1), stop);
        if (!hold || !execute(m_db, QStringLiteral("DROP TABLE main.%1").arg(SqlConnection::quote(old))))
            return false;
    }
    return true;
}

bool FilterTablePopulation::emptyTable(const QString &table, const std::atomic<bool> *stop)
{
    // In batches of the gate, a range of row numbers at a time.
    const QString quoted = QStringLiteral("main.") + SqlConnection::quote(table);
    SqliteStatement bounds;
    SqliteStatement erase;
    if (!bounds.prepare(m_db, QStringLiteral("SELECT min(rowid), max(rowid) FROM %1").arg(quoted))
        || !erase.prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE rowid < ?").arg(quoted)))
        return false;
    if (sqlite3_step(bounds.handle()) != SQLITE_ROW || sqlite3_column_type(bounds.handle(), 0) == SQLITE_NULL)
        return true;
    const sqlite3_int64 first = sqlite3_column_int64(bounds.handle(), 0);
    const sqlite3_int64 last = sqlite3_column_int64(bounds.handle(), 1);
    sqlite3_reset(bounds.handle());
    constexpr sqlite3_int64 chunk = 2000;
    WriteGate::Batches batches(m_gate, stop);
    bool open = false;
    for (sqlite3_int64 below = first + chunk;; below += chunk) {
        if (!open) {
            if (!batches.next())
                return false;
            if (!execute(m_db, QStringLiteral("begin immediate")))
                return false;
            open = true;
        }
        erase.bindInteger(1, below);
        if (!stepStatement(erase)) {
            execute(m_db, QStringLiteral("rollback"));
            return false;
        }
        const bool done = below > last;
        if (done || batches.due()) {
            if (!execute(m_db, QStringLiteral("commit"))) {
                execute(m_db, QStringLiteral("rollback"));
                return false;
            }
            open = false;
            batches.release();
            m_checkpointer->checkpoint();
        }
        if (done)
            return true;
    }
}

bool FilterTablePopulation::run(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop,
                                const Committed &committed)
{
    m_written = 0;
    m_refused = false;
    m_keysReady = false;
    m_anyKeyWritten = false;
    m_lastKey = std::numeric_limits<qint64>::min();
    m_tracker = std::make_unique<StepTracker>(QStringList(), m_inputRowsTotal);
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    if (!m_db)
        return false;
    if (!clearTables(stop)) {
        m_refused = !stopped();
        return false;
    }
    if (m_tally && !m_tally->clear(m_db, m_gate, stop)) {
        m_refused = !stopped();
        return false;
    }
    if (committed)
        committed();
    if (!prepare())
        return false;
    for (bool more = true; more;) {
        if (!readBatch(step, progress, stop, more))
            return false;
        if (stopped())
            return true;
        if (!writeBatch(stop, committed)) {
            m_refused = !stopped();
            return true;
        }
    }
    return true;
}

bool FilterTablePopulation::stepStatement(SqliteStatement &statement)
{
    const int rc = sqlite3_step(statement.handle());
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok)
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(statement.handle())));
    sqlite3_reset(statement.handle());
    return ok;
}

bool FilterTablePopulation::readBatch(const RowStep &step, const Progress &progress, const std::atomic<bool> *stop,
                                      bool &more)
{
    more = false;
    m_kept.clear();
    // A batch reads for about one batch time of the gate, and at most TRANSACTION_MAX_SIZE rows
    // read or kept.
    const size_t cap = size_t(qMax(1, Global::General::TRANSACTION_MAX_SIZE));
    const auto batchTime = m_gate.batchTime();
    const auto started = std::chrono::steady_clock::now();
    m_row = m_select.handle();
    sqlite3_bind_int64(m_row, 1, m_lastKey);
    size_t read = 0;
    m_read = 0;
    int rc = SQLITE_ROW;
    bool readAny = false;
    while ((rc = sqlite3_step(m_row)) == SQLITE_ROW) {
        readAny = true;
        m_lastKey = sqlite3_column_int64(m_row, 0);
        ++read;
        ++m_read;
        if (sqlite3_column_type(m_row, FilterValueColumn) != SQLITE_NULL) {
            step(m_row);
            advanceProgress(progress);
        }
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        if (m_kept.size() >= cap || read >= cap
            || ((read & 31) == 0 && std::chrono::steady_clock::now() - started >= batchTime)) {
            more = true;
            break;
        }
    }
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (failed)
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(m_row)));
    // The read ends before any write: the write transaction then sees the newest snapshot.
    sqlite3_reset(m_row);
    m_row = nullptr;
    // An input that cannot be read at all leaves the tables empty; one that fails later keeps
    // what was read before.
    return !failed || readAny || m_lastKey != std::numeric_limits<qint64>::min();
}

bool FilterTablePopulation::writeBatch(const std::atomic<bool> *stop, const Committed &committed)
{
    WriteGate::Batches batches(m_gate, stop);
    std::vector<RunningTally::Kept> tallied;
    for (size_t next = 0; next < m_kept.size();) {
        if (!batches.next())
            return false;
        // The write lock, waiting through the busy time-out if someone outside the gate holds it.
        if (!execute(m_db, QStringLiteral("begin immediate")))
            return false;
        tallied.clear();
        for (size_t sinceCheck = 0; next < m_kept.size();) {
            const size_t end = runEnd(next);
            if (!writeRun(next, end, tallied)) {
                // A run the database refuses goes row by row: a refused row is reported and
                // skipped, the search goes on.
                for (size_t i = next; i < end; ++i)
                    writeOne(m_kept[i], tallied);
            }
            sinceCheck += end - next;
            next = end;
            if (sinceCheck >= 64) {
                sinceCheck = 0;
                // A stopped search's rows are about to go: nothing more is written.
                if (stop && stop->load(std::memory_order_relaxed)) {
                    execute(m_db, QStringLiteral("rollback"));
                    return false;
                }
                if (batches.due())
                    break;
            }
        }
        if (!execute(m_db, QStringLiteral("commit"))) {
            execute(m_db, QStringLiteral("rollback"));
            return false;
        }
        batches.release();
        m_checkpointer->checkpoint();
        if (m_tally) {
            m_tally->add(tallied, m_db);
            // Past its budget the tally moves its counts into the database, in batches of the gate.
            if (m_tally->full() && !m_tally->spill(m_db, m_gate, stop, [this] { m_checkpointer->checkpoint(); }))
                return false;
        }
        if (committed)
            committed();
    }
    return true;
}

size_t FilterTablePopulation::runEnd(size_t first) const
{
    // At most a few thousand rows a statement, so that stop and the gate's batch time are still
    // looked at often.
    constexpr size_t longest = 4096;
    size_t end = first + 1;
    if (m_kept[first].replaced)
        return end;
    while (end < m_kept.size() && end - first < longest && !m_kept[end].replaced
           && m_kept[end].read == m_kept[end - 1].read + 1)
        ++end;
    return end;
}

bool FilterTablePopulation::writeRun(size_t first, size_t end, std::vector<RunningTally::Kept> &tallied)
{
    if (end - first == 1) {
        writeOne(m_kept[first], tallied);
        return true;
    }
    const qint64 from = m_kept[first].key;
    const qint64 to = m_kept[end - 1].key;
    sqlite3_stmt *insert = m_insertRange.handle();
    sqlite3_bind_int64(insert, 1, from);
    sqlite3_bind_int64(insert, 2, to);
    const int rc = sqlite3_step(insert);
    const auto rows = qint64(end - first);
    const qint64 changes = rc == SQLITE_DONE ? sqlite3_changes64(m_db) : 0;
    const qint64 last = sqlite3_last_insert_rowid(m_db);
    sqlite3_reset(insert);
    // A statement the database refuses writes nothing: the caller goes row by row instead.
    if (rc != SQLITE_DONE)
        return false;
    if (changes != rows) {
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(insert)));
        m_written += changes - rows;
    }
    // New rows take the row numbers after the table's largest, one by one in the select's order.
    for (qint64 i = 0; i < std::min(changes, rows); ++i)
        tallied.push_back({m_kept[first + size_t(i)].hash, last - changes + 1 + i});
    writeKeys(from, to);
    return true;
}

bool FilterTablePopulation::writeOne(const Kept &kept, std::vector<RunningTally::Kept> &tallied)
{
    sqlite3_stmt *insert = kept.replaced ? m_insertWith.handle() : m_insert.handle();
    sqlite3_bind_int64(insert, 1, kept.key);
    if (kept.replaced)
        m_insertWith.bind(2, kept.item);
    const bool ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_changes(m_db) > 0;
    if (ok) {
        tallied.push_back({kept.hash, sqlite3_last_insert_rowid(m_db)});
        writeKeys(kept.key, kept.key);
    } else {
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(insert)));
        --m_written;
    }
    sqlite3_reset(insert);
    return ok;
}

bool FilterTablePopulation::writeKeys(qint64 from, qint64 to)
{
    // Rows come in key order, so the items of one list row come together: one insert per row.
    if (!m_insertKey.handle() || (m_anyKeyWritten && to == m_lastKeyWritten))
        return true;
    sqlite3_stmt *insert = from == to ? m_insertKey.handle() : m_insertKeyRange.handle();
    sqlite3_bind_int64(insert, 1, from);
    if (from != to)
        sqlite3_bind_int64(insert, 2, to);
    const bool ok = sqlite3_step(insert) == SQLITE_DONE;
    if (ok) {
        m_lastKeyWritten = to;
        m_anyKeyWritten = true;
    } else {
        reportFailure(m_db, QString::fromUtf8(sqlite3_sql(insert)));
    }
    sqlite3_reset(insert);
    return ok;
}

void FilterTablePopulation::checkpoint()
{
    m_checkpointer->checkpoint();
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
    m_kept.push_back({m_lastKey, m_read, false, CellValue(), RunningTally::hashOf(m_row, FilterValueColumn)});
    ++m_written;
}

void FilterTablePopulation::insertRowWith(const CellValue &filterValue)
{
    m_kept.push_back({m_lastKey, m_read, true, filterValue, RunningTally::hashOf(filterValue)});
    ++m_written;
}
