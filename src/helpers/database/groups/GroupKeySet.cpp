// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GroupKeySet.h"

#include <QStringList>

GroupKeySet::GroupKeySet(const std::vector<Group> &groups)
{
    QStringList united;
    for (const Group &group : groups) {
        if (group.empty())
            continue;
        QStringList members;
        QVariantList values;
        bool keepsNothing = false;
        for (const PanelOutput &panel : group) {
            if (panel.isEmpty()) {
                keepsNothing = true;
                break;
            }
            // INTERSECT works on distinct keys: a panel that names a key twice still counts once.
            // The one column is taken whatever its name.
            members << QStringLiteral("SELECT * FROM (%1)").arg(panel.keySelect);
            values += panel.values;
        }
        if (keepsNothing)
            continue;
        // Compound operators bind left to right at one level, so each group is a subquery of its own.
        united << QStringLiteral("SELECT * FROM (%1)").arg(members.join(QStringLiteral(" INTERSECT ")));
        m_values += values;
    }
    if (!united.isEmpty())
        m_select = united.join(QStringLiteral(" UNION "));
}
