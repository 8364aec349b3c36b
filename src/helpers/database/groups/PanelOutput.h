// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantList>

#include <utility>

/// One panel's share of a filter group: the `input` keys its last result keeps, as a select of one
/// column (`values` bound in order) over tables its search has committed. Plain text and values, so
/// the window gathers it and a worker's own connection runs it. A key may come more than once (a
/// panel that kept several items of one row); the group rule counts it once. Empty for a panel
/// without a result, which still counts as a member of its group and so keeps nothing.
struct PanelOutput {
    PanelOutput() = default;
    PanelOutput(QString select, QVariantList bound, QString table = QString())
        : keySelect(std::move(select)), values(std::move(bound)), keyTable(std::move(table))
    {
    }

    QString keySelect;
    QVariantList values;
    /// When set, the panel's narrow key table: its rowid column "key" holds every kept key once,
    /// and keySelect reads that column alone. The group rule then joins such tables by rowid
    /// instead of sorting keys, and one of them alone drives the read of `input` directly.
    QString keyTable;

    bool isEmpty() const { return keySelect.isEmpty(); }
};
