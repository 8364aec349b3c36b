// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TableFileWriter.h"

#include "Console.h"
#include "CsvDialect.h"
#include "CsvWriter.h"
#include "JsonTextWriter.h"
#include "NumberText.h"
#include "XlsWriter.h"
#include "exports/XlsxSheetWriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <string>
#include <type_traits>

namespace {

#ifdef Q_OS_WIN
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

constexpr size_t kFlushSize = size_t(1) << 16;

const QString kNoFile = QStringLiteral("No file could be created");
const QString kNoExcelFile = QStringLiteral("No excel file could be created");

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

CellRow headerCells(const QStringList &columns)
{
    CellRow header;
    header.reserve(size_t(columns.size()));
    for (const QString &column : columns)
        header.push_back(CellValue::fromText(column.toStdString()));
    return header;
}

void reportRefused(const QStringList &messages, qint64 &count)
{
    for (const QString &message : messages)
        Console::line(message);
    count += messages.size();
}

} // namespace

QString ExportResult::refusalText() const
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

// One format's file: open with the header, add rows, finish. A false return sets `why`.
class TableFileWriter::Sink
{
public:
    virtual ~Sink() = default;
    /// The user's message when this kind of file cannot be written.
    virtual const QString &failure() const { return kNoFile; }
    virtual bool open(const QStringList &header, ExportResult &result, QString &why) = 0;
    virtual bool add(const CellRow &row, ExportResult &result, QString &why) = 0;
    virtual bool finish(QString &why) = 0;
};

// The line forms (plain text, JSON Lines): an optional tab-joined header, then one line per row.
class TableFileWriter::LineSink : public Sink
{
public:
    LineSink(const QString &path, bool header, void (*appendLine)(std::string &, const CellRow &))
        : m_file(path), m_header(header), m_appendLine(appendLine)
    {
    }

    bool open(const QStringList &header, ExportResult &, QString &why) override
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            why = m_file.errorString();
            return false;
        }
        if (m_header)
            m_buffer.append(header.join(QLatin1Char('\t')).toStdString()).append(kLineEnd);
        return true;
    }

    bool add(const CellRow &row, ExportResult &result, QString &why) override
    {
        m_appendLine(m_buffer, row);
        ++result.rowsWritten;
        return m_buffer.size() < kFlushSize || writeOut(why);
    }

    bool finish(QString &why) override
    {
        if (!writeOut(why))
            return false;
        if (!m_file.commit()) {
            why = m_file.errorString();
            return false;
        }
        return true;
    }

private:
    bool writeOut(QString &why)
    {
        const bool ok = m_buffer.empty() || m_file.write(m_buffer.data(), qint64(m_buffer.size())) == qint64(m_buffer.size());
        m_buffer.clear();
        if (!ok) {
            why = m_file.errorString();
            m_file.cancelWriting();
        }
        return ok;
    }

    QSaveFile m_file;
    bool m_header;
    void (*m_appendLine)(std::string &, const CellRow &);
    std::string m_buffer;
};

// The CSV and TSV forms: the header record, then one record of text forms per row.
class TableFileWriter::DelimitedSink : public Sink
{
public:
    DelimitedSink(const QString &path, char delimiter) : m_file(path), m_delimiter(delimiter) {}

    bool open(const QStringList &header, ExportResult &, QString &why) override
    {
        if (!m_file.open(QIODevice::WriteOnly)) {
            why = m_file.errorString();
            return false;
        }
        m_writer = std::make_unique<CsvWriter>(&m_file, m_delimiter);
        return m_writer->writeRecord(header) || failed(why);
    }

    bool add(const CellRow &row, ExportResult &result, QString &why) override
    {
        ++result.rowsWritten;
        for (const CellValue &value : row) {
            if (value.kind == CellValue::Kind::Text) {
                m_writer->addField(std::string_view(value.text));
                continue;
            }
            m_field.clear();
            appendTextForm(m_field, value);
            m_writer->addField(std::string_view(m_field));
        }
        return m_writer->endRecord() || failed(why);
    }

    bool finish(QString &why) override
    {
        if (!m_writer->flush())
            return failed(why);
        m_writer.reset(); // it writes nothing more once the file is committed
        if (!m_file.commit()) {
            why = m_file.errorString();
            return false;
        }
        return true;
    }

private:
    bool failed(QString &why)
    {
        why = m_writer->errorString().isEmpty() ? m_file.errorString() : m_writer->errorString();
        m_writer.reset();
        m_file.cancelWriting();
        return false;
    }

