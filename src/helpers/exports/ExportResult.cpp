// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/ExportResult.h"

#include "Console.h"

#include <QFileInfo>

// Example: refusedRows 1 and refusedCells 3 give "1 row and 3 cells did not fit in the workbook
// and were left out.". "was" is used only when the two counts add up to exactly 1.
QString ExportResult::refusalText() const
{
    if (refusedRows == 0 && refusedCells == 0)
        return {};
    // The count is followed by the singular word only for exactly 1, so 0 would read "0 rows".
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

// Each message stands for one refused cell, so the count grows by the list's length.
void ExportResult::refuseCells(const QStringList &messages)
{
    for (const QString &message : messages)
        Console::line(message);
    refusedCells += messages.size();
}

void ExportResult::refuseRow(qint64 index, int maxRows)
{
    Console::line(QStringLiteral("Row %1 left out: a sheet holds at most %2 rows").arg(index).arg(maxRows));
    ++refusedRows;
}

// ok stays false. Only `message` is kept for the user, while `why` appears only on the console
// line.
ExportResult ExportResult::failure(const QString &message, const QString &why)
{
    Console::line(QStringLiteral("%1: %2").arg(message, why));
    ExportResult result;
    result.message = message;
    return result;
}

ExportResult ExportResult::noFile(const QString &why)
{
    return failure(QStringLiteral("No file could be created"), why);
}

ExportResult ExportResult::noExcelFile(const QString &why)
{
    return failure(QStringLiteral("No excel file could be created"), why);
}

// ok stays false here too, and `cancelled` lets callers tell a cancellation apart from a failure.
ExportResult ExportResult::cancelledExport()
{
    ExportResult result;
    result.cancelled = true;
    result.message = QStringLiteral("The export was cancelled: no file was written.");
    return result;
}

QString ExportResult::savedText(const QString &path) const
{
    // Example: 39 rows with pseudonymised set give "Saved 39 rows to filtered.csv; names
    // pseudonymised".
    return savedText(rowsWritten, path) + (pseudonymised ? pseudonymisedNote() : QString());
}

QString ExportResult::pseudonymisedNote()
{
    return QStringLiteral("; names pseudonymised");
}

QString ExportResult::savedText(qint64 rows, const QString &path)
{
    // Only the file name is shown, not its folder. One row reads "Saved 1 row to a.csv".
    return QStringLiteral("Saved %1 %2 to %3")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"), QFileInfo(path).fileName());
}
