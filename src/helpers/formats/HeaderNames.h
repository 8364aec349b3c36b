// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// Column names of CSV, TSV and spreadsheet input, read from the files' header rows.
///
/// A file without a header row (an empty file or sheet) adds no names and is not a failure: it is
/// listed in Result::emptyFiles. A file whose header cannot be read adds no names either: it is listed
/// in Result::failures, ok becomes false, and the other files are read as usual.
class HeaderNames
{
public:
    /// How a file's header texts become names: CSV and TSV also turn "." into "_".
    enum class Kind { Csv, Excel };

    struct Failure {
        QString path;
        QString reason;
    };
    struct Result {
        QStringList names;       ///< the union of the readable files' names in order of first appearance
        QStringList emptyFiles;  ///< files that have no header row
        QList<Failure> failures; ///< files whose header could not be read, with the reason
        bool ok = true;          ///< false when a file's header could not be read
        QString failedPath;      ///< the first such file
        QString errorString;     ///< and why
    };

    /// Cleans a CSV or TSV header field: every run of white space becomes "_", then every "." too.
    static QString cleanCsvName(const QString &raw);
    /// Cleans a spreadsheet header cell: every run of white space becomes "_" (a "." stays).
    static QString cleanExcelName(const QString &raw);
    /// Numbers the repeats of one file's names: a taken name gets "_" and a counter appended until
    /// it is free, the counter counting from 1 for each name, so a third "a" becomes "a_1_2".
    static QStringList numberDuplicates(const QStringList &names);
    /// One file's column names from its header texts: cleaned as the kind says, repeats numbered.
    static QStringList fileNames(const QStringList &raw, Kind kind);
    /// Appends to all each of fileNames that is not in it yet, in order.
    static void mergeInto(QStringList &all, const QStringList &fileNames);

    /// The names of CSV and TSV files, each read with the dialect of its extension.
    static Result csvHeaders(const QStringList &paths);
    /// The names of .xlsx (active sheet) and .xls (first sheet) workbooks.
    static Result excelHeaders(const QStringList &paths);

private:
    static Result discover(const QStringList &paths, Kind kind);
    static bool readFileHeader(const QString &path, Kind kind, QStringList &raw, QString &error);
};
