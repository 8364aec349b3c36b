// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/DataExporter.h"

#include "Console.h"
#include "CsvDialect.h"
#include "CsvWriter.h"
#include "JsonTextWriter.h"
#include "NumberText.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "XlsWriter.h"
#include "exports/XlsxSheetWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <string>

namespace {

#ifdef Q_OS_WIN
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

constexpr size_t kFlushSize = size_t(1) << 16;

const QString kNoFile = QStringLiteral("No file could be created");
const QString kNoExcelFile = QStringLiteral("No excel file could be created");

DataExporter::Result failed(const QString &message, const QString &why)
{
    Console::line(QStringLiteral("%1: %2").arg(message, why));
    DataExporter::Result result;
    result.message = message;
    return result;
}

void appendTextForm(std::string &out, const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null: break;
    case CellValue::Kind::Integer: appendIntegerText(out, value.integer); break;
    case CellValue::Kind::Real: appendRealText(out, value.real); break;
    case CellValue::Kind::Text: out.append(value.text); break;
    }
}

void appendJsonItem(std::string &out, const CellValue &value)
{
    switch (value.kind) {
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
        appendTextForm(out, row[i]);
    }
    out.append(kLineEnd);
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
    out.append(kLineEnd);
}

bool writeOut(QSaveFile &file, std::string &buffer)
{
    const bool ok = buffer.empty() || file.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    buffer.clear();
    return ok;
}

CellRow headerCells(const QStringList &columns)
{
    CellRow header;
    header.reserve(size_t(columns.size()));
    for (const QString &column : columns)
        header.push_back(CellValue::fromText(column.toStdString()));
    return header;
}

QString rowLeftOut(qint64 index, int maxRows)
{
    return QStringLiteral("Row %1 left out: a sheet holds at most %2 rows").arg(index).arg(maxRows);
}

void reportRefused(const QStringList &messages, qint64 &count)
{
    for (const QString &message : messages)
        Console::line(message);
    count += messages.size();
}

// Appends the data rows below the header; rows beyond the sheet's end are counted and left out.
template <class Writer>
void appendSheetRows(Writer &writer, SqliteRowCursor &cursor, DataExporter::Result &result)
{
    CellRow row;
    qint64 index = 1;
    for (; cursor.next(row); ++index) {
        if (index >= Writer::kMaxRows) {
            Console::line(rowLeftOut(index, Writer::kMaxRows));
            ++result.refusedRows;
            continue;
        }
        reportRefused(writer.appendRow(row), result.refusedCells);
        ++result.rowsWritten;
    }
}

// A read that broke off keeps the rows read so far; say why on the console.
void reportReadEnd(const SqliteRowCursor &cursor)
{
    if (cursor.isValid() && cursor.hasError())
        Console::line(QStringLiteral("Export read stopped: %1").arg(cursor.errorString()));
}

// The CSV and TSV forms: the header record, then one record of text forms per row.
bool writeDelimited(QSaveFile &file, SqliteRowCursor &cursor, const QStringList &columns, char delimiter, qint64 &rows)
{
    CsvWriter writer(&file, delimiter);
    bool written = writer.writeRecord(columns);
    CellRow row;
    std::string field;
    while (written && cursor.next(row)) {
        for (const CellValue &value : row) {
            if (value.kind == CellValue::Kind::Text) {
                writer.addField(std::string_view(value.text));
                continue;
            }
            field.clear();
            appendTextForm(field, value);
            writer.addField(std::string_view(field));
        }
        written = writer.endRecord();
        ++rows;
    }
    return writer.flush() && written;
}

// The line forms (plain text, JSON Lines): an optional tab-joined header, then one line per row.
bool writeLines(QSaveFile &file, SqliteRowCursor &cursor, const QStringList *header,
                void (*appendLine)(std::string &, const CellRow &), qint64 &rows)
{
    std::string buffer;
    if (header)
        buffer.append(header->join(QLatin1Char('\t')).toStdString()).append(kLineEnd);
    bool written = true;
    CellRow row;
    while (written && cursor.next(row)) {
        appendLine(buffer, row);
        ++rows;
        if (buffer.size() >= kFlushSize)
            written = writeOut(file, buffer);
    }
    return written && writeOut(file, buffer);
}

} // namespace

