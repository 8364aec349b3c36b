// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/FilterGroupRows.h"

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"

FilterGroupRows::FilterGroupRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QStringList &columns)
{
    if (outputs.empty())
        return;
    {
        // One write: the group's rows come from all of its panels or from none.
        DBHelper::WriteTransaction transaction(db);
        if (transaction) {
            db.clearTempResults();
            for (const PanelOutput &output : outputs)
                output();
        }
        if (!transaction || !transaction.commit()) {
            m_refused = true;
            return;
        }
    }
    const QString statement = rowsStatement(db, columns);
    m_cursor = std::make_unique<SqliteRowCursor>(SqlConnection::handle(db.database()), statement);
    if (m_cursor->isValid())
        m_cursor->bindInteger(1, qint64(outputs.size()));
    else
        Console::line(QStringLiteral("%1\nSQL error reading filter group from %2").arg(m_cursor->errorString(), statement));
}

FilterGroupRows::~FilterGroupRows() = default;

bool FilterGroupRows::next(CellRow &row)
{
    return m_cursor && m_cursor->next(row);
}

bool FilterGroupRows::hasError() const
{
    return m_refused || (m_cursor && m_cursor->hasError());
}

QString FilterGroupRows::errorString() const
{
    if (m_refused)
        return DBHelper::busyWarningText();
    return m_cursor ? m_cursor->errorString() : QString();
}

QString FilterGroupRows::rowsStatement(const DBHelper &db, const QStringList &columns)
{
    // The chain's Apply and the exports share one group rule.
    const QString key = SqlConnection::quote(QStringLiteral("key"));
    const QString groupKeys = db.groupKeysSelect();
    // Qualified names, so that a vanished column fails instead of reading as its own name.
    const QString input = SqlConnection::quote(db.inputTable());
    QStringList selected;
    selected.reserve(columns.size());
    for (const QString &column : columns)
        selected << input + QLatin1Char('.') + SqlConnection::quote(column);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %2.%3 IN (%4) ORDER BY %2.%3")
        .arg(selected.join(QStringLiteral(", ")), input, key, groupKeys);
}
