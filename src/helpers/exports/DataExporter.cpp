// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/DataExporter.h"

#include "Console.h"
#include "JsonTextWriter.h"
#include "NumberText.h"
#include "PlatformLineEnd.h"
#include "exports/Pseudonymiser.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"

#include <QFileInfo>
#include <QSaveFile>

#include <functional>
#include <string>

namespace {

// The line writers hand their buffer to the file once it holds 64 KiB or more.
constexpr size_t kFlushSize = size_t(1) << 16;

void appendJsonItem(std::string &out, const CellValue &value)
{
    switch (value.kind) {
    // NULL goes out as an empty JSON string, matching the empty text it becomes in the other
    // formats.
    case CellValue::Kind::Null: out.append("\"\""); break;
    case CellValue::Kind::Integer: appendIntegerText(out, value.integer); break;
    case CellValue::Kind::Real: JsonTextWriter::appendReal(out, value.real); break;
    case CellValue::Kind::Text: JsonTextWriter::appendUtf8String(out, value.text); break;
    }
}

// One line of the plain text form: text forms joined by one blank.
void appendTextLine(std::string &out, const CellRow &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.push_back(' ');
        appendCellText(out, row[i]);
    }
    out.append(kPlatformLineEnd);
}

void appendJsonLine(std::string &out, const CellRow &row)
{
    out.push_back('[');
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(", ");
        appendJsonItem(out, row[i]);
    }
    out.push_back(']');
    out.append(kPlatformLineEnd);
}

bool writeOut(QSaveFile &file, std::string &buffer)
{
    // An empty buffer counts as written without a call; a short write returns false. The buffer is
    // cleared either way.
    const bool ok = buffer.empty() || file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    buffer.clear();
    return ok;
}

// A read that broke off keeps the rows read so far; say why on the console.
void reportReadEnd(const SqliteRowCursor &cursor)
{
    // An invalid cursor was already reported by readRows, so only a read that started and then
    // failed is reported here.
    if (cursor.isValid() && cursor.hasError())
        Console::line(QStringLiteral("Export read stopped: %1").arg(cursor.errorString()));
}

// The line forms (plain text, JSON Lines): an optional tab-joined header, then one line per row,
// until `stopAt` says to end.
template <class StopAt>
bool writeLines(QSaveFile &file, const std::function<bool(CellRow &)> &next, const QStringList *header,
                void (*appendLine)(std::string &, const CellRow &), qint64 &rows, const StopAt &stopAt)
{
    std::string buffer;
    if (header)
        buffer.append(header->join(QLatin1Char('\t')).toStdString()).append(kPlatformLineEnd);
    bool written = true;
    CellRow row;
    // A failed write ends the loop before more rows are read; stopAt is asked before each read, so
    // no row is fetched after a stop, and each call also passes the count on to the progress
    // counter.
    while (written && !stopAt(rows) && next(row)) {
        appendLine(buffer, row);
        ++rows;
        if (buffer.size() >= kFlushSize)
            written = writeOut(file, buffer);
    }
    // Flushes what is left below the flush size; skipped once an earlier write failed.
    return written && writeOut(file, buffer);
}

} // namespace

DataExporter::DataExporter(const QSqlDatabase &db, const QString &table)
    : m_db(db), m_table(table)
{
}

DataExporter::~DataExporter() = default;
DataExporter::DataExporter(DataExporter &&) noexcept = default;

bool DataExporter::nextRow(SqliteRowCursor &cursor, CellRow &row) const
{
    if (!cursor.next(row))
        return false;
    if (m_pseudonyms) {
        // Roles are indexed by column position in export order, so cells without a role and
        // columns of role None keep their values.
        for (size_t i = 0; i < row.size() && i < m_roles.size(); ++i) {
            if (m_roles[i] != int(Pseudonymiser::Role::None))
                m_pseudonyms->rewriteCell(row[i], Pseudonymiser::Role(m_roles[i]));
        }
    }
    // Lists are made readable after pseudonymising, on every cell of the row.
    if (m_listText == ListText::AsStored)
        return true;
    for (CellValue &cell : row)
        m_readableLists.apply(cell);
    return true;
}

