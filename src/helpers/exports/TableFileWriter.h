// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"
#include "exports/ExportResult.h"

#include <QString>
#include <QStringList>

#include <memory>

class CsvWriter;
class QSaveFile;
class XlsWriter;
class XlsxSheetWriter;

/// Writes a table, a header row and then data rows, into one file in a chosen format: TSV and CSV
/// by the standard CSV rules (UTF-8, no byte-order mark), an .xlsx workbook whose one sheet is
/// "Sheet", an .xls workbook whose one sheet is "Sheet1", or UTF-8 text whose lines join their
/// cells with tabs. Cells keep the type they are given (callers that want every cell as text pass
/// text cells); the delimited and text forms write the text form of numbers.
///
/// Text files are written as rows come; workbooks are built in memory and saved by finish(), with
/// a row or cell that the sheet cannot hold left out and printed on standard output. A file that
/// fails leaves nothing behind at its path.
class TableFileWriter
{
public:
    enum class Format { Tsv, Csv, Xlsx, Xls, Text };

    /// The format of an extension, compared case-sensitively: ".tsv", ".csv", ".xlsx", ".xls";
    /// anything else is Text.
    static Format formatFor(const QString &extension);

    TableFileWriter(const QString &path, Format format);
    ~TableFileWriter();
    TableFileWriter(const TableFileWriter &) = delete;
    TableFileWriter &operator=(const TableFileWriter &) = delete;

    /// Creates the file and writes the header row; false when the file cannot be created (finish()
    /// then gives the failure).
    bool open(const QStringList &header);
    /// Appends one data row; false once the file has failed, so a caller may stop reading.
    bool appendRow(const CellRow &row);
    /// Finishes the file and says what was written.
    ExportResult finish();

private:
    bool isWorkbook() const { return m_format == Format::Xlsx || m_format == Format::Xls; }
    bool writeTextLine(const CellRow &row);
    template <class Writer>
    void appendSheetRow(Writer &writer, const CellRow &row);
    ExportResult finishTextFile();

    QString m_path;
    Format m_format;
    ExportResult m_result;
    bool m_failed = false;
    QString m_failure;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<CsvWriter> m_csv;
    std::unique_ptr<XlsxSheetWriter> m_xlsx;
    std::unique_ptr<XlsWriter> m_xls;
    std::string m_buffer;
};
