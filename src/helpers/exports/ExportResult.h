// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

/// What an export to a file did: whether the file was written, the user's message when it was
/// not, and how many rows went in and how many rows and cells a workbook could not hold.
struct ExportResult {
    bool ok = false;
    QString message;         ///< the user's message when the file could not be written
    qint64 rowsWritten = 0;  ///< data rows in the file
    qint64 refusedRows = 0;  ///< data rows a workbook could not hold, left out
    qint64 refusedCells = 0; ///< single cells a workbook could not hold, left out
    bool cancelled = false;  ///< the export was cancelled: no file was written
    bool pseudonymised = false; ///< account names in the file are pseudonyms

    /// One sentence saying how many rows and cells were left out; empty when none was.
    QString refusalText() const;
    /// The confirmation of a written file: "Saved 39 rows to filtered.csv", and "; names
    /// pseudonymised" when they were.
    QString savedText(const QString &path) const;
    /// The same for `rows` rows.
    static QString savedText(qint64 rows, const QString &path);
    /// What every pseudonymised export's status line ends with: "; names pseudonymised".
    static QString pseudonymisedNote();

    /// Prints each message about a cell that a workbook refused, and counts the cells.
    void refuseCells(const QStringList &messages);
    /// Prints and counts a data row past the last row a sheet can hold.
    void refuseRow(qint64 index, int maxRows);

    /// A failed export with the user's message; the reason goes to standard output.
    static ExportResult failure(const QString &message, const QString &why);
    /// A cancelled export: "The export was cancelled: no file was written."
    static ExportResult cancelledExport();
    /// The failure of a text file that could not be created or written: "No file could be created".
    static ExportResult noFile(const QString &why);
    /// The failure of a workbook that could not be saved: "No excel file could be created".
    static ExportResult noExcelFile(const QString &why);
};
