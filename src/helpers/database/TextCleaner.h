// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class DBHelper;

/// Takes hashtags, links and @handles out of the text columns of a table ("text" or "tweet" in the
/// column's name), row by row in key order, through one connection of the helper.
class TextCleaner
{
public:
    /// What goes: `hashtags` ("#..."), `urls` ("http://...", "https://...") and `handles` ("@...").
    TextCleaner(DBHelper &helper, const QString &connection, bool hashtags, bool urls, bool handles);

    /// Cleans each text column among `columns` of `table`.
    void cleanTable(const QString &table, const QStringList &columns);
    /// A text value without the chosen parts, trimmed; any other value as it is.
    static QVariant cleaned(const QVariant &value, bool hashtags, bool urls, bool handles);

private:
    void cleanColumn(const QString &table, const QString &column);

    DBHelper &m_helper;
    QString m_connection;
    bool m_hashtags;
    bool m_urls;
    bool m_handles;
};