    QSaveFile m_file;
    char m_delimiter;
    std::unique_ptr<CsvWriter> m_writer;
    std::string m_field;
};

// The workbooks: the header in the first row, each data row below it; rows beyond the sheet's end
// and cells the format cannot hold are left out, counted and told on the console.
template <class Writer>
class TableFileWriter::SheetSink : public Sink
{
public:
    SheetSink(const QString &path, const QString &sheet) : m_path(path), m_writer(sheet) {}

    const QString &failure() const override { return kNoExcelFile; }

    bool open(const QStringList &header, ExportResult &result, QString &why) override
    {
        if constexpr (std::is_same_v<Writer, XlsxSheetWriter>) {
            if (!m_writer.open(m_path, &why))
                return false;
        }
        reportRefused(m_writer.appendRow(headerCells(header)), result.refusedCells);
        return true;
    }

    bool add(const CellRow &row, ExportResult &result, QString &) override
    {
        if (m_index >= Writer::kMaxRows) {
            Console::line(QStringLiteral("Row %1 left out: a sheet holds at most %2 rows").arg(m_index).arg(Writer::kMaxRows));
            ++m_index;
            ++result.refusedRows;
            return true;
        }
        ++m_index;
        reportRefused(m_writer.appendRow(row), result.refusedCells);
        ++result.rowsWritten;
        return true;
    }

    bool finish(QString &why) override
    {
        if constexpr (std::is_same_v<Writer, XlsxSheetWriter>)
            return m_writer.save(&why);
        else
            return m_writer.save(m_path, &why);
    }

private:
    QString m_path;
    Writer m_writer;
    qint64 m_index = 1;
};

TableFileWriter::TableFileWriter(const QString &path, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Text: m_sink = std::make_unique<LineSink>(path, true, appendTextLine); break;
    case ExportFormat::Rows: m_sink = std::make_unique<LineSink>(path, false, appendTextLine); break;
    case ExportFormat::Jsonl: m_sink = std::make_unique<LineSink>(path, false, appendJsonLine); break;
    case ExportFormat::Tsv: m_sink = std::make_unique<DelimitedSink>(path, CsvDialect::tab); break;
    case ExportFormat::Csv: m_sink = std::make_unique<DelimitedSink>(path, CsvDialect::comma); break;
    case ExportFormat::Xlsx: m_sink = std::make_unique<SheetSink<XlsxSheetWriter>>(path, QStringLiteral("Sheet")); break;
    case ExportFormat::Xls: m_sink = std::make_unique<SheetSink<XlsWriter>>(path, QStringLiteral("Sheet1")); break;
    }
}

TableFileWriter::~TableFileWriter() = default;

QString TableFileWriter::extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

ExportFormat TableFileWriter::formatFor(const QString &extension)
{
    if (extension == QLatin1String(".txt"))
        return ExportFormat::Text;
    if (extension == QLatin1String(".tsv"))
        return ExportFormat::Tsv;
    if (extension == QLatin1String(".csv"))
        return ExportFormat::Csv;
    if (extension == QLatin1String(".jsonl"))
        return ExportFormat::Jsonl;
    if (extension == QLatin1String(".xlsx"))
        return ExportFormat::Xlsx;
    if (extension == QLatin1String(".xls"))
        return ExportFormat::Xls;
    return ExportFormat::Rows;
}

bool TableFileWriter::open(const QStringList &header)
{
    QString why;
    if (!m_sink->open(header, m_result, why)) {
        m_failed = true;
        m_result.message = why;
    }
    return !m_failed;
}

bool TableFileWriter::addRow(const CellRow &row)
{
    if (m_failed)
        return false;
    QString why;
    if (!m_sink->add(row, m_result, why)) {
        m_failed = true;
        m_result.message = why;
        return false;
    }
    return true;
}

ExportResult TableFileWriter::finish()
{
    QString why = m_result.message;
    if (!m_failed && !m_sink->finish(why))
        m_failed = true;
    if (m_failed) {
        Console::line(QStringLiteral("%1: %2").arg(m_sink->failure(), why));
        ExportResult failed;
        failed.message = m_sink->failure();
        return failed;
    }
    m_result.ok = true;
    return m_result;
}
