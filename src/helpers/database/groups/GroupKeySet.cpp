// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GroupKeySet.h"

#include "database/SqlConnection.h"

#include <QStringList>

namespace {

// The keys every one of `tables` holds. Each is a key table (its rowid column "key", each key
// once), so the join walks the first in key order and looks the key up in the others: no sort and
// no temporary set. A single table stays a plain select of its rowid, which SQLite runs as the
// driving loop of `"key" IN (...)` without copying the keys anywhere.
QString commonKeys(const QStringList &tables)
{
    if (tables.size() == 1)
        return QStringLiteral("SELECT \"key\" FROM %1").arg(SqlConnection::quote(tables.first()));
    QString select = QStringLiteral("SELECT t0.\"key\" FROM %1 AS t0").arg(SqlConnection::quote(tables.first()));
    for (qsizetype i = 1; i < tables.size(); ++i)
        select += QStringLiteral(" JOIN %1 AS t%2 ON t%2.\"key\" = t0.\"key\"").arg(SqlConnection::quote(tables.at(i))).arg(i);
    return select;
}

} // namespace

GroupKeySet::GroupKeySet(const std::vector<Group> &groups)
{
    QStringList united;
    for (const Group &group : groups) {
        if (group.empty())
            continue;
        QStringList keyTables;
        QStringList members;
        QVariantList values;
        bool keepsNothing = false;
        for (const PanelOutput &panel : group) {
            if (panel.isEmpty()) {
                keepsNothing = true;
                break;
            }
            if (!panel.keyTable.isEmpty()) {
                keyTables << panel.keyTable;
                continue;
            }
            // INTERSECT works on distinct keys: a panel that names a key twice still counts once.
            // The one column is taken whatever its name.
            members << QStringLiteral("SELECT * FROM (%1)").arg(panel.keySelect);
            values += panel.values;
        }
        if (keepsNothing)
            continue;
        if (!keyTables.isEmpty() && members.isEmpty()) {
            united << commonKeys(keyTables);
        } else {
            if (!keyTables.isEmpty())
                members.prepend(QStringLiteral("SELECT * FROM (%1)").arg(commonKeys(keyTables)));
            // Compound operators bind left to right at one level, so each group is a subquery of its own.
            united << QStringLiteral("SELECT * FROM (%1)").arg(members.join(QStringLiteral(" INTERSECT ")));
        }
        m_values += values;
    }
    if (united.size() == 1) {
        m_select = united.first();
    } else {
        for (QString &group : united)
            group = QStringLiteral("SELECT * FROM (%1)").arg(group);
        m_select = united.join(QStringLiteral(" UNION "));
    }
}
