// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchExport.h"

#include "BenchArgs.h"
#include "BenchPseudonyms.h"
#include "exports/DataExporter.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <vector>

namespace {

// Name of the temporary view tableOf creates when --rows is given. It exists only on the
// connection that made it.
const QString kRowsView = QStringLiteral("bench_rows");

// Gives the same result as args.options("column"): every --column value in command-line order.
QStringList columnsOf(const BenchArgs &args)
{
    QStringList columns;
    for (const QString &pair : args.extra) {
        if (pair.startsWith(QLatin1String("column=")))
            columns << pair.mid(7);
    }
    return columns;
}

/// The table to read: the one named, or a temporary view of its first --rows rows.
QString tableOf(const BenchArgs &args, const SqlConnection &connection)
{
    // The view selects the first N rows by the "key" column, so the named table must have one. A
    // --rows value that is not a number becomes LIMIT 0.
    const QString table = args.option(QStringLiteral("table"), QStringLiteral("filtered"));
    const QString rows = args.option(QStringLiteral("rows"));
    if (rows.isEmpty())
        return table;
    QSqlQuery query(connection.database());
    query.exec(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2 ORDER BY %3 LIMIT %4")
                   .arg(SqlConnection::quote(kRowsView), SqlConnection::quote(table),
                        SqlConnection::quote(QStringLiteral("key")))
                   .arg(rows.toLongLong()));
    return kRowsView;
}

// Qualifies every column with the table name and orders by key. For example, table "filtered" with
// columns a and b selects filtered.a and filtered.b ordered by filtered.key, each name quoted by
// SqlConnection::quote. This keeps read and xlsx-only rows in the same order as the export's.
QString selectOf(const QString &table, const QStringList &columns)
{
    const QString prefix = SqlConnection::quote(table) + QLatin1Char('.');
    QStringList quoted;
    for (const QString &column : columns)
        quoted << prefix + SqlConnection::quote(column);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(quoted.join(QStringLiteral(", ")), SqlConnection::quote(table), prefix + SqlConnection::quote(QStringLiteral("key")));
}

// rows_per_s prints 0 when no time elapsed, avoiding a division by zero.
void printRate(qint64 rows, double seconds)
{
    std::printf("rows=%lld seconds=%.4f rows_per_s=%.0f\n", static_cast<long long>(rows), seconds,
                seconds > 0 ? rows / seconds : 0.0);
    std::fflush(stdout);
}

// A NULL cell and empty text write nothing and count as success, leaving a blank cell. Integers go
// through double, so values beyond 2^53 lose precision.
bool writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null: return true;
    case CellValue::Kind::Integer: return worksheet_write_number(sheet, row, column, double(cell.integer), nullptr) == LXW_NO_ERROR;
    case CellValue::Kind::Real: return worksheet_write_number(sheet, row, column, cell.real, nullptr) == LXW_NO_ERROR;
    case CellValue::Kind::Text:
        return cell.text.empty() || worksheet_write_string(sheet, row, column, cell.text.c_str(), nullptr) == LXW_NO_ERROR;
    }
    return false;
}

} // namespace

// benchPseudonyms returns nullopt on bad pseudonymise options, which exits with 2. The view and
// exporter are set up before the timer starts, so only exportFile() is timed.
int exportCommand(const BenchArgs &args)
{
    std::optional<Pseudonymiser> pseudonyms = benchPseudonyms(args);
    if (!pseudonyms)
        return 2;
    SqlConnection connection(args.db, QStringLiteral("bench-export"));
    DataExporter exporter(connection.database(), tableOf(args, connection));
    // The Pseudonymiser is moved into the exporter only when it has something to do, so an
    // inactive one is never handed over.
    if (pseudonyms->isActive())
        exporter.usePseudonyms(std::move(*pseudonyms));
    QElapsedTimer timer;
    timer.start();
    const DataExporter::Result result = exporter.exportFile(columnsOf(args), args.files.value(0));
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("ok=%d refused_rows=%lld refused_cells=%lld pseudonymised=%d\n", result.ok ? 1 : 0,
                static_cast<long long>(result.refusedRows), static_cast<long long>(result.refusedCells),
                result.pseudonymised ? 1 : 0);
    printRate(result.rowsWritten, seconds);
    return result.ok ? 0 : 1;
}

int readCommand(const BenchArgs &args)
{
    SqlConnection connection(args.db, QStringLiteral("bench-read"));
    const QByteArray sql = selectOf(tableOf(args, connection), columnsOf(args)).toUtf8();
    sqlite3 *db = SqlConnection::handle(connection.database());
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    // Every value is fetched in its stored type and touched, so none of the reading is skipped.
    qint64 rows = 0;
    // Each value adds to checksum by type: integers and reals add their value, and text or blobs
    // add their byte length. The printed sum depends on every value read.
    double checksum = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER: checksum += double(sqlite3_column_int64(statement, c)); break;
            case SQLITE_FLOAT: checksum += sqlite3_column_double(statement, c); break;
            case SQLITE_NULL: break;
            default:
                // Text and blob columns both land here. sqlite3_column_text is called before
                // sqlite3_column_bytes, so the length is that of the fetched value, and a null
                // pointer adds 0.
                checksum += sqlite3_column_text(statement, c) ? sqlite3_column_bytes(statement, c) : 0;
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("checksum=%.0f\n", checksum);
    printRate(rows, seconds);
    return 0;
}

// All rows are read into memory before the timer starts, so the rate measures libxlsxwriter
// writing alone.
int xlsxOnlyCommand(const BenchArgs &args)
{
    SqlConnection connection(args.db, QStringLiteral("bench-xlsx-only"));
    const QStringList columns = columnsOf(args);
    SqliteRowCursor cursor(SqlConnection::handle(connection.database()), selectOf(tableOf(args, connection), columns));
    std::vector<CellRow> rows;
    for (CellRow row; cursor.next(row);)
        rows.push_back(row);

    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    // --shared 1 writes text into the shared-strings table, as Excel does, instead of inline.
    options.constant_memory = args.flag(QStringLiteral("shared")) ? LXW_FALSE : LXW_TRUE;
    // encodeName converts the output path to the file system's encoding before it is handed to the
    // C library.
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(args.files.value(0)).constData(), &options);
    lxw_worksheet *sheet = workbook ? workbook_add_worksheet(workbook, "Sheet") : nullptr;
    bool ok = sheet != nullptr;
    // Row 0 holds the column names, which is why data row r is written to sheet row r + 1.
    for (int c = 0; ok && c < columns.size(); ++c)
        ok = worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].toUtf8().constData(), nullptr) == LXW_NO_ERROR;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c)
            writeCell(sheet, lxw_row_t(r + 1), lxw_col_t(c), rows[r][c]);
    }
    // workbook_close writes the file and is called even after a failed cell write. ok is true only
    // when both the writes and the close succeeded.
    ok = workbook && workbook_close(workbook) == LXW_NO_ERROR && ok;
    printRate(qint64(rows.size()), timer.nsecsElapsed() / 1e9);
    return ok ? 0 : 1;
}
