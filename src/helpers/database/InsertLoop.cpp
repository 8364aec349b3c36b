// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/InsertLoop.h"

#include <QSqlDatabase>

#include <sqlite3.h>

#include "BsonRowReader.h"
#include "Console.h"
#include "CsvReader.h"
#include "ExcelRowReader.h"
#include "Global.h"
#include "HeaderBoundReader.h"
#include "JsonlRowReader.h"
#include "ThreadedRowReader.h"
#include "database/RecordInserter.h"
#include "database/SqlConnection.h"
#include "database/StepTracker.h"
#include "database/WalCheckpointer.h"
#include "database/WriteGate.h"

InsertLoop::InsertLoop(DBHelper::Load &load, WriteGate &gate, const QString &table, std::atomic<qint64> &stored,
                       Progress progress)
    : m_load(load)
    , m_gate(gate)
    , m_table(table)
    , m_stored(stored)
    , m_progress(std::move(progress))
{
}

qint64 InsertLoop::run()
{
    const QStringList headers = m_load.headers;
    if (m_load.format == QLatin1String("json")) {
        return runWith({QStringLiteral("jsonl")},
                      [headers](const QString &) { return std::make_unique<JsonlRowReader>(headers); });
    } else if (m_load.format == QLatin1String("bson")) {
        return runWith({QStringLiteral("bson"), QStringLiteral("document")},
                      [headers](const QString &) { return std::make_unique<BsonRowReader>(headers); });
    } else if (m_load.format == QLatin1String("excel")) {
        return runWith({QStringLiteral("excel"), QStringLiteral("row"), 1, false}, [headers](const QString &file) {
            return std::make_unique<HeaderBoundReader>(ExcelRowReader::forFile(file), headers,
                                                       HeaderNames::Kind::Excel);
        });
    } else {
        const bool csv = m_load.format == QLatin1String("csv");
        return runWith({csv ? QStringLiteral("csv") : QStringLiteral("tsv"), QStringLiteral("line"), 1, true},
                      [csv, headers](const QString &) {
                          return std::make_unique<HeaderBoundReader>(std::make_unique<CsvReader>(csv ? ',' : '\t'),
                                                                     headers, HeaderNames::Kind::Csv);
                      });
    }
}

void InsertLoop::fileFailed(const QString &file, const QString &reason)
{
    // Readers often name the file in their reason already.
    QString why = reason;
    if (why.startsWith(file + QStringLiteral(": ")))
        why = why.mid(file.size() + 2);
    Console::line(QStringLiteral("%1 could not be loaded: %2").arg(file, why));
    m_load.report.fileFailed(file, why);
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

/// What the insert loop carries from file to file. A transaction ends after TRANSACTION_MAX_SIZE
/// rows or one batch time of the write gate, whichever comes first; between transactions the gate
/// goes to whoever waits, and the WAL is copied into the file with the gate given back.
struct InsertLoop::State {
    DBHelper::Load &load;
    RecordInserter &inserter;
    StepTracker &tracker;
    WriteGate::Batches batches;
    WalCheckpointer checkpointer;
    qint64 total = 0;
    int inTransaction = 0;
    int transactionSize = 1;
    bool open = false;

    bool stopped() const { return load.stop && load.stop->load(std::memory_order_relaxed); }
    bool begin()
    {
        if (!batches.next())
            return false;
        inserter.execute("begin");
        inserter.prepare();
        open = true;
        return true;
    }
    void commit()
    {
        if (open)
            inserter.execute("commit");
        open = false;
        inTransaction = 0;
        batches.release();
        checkpointer.checkpoint();
    }
};

qint64 InsertLoop::runWith(const Rules &rules, const ReaderFactory &makeReader)
{
    DBHelper::Load &load = m_load;
    // Files the caller left out before the load (empty, or unreadable at discovery) stay in its report.
    LoadReport report;
    report.takeFilesLeftOut(load.report);
    report.setPositionName(rules.positionName);
    load.report = report;
    StepTracker tracker(load.files, 0, 100, rules.ftype);
    m_stored.store(0);
    QStringList marks;
    for (int i = 0; i < load.columns.size(); ++i)
        marks << QStringLiteral("?");
    // With a column whose values may not repeat, a unique index refuses a repeated value and the
    // insert ignores it: the first record stays, and a row that stored nothing counts as a duplicate.
    // The index stays with the table (dropping it would read every page of it again).
    const bool once = !load.onceColumn.isEmpty();
    const QString insert = QStringLiteral("INSERT%1 INTO %2 (%3) VALUES (%4)")
                               .arg(once ? QStringLiteral(" OR IGNORE") : QString(), SqlConnection::quote(m_table),
                                    SqlConnection::quoteList(load.columns), marks.join(QLatin1String(", ")));
    sqlite3 *db = SqlConnection::handle(QSqlDatabase::database(load.connection.isEmpty()
                                                                   ? QLatin1String(QSqlDatabase::defaultConnection)
                                                                   : load.connection, false));
    RecordInserter inserter(db, insert, static_cast<int>(load.columns.size()));
    State state{load, inserter, tracker, WriteGate::Batches(m_gate, load.stop), WalCheckpointer(db)};
    state.transactionSize = qMax(1, Global::General::TRANSACTION_MAX_SIZE);
    if (once && !createOnceIndex(state))
        return 0;
    for (qsizetype i = 0; i < load.files.size(); ++i) {
        const QString &file = load.files.at(i);
        if (state.stopped()) {
            load.report.setStoppedAt(file);
            break;
        }
        std::unique_ptr<RowReader> inner = makeReader(file);
        if (!inner) {
            fileFailed(file, QStringLiteral("unknown file type"));
            continue;
        }
        // Decoding runs ahead on a second core while this thread inserts.
        ThreadedRowReader reader(std::move(inner));
        if (!reader.open(file)) {
            fileFailed(file, reader.errorString());
            continue;
        }
        const qint64 before = state.total;
        const bool goOn = insertFile(file, reader, rules, state);
        state.commit();
        load.report.setRowsLoaded(file, state.total - before);
        if (!goOn) {
            load.report.setStoppedAt(file);
            break;
        }
    }
    state.batches.release();
    load.report.setStoredRows(state.total);
    return state.total;
}

namespace {

QString onceIndexName(const QString &table)
{
    return table + QStringLiteral("_once");
}

} // namespace

bool InsertLoop::createOnceIndex(State &state)
{
    const QString column = SqlConnection::quote(m_load.onceColumn);
    // Records without a value (no such field, or an empty cell) are never duplicates of each other.
    const QString create = QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3) WHERE %3 IS NOT NULL AND %3 <> ''")
                               .arg(SqlConnection::quote(onceIndexName(m_table)), SqlConnection::quote(m_table), column);
    if (!state.begin())
        return false;
    const bool made = state.inserter.execute(create.toUtf8().constData());
    if (!made) {
        const QString why = state.inserter.errorString();
        state.commit();
        fileFailed(m_load.files.value(0), QStringLiteral("duplicates could not be checked: %1").arg(why));
        return false;
    }
    // The insert was prepared before the index existed; prepared again, it sees it.
    state.inserter.prepare();
    return true;
}

