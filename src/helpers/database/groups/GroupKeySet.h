// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/PanelOutput.h"

#include <QString>
#include <QVariantList>

#include <vector>

/// The group rule over keys alone: within a group the keys every panel kept (each panel counted
/// once, however often it names a key), across groups the keys of any. One select of the column
/// "key" whose values are bound in order; nothing is written, so the rows themselves are read or
/// copied from `input` in one pass by key. Panels with a key table are joined by rowid; a group of
/// one such panel is that table's plain select, so a one-panel group costs a walk of its keys.
class GroupKeySet
{
public:
    using Group = std::vector<PanelOutput>;

    /// The key set of `groups` (each in chain order).
    explicit GroupKeySet(const std::vector<Group> &groups);

    /// True when no group can keep a key (no groups, or each has a panel without a result).
    bool isEmpty() const { return m_select.isEmpty(); }
    /// A select of one column, the distinct keys; empty when isEmpty().
    QString select() const { return m_select; }
    /// The values to bind to select(), in order.
    QVariantList values() const { return m_values; }

private:
    QString m_select;
    QVariantList m_values;
};