QString DataExporter::extensionOf(const QString &path)
{
    // Only the file name is searched, so a dot in a directory does not count: "/a.b/file" gives ""
    // and "data.tar.gz" gives ".gz".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

DataExporter::Format DataExporter::formatFor(const QString &extension)
{
    // ".txt" and ".jsonl" are settled here; whatever TableFileWriter reads as its Text format, or
    // as any text it does not know, falls to Rows.
    if (extension == QLatin1String(".txt"))
        return Format::Text;
    if (extension == QLatin1String(".jsonl"))
        return Format::Jsonl;
    switch (TableFileWriter::formatFor(extension)) {
    case TableFileWriter::Format::Tsv: return Format::Tsv;
    case TableFileWriter::Format::Csv: return Format::Csv;
    case TableFileWriter::Format::Xlsx: return Format::Xlsx;
    case TableFileWriter::Format::Xls: return Format::Xls;
    case TableFileWriter::Format::Text: break;
    }
    return Format::Rows;
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path) const
{
    return exportFile(columns, path, formatFor(extensionOf(path)));
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path, Format format) const
{
    Result result = exportWithPseudonyms(columns, path, format);
    // Reported as pseudonymised only when the export succeeded with pseudonyms; they are dropped
    // afterwards so the next export reads them again.
    result.pseudonymised = result.ok && m_pseudonyms != nullptr;
    m_pseudonyms.reset();
    return result;
}

void DataExporter::usePseudonyms(Pseudonymiser &&pseudonyms)
{
    // Kept shared so every later export reuses the same pseudonyms; giving them also turns
    // pseudonymising on.
    m_givenPseudonyms = std::make_shared<Pseudonymiser>(std::move(pseudonyms));
    m_pseudonymise = true;
}

DataExporter::Result DataExporter::exportWithPseudonyms(const QStringList &columns, const QString &path, Format format) const
{
    // Clears what the previous export left so a non-pseudonymising export rewrites no cell.
    m_pseudonyms.reset();
    m_roles.clear();
    if (m_pseudonymise) {
        // Pseudonyms given through usePseudonyms take precedence over the working database's own
        // settings.
        std::shared_ptr<Pseudonymiser> pseudonyms =
            m_givenPseudonyms ? m_givenPseudonyms : std::make_shared<Pseudonymiser>(Pseudonymiser::fromDatabase(m_db));
        // Names must never go out in the clear because the key could not be read.
        if (!pseudonyms->isActive())
            return Result::failure(QStringLiteral("The names could not be pseudonymised: no file was written."),
                                   QStringLiteral("the pseudonym settings or key of the working database could not be read"));
        for (const QString &column : columns)
            m_roles.push_back(int(pseudonyms->roleOf(column)));
        m_pseudonyms = std::move(pseudonyms);
    }
    switch (format) {
    case Format::Tsv: return writeTable(columns, path, TableFileWriter::Format::Tsv);
    case Format::Csv: return writeTable(columns, path, TableFileWriter::Format::Csv);
    case Format::Xlsx: return writeTable(columns, path, TableFileWriter::Format::Xlsx);
    case Format::Xls: return writeTable(columns, path, TableFileWriter::Format::Xls);
    default: return writeTextFile(columns, path, format);
    }
}

QString DataExporter::selectStatement(const QStringList &columns) const
{
    // Qualified names: SQLite reads an unknown unqualified "name" as a string literal, which would
    // export a vanished column as its own name in every row instead of failing.
    const QString table = SqlConnection::quote(m_table) + QLatin1Char('.');
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString &column : columns)
        quoted << table + SqlConnection::quote(column);
    // Ordering by the table's "key" column gives the rows in key order.
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(quoted.join(QStringLiteral(", ")), SqlConnection::quote(m_table), table + SqlConnection::quote(QStringLiteral("key")));
}

std::unique_ptr<SqliteRowCursor> DataExporter::readRows(const QStringList &columns) const
{
    const QString statement = selectStatement(columns);
    auto cursor = std::make_unique<SqliteRowCursor>(SqlConnection::handle(m_db), statement);
    // A failed query exports no rows: the file keeps its header, as for an empty table.
    if (!cursor->isValid()) {
        Console::line(cursor->errorString());
        Console::line(QStringLiteral("SQL error exporting from %1").arg(statement));
    }
    return cursor;
}

DataExporter::Result DataExporter::writeTextFile(const QStringList &columns, const QString &path, Format format) const
{
    // QSaveFile writes beside the target and replaces it only on commit, so a failed or cancelled
    // write leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::noFile(file.errorString());
    Result result;
    std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
    // The lambda holds the cursor by reference; the cursor outlives every writeLines call below.
    const std::function<bool(CellRow &)> next = [this, &cursor](CellRow &row) { return nextRow(*cursor, row); };
    bool written = false;
    const auto stopped = [this](qint64 rows) { return stopAt(rows); };
    switch (format) {
    // Only Text writes a header line; Jsonl and Rows write rows alone. The table formats never
    // reach this function.
    case Format::Text: written = writeLines(file, next, &columns, appendTextLine, result.rowsWritten, stopped); break;
    case Format::Jsonl: written = writeLines(file, next, nullptr, appendJsonLine, result.rowsWritten, stopped); break;
    default: written = writeLines(file, next, nullptr, appendTextLine, result.rowsWritten, stopped); break;
    }
    reportReadEnd(*cursor);
    // The flag is asked again after writing, so a stop raised even after the last row still
    // cancels the export.
    if (stopped(result.rowsWritten)) {
        // The rows went to a file beside the target; it goes, and the target stays as it was.
        file.cancelWriting();
        return Result::cancelledExport();
    }
    if (!written) {
        // The reason is taken before cancelWriting, which could otherwise change it.
        const QString why = file.errorString();
        file.cancelWriting();
        return Result::noFile(why);
    }
    // A commit that fails leaves the target as it was and reports why.
    if (!file.commit())
        return Result::noFile(file.errorString());
    result.ok = true;
    return result;
}

DataExporter::Result DataExporter::writeTable(const QStringList &columns, const QString &path,
                                              TableFileWriter::Format format) const
{
    TableFileWriter writer(path, format);
    if (!writer.open(columns))
        return writer.finish();
    std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
    CellRow row;
    qint64 rows = 0;
    // Stops on a stop request, on the end or failure of the read, or on a failed append; finish
    // then reports the outcome.
    while (!stopAt(rows) && nextRow(*cursor, row) && writer.appendRow(row))
        ++rows;
    reportReadEnd(*cursor);
    // A writer that is not finished leaves nothing at the path (its file beside it goes with it).
    if (stopAt(rows))
        return Result::cancelledExport();
    return writer.finish();
}

bool DataExporter::stopAt(qint64 rows) const
{
    // The count is stored only at multiples of 256 (0, 256, 512, and so on); relaxed order is
    // enough because only this value is shared.
    if (m_rowCounter && (rows & 255) == 0)
        m_rowCounter->store(rows, std::memory_order_relaxed);
    // Without a stop flag the export never stops early.
    return m_stop && m_stop->load(std::memory_order_relaxed);
}
