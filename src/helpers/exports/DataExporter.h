// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exports/ExportResult.h"
#include "exports/TableFileWriter.h"
#include "ReadableListText.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class Pseudonymiser;
class SqliteRowCursor;

/// Writes chosen columns of a table of the working database into one data file, in the format
/// that the file's extension selects. Rows are read by one forward-only query in key order and
/// written as they come (text formats hold one row at a time; workbooks are built and saved at the
/// end). Values keep their stored type; NULL is empty text. A failed write leaves no file behind.
class DataExporter
{
public:
    /// The file formats; `Rows` is the plain text form without its header line.
    enum class Format { Text, Rows, Tsv, Csv, Jsonl, Xlsx, Xls };

    /// What an export did.
    using Result = ExportResult;

    /// An exporter reading `table` through the connection `db` (used on the thread that owns it).
    explicit DataExporter(const QSqlDatabase &db, const QString &table = QStringLiteral("filtered"));
    ~DataExporter();
    DataExporter(DataExporter &&) noexcept;

    /// The final dot-suffix of the file name with its dot ("" when there is none).
    static QString extensionOf(const QString &path);
    /// The format of an extension, compared case-sensitively: unknown ones give `Rows`.
    static Format formatFor(const QString &extension);

    /// How list cells are written: by default their \u escapes become the characters themselves (the
    /// same JSON values, readable in a spreadsheet); `AsStored` writes the text exactly as stored.
    enum class ListText { Readable, AsStored };
    void setListText(ListText listText) { m_listText = listText; }
    /// Ends the export at the next row once `stop` is raised: no file is written and a file
    /// already at the path stays as it was (the result says `cancelled`).
    void setStopFlag(const std::atomic<bool> *stop) { m_stop = stop; }
    /// Counts the rows written into `rows` as the export goes, for another thread's progress.
    void setRowCounter(std::atomic<qint64> *rows) { m_rowCounter = rows; }
    /// Replaces account names as the working database's pseudonym settings say (read when the
    /// export starts, with the database's key). An export asked to pseudonymise that cannot read
    /// them writes no file.
    void setPseudonymise(bool on) { m_pseudonymise = on; }
    /// Pseudonymises with `pseudonyms` rather than the working database's own settings and key.
    void usePseudonyms(Pseudonymiser &&pseudonyms);

    /// Writes `columns`, in this order, to `path` in the format of the path's extension.
    Result exportFile(const QStringList &columns, const QString &path) const;
    /// Writes `columns`, in this order, to `path` in `format`.
    Result exportFile(const QStringList &columns, const QString &path, Format format) const;

private:
    Result exportWithPseudonyms(const QStringList &columns, const QString &path, Format format) const;
    QString selectStatement(const QStringList &columns) const;
    std::unique_ptr<SqliteRowCursor> readRows(const QStringList &columns) const;
    /// The next row of `cursor`, its list cells as setListText says.
    bool nextRow(SqliteRowCursor &cursor, CellRow &row) const;
    Result writeTextFile(const QStringList &columns, const QString &path, Format format) const;
    Result writeTable(const QStringList &columns, const QString &path, TableFileWriter::Format format) const;

    /// True when the export must end; also counts `rows` written so far.
    bool stopAt(qint64 rows) const;

    QSqlDatabase m_db;
    QString m_table;
    ListText m_listText = ListText::Readable;
    bool m_pseudonymise = false;
    mutable std::shared_ptr<Pseudonymiser> m_pseudonyms;
    std::shared_ptr<Pseudonymiser> m_givenPseudonyms;
    mutable std::vector<int> m_roles; ///< Pseudonymiser::Role of each exported column
    mutable ReadableListText m_readableLists;
    const std::atomic<bool> *m_stop = nullptr;
    std::atomic<qint64> *m_rowCounter = nullptr;
};
