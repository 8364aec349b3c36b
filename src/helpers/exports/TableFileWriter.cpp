// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TableFileWriter.h"

#include "CsvDialect.h"
#include "CsvWriter.h"
#include "NumberText.h"
#include "PlatformLineEnd.h"
#include "XlsWriter.h"
#include "exports/XlsxSheetWriter.h"

#include <QSaveFile>

namespace {

// Text-form lines gather in m_buffer until it holds this many bytes (64 KiB), so the file is
// written in large pieces rather than once per row.
constexpr size_t kFlushSize = size_t(1) << 16;

// The header labels become text cells, so the workbook writers and the text form take the header
// as an ordinary row.
CellRow textCells(const QStringList &texts)
{
    CellRow cells;
    cells.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        cells.push_back(CellValue::fromText(text.toStdString()));
    return cells;
}

} // namespace

TableFileWriter::Format TableFileWriter::formatFor(const QString &extension)
{
    if (extension == QLatin1String(".tsv"))
        return Format::Tsv;
    if (extension == QLatin1String(".csv"))
        return Format::Csv;
    if (extension == QLatin1String(".xlsx"))
        return Format::Xlsx;
    if (extension == QLatin1String(".xls"))
        return Format::Xls;
    return Format::Text;
}

TableFileWriter::TableFileWriter(const QString &path, Format format)
    : m_path(path), m_format(format)
{
}

TableFileWriter::~TableFileWriter() = default;

// The header is not counted in rowsWritten; appendSheetRow relies on this when it places data rows
// below it.
bool TableFileWriter::open(const QStringList &header)
{
    const CellRow cells = textCells(header);
    if (m_format == Format::Xlsx) {
        m_xlsx = std::make_unique<XlsxSheetWriter>(QStringLiteral("Sheet"));
        if (!m_xlsx->open(m_path, &m_failure)) {
            m_failed = true;
            return false;
        }
        // Header cells that the sheet cannot hold are recorded as refused, but the open still
        // succeeds.
        m_result.refuseCells(m_xlsx->appendRow(cells));
        return true;
    }
    if (m_format == Format::Xls) {
        m_xls = std::make_unique<XlsWriter>(QStringLiteral("Sheet1"));
        m_result.refuseCells(m_xls->appendRow(cells));
        return true;
    }
    // QSaveFile writes to a temporary file and only replaces the path at commit() in
    // finishTextFile, so a failed export leaves nothing at m_path.
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_failure = m_file->errorString();
        m_failed = true;
        return false;
    }
    if (m_format == Format::Text)
        return writeTextLine(cells);
    m_csv = std::make_unique<CsvWriter>(m_file.get(), m_format == Format::Tsv ? CsvDialect::tab : CsvDialect::comma);
    m_failed = !m_csv->writeRecord(header);
    return !m_failed;
}

bool TableFileWriter::appendRow(const CellRow &row)
{
    if (m_failed)
        return false;
    if (m_xlsx) {
        appendSheetRow(*m_xlsx, row);
        return true;
    }
    if (m_xls) {
        appendSheetRow(*m_xls, row);
        return true;
    }
    if (!m_file)
        return false;
    ++m_result.rowsWritten;
    if (m_format == Format::Text)
        return writeTextLine(row);
    // Text cells go straight to the CSV writer; other kinds are rendered into this one reused
    // string, which is cleared for each cell.
    std::string field;
    for (const CellValue &value : row) {
        if (value.kind == CellValue::Kind::Text) {
            m_csv->addField(std::string_view(value.text));
            continue;
        }
        field.clear();
        appendCellText(field, value);
        m_csv->addField(std::string_view(field));
    }
    m_failed = !m_csv->endRecord();
    return !m_failed;
}

template <class Writer>
void TableFileWriter::appendSheetRow(Writer &writer, const CellRow &row)
{
    // The header is row 0, so the data row i lies at sheet row i + 1.
    const qint64 index = m_result.rowsWritten + m_result.refusedRows + 1;
    // A refused row still raises the index through refusedRows, so once one data row reaches
    // Writer::kMaxRows, every later row is refused too and none is appended.
    if (index >= Writer::kMaxRows) {
        m_result.refuseRow(index, Writer::kMaxRows);
        return;
    }
    m_result.refuseCells(writer.appendRow(row));
    ++m_result.rowsWritten;
}

bool TableFileWriter::writeTextLine(const CellRow &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            m_buffer.push_back('\t');
        appendCellText(m_buffer, row[i]);
    }
    m_buffer.append(kPlatformLineEnd);
    // Below the flush size nothing reaches the file yet; whatever is still buffered is written by
    // finishTextFile.
    if (m_buffer.size() < kFlushSize)
        return true;
    m_failed = m_file->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size());
    m_buffer.clear();
    return !m_failed;
}

ExportResult TableFileWriter::finish()
{
    if (isWorkbook()) {
        if (m_failed)
            return ExportResult::noExcelFile(m_failure);
        // The .xlsx writer took its path in open(), while the .xls workbook is held in memory and
        // gets the path only when it is saved.
        const bool saved = m_xlsx ? m_xlsx->save(&m_failure) : m_xls->save(m_path, &m_failure);
        if (!saved)
            return ExportResult::noExcelFile(m_failure);
        m_result.ok = true;
        return m_result;
    }
    return finishTextFile();
}

ExportResult TableFileWriter::finishTextFile()
{
    if (!m_file)
        return ExportResult::noFile(m_failure);
    if (!m_failed && m_csv)
        m_failed = !m_csv->flush();
    m_csv.reset(); // before the file closes: the writer flushes once more as it goes
    // This writes the text-form tail that never reached kFlushSize.
    if (!m_failed && !m_buffer.empty())
        m_failed = m_file->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size());
    m_buffer.clear();
    // The error text is taken before cancelWriting(), which discards the temporary file so that no
    // partial output is left at the path.
    if (m_failed) {
        const QString why = m_file->errorString();
        m_file->cancelWriting();
        return ExportResult::noFile(why);
    }
    // Only a successful commit() puts the finished file at the path; if it fails, the result
    // carries the file's error instead of the rows written.
    if (!m_file->commit())
        return ExportResult::noFile(m_file->errorString());
    m_result.ok = true;
    return m_result;
}
