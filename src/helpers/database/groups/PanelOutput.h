// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantList>

/// One panel's share of a filter group: the `input` keys its last result keeps, as a select of one
/// column (`values` bound in order) over tables its search has committed. Plain text and values, so
/// the window gathers it and a worker's own connection runs it. A key may come more than once (a
/// panel that kept several items of one row); the group rule counts it once. Empty for a panel
/// without a result, which still counts as a member of its group and so keeps nothing.
struct PanelOutput {
    QString keySelect;
    QVariantList values;

    bool isEmpty() const { return keySelect.isEmpty(); }
};
