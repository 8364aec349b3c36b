// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/FilterGroupRows.h"

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/GroupKeySet.h"

#include <QSqlDatabase>

FilterGroupRows::FilterGroupRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QStringList &columns,
                                 const QString &connection)
{
    // An empty key set leaves no cursor: next() returns false at once and hasError() stays false.
    const GroupKeySet keys({outputs});
    if (keys.isEmpty())
        return;
    const QString statement = rowsStatement(db, columns, keys.select());
    // A named connection is looked up without being opened; an empty name uses the helper's own
    // database.
    const QSqlDatabase database = connection.isEmpty() ? db.database() : QSqlDatabase::database(connection, false);
    m_cursor = std::make_unique<SqliteRowCursor>(SqlConnection::handle(database), statement);
    // A cursor that failed to prepare is kept, so hasError() and errorString() can report why;
    // values are bound only to a valid one.
    if (m_cursor->isValid())
        m_cursor->bindValues(keys.values());
    else
        Console::line(QStringLiteral("%1\nSQL error reading filter group from %2").arg(m_cursor->errorString(), statement));
}

FilterGroupRows::~FilterGroupRows() = default;

bool FilterGroupRows::next(CellRow &row)
{
    // No cursor reads as the end of the rows.
    return m_cursor && m_cursor->next(row);
}

bool FilterGroupRows::hasError() const
{
    return m_cursor && m_cursor->hasError();
}

QString FilterGroupRows::errorString() const
{
    return m_cursor ? m_cursor->errorString() : QString();
}

QString FilterGroupRows::rowsStatement(const DBHelper &db, const QStringList &columns, const QString &keySelect)
{
    // For columns {key, text} the result is SELECT in.key, in.text FROM in WHERE in.key IN
    // (keySelect) ORDER BY in.key, with every name quoted.
    const QString key = SqlConnection::quote(QStringLiteral("key"));
    // Qualified names, so that a vanished column fails instead of reading as its own name.
    const QString input = SqlConnection::quote(db.inputTable());
    QStringList selected;
    selected.reserve(columns.size());
    for (const QString &column : columns)
        selected << input + QLatin1Char('.') + SqlConnection::quote(column);
    // The keys are the table's rowid: SQLite walks the key set in order and seeks each row.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %2.%3 IN (%4) ORDER BY %2.%3")
        .arg(selected.join(QStringLiteral(", ")), input, key, keySelect);
}
