// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/DataExporter.h"

#include "Console.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"

DataExporter::DataExporter(const QSqlDatabase &db, const QString &table)
    : m_db(db), m_table(table)
{
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path) const
{
    return exportFile(columns, path, formatFor(extensionOf(path)));
}

DataExporter::Result DataExporter::exportFile(const QStringList &columns, const QString &path, Format format) const
{
    TableFileWriter writer(path, format);
    if (writer.open(columns)) {
        std::unique_ptr<SqliteRowCursor> cursor = readRows(columns);
        CellRow row;
        while (cursor->next(row) && writer.addRow(row)) {
        }
        // A read that broke off keeps the rows read so far; say why on the console.
        if (cursor->isValid() && cursor->hasError())
            Console::line(QStringLiteral("Export read stopped: %1").arg(cursor->errorString()));
    }
    return writer.finish();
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
