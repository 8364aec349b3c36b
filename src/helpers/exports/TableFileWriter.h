// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>
#include <QStringList>

#include <memory>

/// The file formats of the exports; `Rows` is the plain text form without its header line.
enum class ExportFormat { Text, Rows, Tsv, Csv, Jsonl, Xlsx, Xls };

/// What an export did.
struct ExportResult {
    bool ok = false;
    QString message;         ///< the user's message when the file could not be written
    qint64 rowsWritten = 0;  ///< data rows in the file
    qint64 refusedRows = 0;  ///< data rows a workbook could not hold, left out
    qint64 refusedCells = 0; ///< single cells a workbook could not hold, left out

    /// One sentence saying how many rows and cells were left out; empty when none was.
    QString refusalText() const;
};

/// Writes a header and rows of cells to one file in one of the export formats, as the rows come:
/// the text formats hold one row at a time, the workbooks are built and saved by finish(). Numbers
/// become their one text form wherever a format writes text; NULL is empty text. The file appears
/// only when finish() succeeds, so a failed export leaves no partial file behind.
///
/// | format | header                  | data rows                                      |
/// | Text   | names joined by one tab | text forms joined by one blank, platform line end |
/// | Rows   | none                    | as Text                                        |
/// | Tsv/Csv| one record              | one record each, standard CSV rules            |
/// | Jsonl  | none                    | one JSON array each                            |
/// | Xlsx   | first row of "Sheet"    | one row each, typed cells                      |
/// | Xls    | row 0 of "Sheet1"       | row i + 1 each, at most 65,535, typed cells    |
class TableFileWriter
{
public:
    TableFileWriter(const QString &path, ExportFormat format);
    ~TableFileWriter();
    TableFileWriter(const TableFileWriter &) = delete;
    TableFileWriter &operator=(const TableFileWriter &) = delete;

    /// The final dot-suffix of the file name with its dot ("" when there is none).
    static QString extensionOf(const QString &path);
    /// The format of an extension, compared case-sensitively: unknown ones give `Rows`.
    static ExportFormat formatFor(const QString &extension);

    /// Starts the file with its header; false when it cannot be created (see finish()).
    bool open(const QStringList &header);
    /// Appends one data row; false once the file can take no more (a failed write).
    bool addRow(const CellRow &row);
    /// Completes the file and says what was written, or why nothing was.
    ExportResult finish();

private:
    class Sink;
    class LineSink;
    class DelimitedSink;
    template <class Writer>
    class SheetSink;

    std::unique_ptr<Sink> m_sink;
    ExportResult m_result;
    bool m_failed = false;
};