bool InsertLoop::insertFile(const QString &file, RowReader &reader, const Rules &rules, State &state)
{
    CellRow row;
    qint64 attempt = rules.firstAttempt - 1;
    LoadReport &report = state.load.report;
    // Readers that cannot tell where a record began leave the record's number, header included.
    const auto position = [&reader, &attempt] { return reader.recordPosition() > 0 ? reader.recordPosition() : attempt + 1; };
    for (;;) {
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End)
            return true;
        if (status == RowReader::Status::Error) {
            fileFailed(file, reader.errorString());
            return true;
        }
        ++attempt;
        if (status == RowReader::Status::Skipped) {
            // A blank line holds no record: nothing is lost with it.
            if (reader.skipKind() != RowReader::SkipKind::Blank)
                report.leftOut(file, reportKindOf(reader.skipKind()), position());
            if (rules.reportRejected && reader.skipKind() == RowReader::SkipKind::WrongColumnCount)
                Console::line(QStringLiteral("SQL error executeQuery reading row %1").arg(attempt));
            continue;
        }
        // A reset waiting for this load stops it here: the gate is not given to a stopped load.
        if (!state.open && !state.begin())
            return false;
        if (!state.inserter.insert(row)) {
            if (rules.reportRejected) {
                Console::line(state.inserter.errorString());
                Console::line(QStringLiteral("SQL error executeQuery reading row %1").arg(attempt));
            } else {
                Console::line(QStringLiteral("%1: a record was refused: %2").arg(file, state.inserter.errorString()));
            }
            report.leftOut(file, LoadReport::Kind::Rejected, position());
            continue;
        }
        // A duplicate stores nothing but still counts as work of the transaction, so that a long run
        // of them gives the gate back and sees Stop like stored rows do.
        const bool stored = state.inserter.lastStored();
        if (stored)
            m_stored.store(++state.total, std::memory_order_relaxed);
        else
            report.leftOut(file, LoadReport::Kind::Duplicate, position());
        if (++state.inTransaction >= state.transactionSize || ((state.inTransaction & 63) == 0 && state.batches.due()))
            state.commit();
        if (stored && state.total > state.tracker.currentStep) {
            state.tracker.update();
            if (m_progress)
                m_progress(state.tracker.getProgress());
        }
        if ((attempt & 1023) == 0 && state.stopped())
            return false;
    }
}