QString DataExporter::Result::refusalText() const
{
    if (refusedRows == 0 && refusedCells == 0)
        return {};
    const auto count = [](qint64 n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString subject;
    if (refusedRows > 0)
        subject = count(refusedRows, "row", "rows");
    if (refusedCells > 0)
        subject += (subject.isEmpty() ? QString() : QStringLiteral(" and ")) + count(refusedCells, "cell", "cells");
    const bool single = refusedRows + refusedCells == 1;
    return QStringLiteral("%1 did not fit in the workbook and %2 left out.")
        .arg(subject, single ? QStringLiteral("was") : QStringLiteral("were"));
}

DataExporter::DataExporter(const QSqlDatabase &db, const QString &table)
    : m_db(db), m_table(table)
{
}

QString DataExporter::extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

DataExporter::Format DataExporter::formatFor(const QString &extension)
{
    if (extension == QLatin1String(".txt"))
        return Format::Text;
    if (extension == QLatin1String(".tsv"))
        return Format::Tsv;
    if (extension == QLatin1String(".csv"))
        return Format::Csv;
    if (extension == QLatin1String(".jsonl"))
        return Format::Jsonl;
    if (extension == QLatin1String(".xlsx"))
        return Format::Xlsx;
    if (extension == QLatin1String(".xls"))
        return Format::Xls;
    return Format::Rows;
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path) const
{
    return exportFile(columns, path, formatFor(extensionOf(path)));
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path, Format format) const
{
    switch (format) {
    case Format::Xlsx: return writeXlsx(columns, path);
    case Format::Xls: return writeXls(columns, path);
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(kNoFile, file.errorString());
    Result result;
    std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
    bool written = false;
    switch (format) {
    case Format::Tsv: written = writeDelimited(file, *cursor, columns, CsvDialect::tab, result.rowsWritten); break;
    case Format::Csv: written = writeDelimited(file, *cursor, columns, CsvDialect::comma, result.rowsWritten); break;
    case Format::Text: written = writeLines(file, *cursor, &columns, appendTextLine, result.rowsWritten); break;
    case Format::Jsonl: written = writeLines(file, *cursor, nullptr, appendJsonLine, result.rowsWritten); break;
    default: written = writeLines(file, *cursor, nullptr, appendTextLine, result.rowsWritten); break;
    }
    reportReadEnd(*cursor);
    if (!written) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(kNoFile, why);
    }
    if (!file.commit())
        return failed(kNoFile, file.errorString());
    result.ok = true;
    return result;
}

DataExporter::Result DataExporter::writeXlsx(const QStringList &columns, const QString &path) const
{
    XlsxSheetWriter writer(QStringLiteral("Sheet"));
    QString why;
    if (!writer.open(path, &why))
        return failed(kNoExcelFile, why);
    Result result;
    reportRefused(writer.appendRow(headerCells(columns)), result.refusedCells);
    std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
    appendSheetRows(writer, *cursor, result);
    reportReadEnd(*cursor);
    if (!writer.save(&why))
        return failed(kNoExcelFile, why);
    result.ok = true;
    return result;
}

DataExporter::Result DataExporter::writeXls(const QStringList &columns, const QString &path) const
{
    XlsWriter writer(QStringLiteral("Sheet1"));
    Result result;
    reportRefused(writer.appendRow(headerCells(columns)), result.refusedCells);
    std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
    appendSheetRows(writer, *cursor, result);
    reportReadEnd(*cursor);
    QString why;
    if (!writer.save(path, &why))
        return failed(kNoExcelFile, why);
    result.ok = true;
    return result;
}
