// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/FilterGroupRows.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBox>

#include <utility>
#include <vector>

class FilterMain;
class FilterToolBox;
class WidgetPairList;

/// The filter choices of an export dialog, read from the main window's filter chain: one choice
/// "k_Name" for the k-th panel of kind "Filter" (k from 1, Name its filter name), standing for the
/// filter group that the panel opens: the panel and every "SubFilter" after it up to the next
/// "Filter". The time-series, graph and map dialogs share it.
class FilterChoices
{
public:
    /// One choice: its text and the tool-box position of its Filter panel.
    struct Choice {
        QString text;
        int position = -1;
    };

    /// Choices over the panels of the window's chain `toolBox` (a FilterToolBox, not owned; none or
    /// another tool box gives no choices). Its groups are the chain's own (FilterToolBox::groupAt).
    explicit FilterChoices(QToolBox *toolBox);

    /// The choices in chain order, read from the chain as it is now.
    QList<Choice> getFilterNameIndexes() const;
    /// The choice texts in chain order.
    QStringList choiceTexts() const;
    /// Replaces the picker's left list by the choices, then keeps or empties its right list
    /// (updateFiltersOutList).
    void populateFilterColumns(WidgetPairList *picker) const;
    /// Empties the picker's whole right list when one of its entries is no longer a choice.
    static void updateFiltersOutList(WidgetPairList *picker);

    /// The position of a choice's Filter panel and that panel's filter name (without the "k_"
    /// prefix); -1 and the empty name for a text that is no choice.
    std::pair<int, QString> getMainFilterNameIndex(const QString &choice) const;
    /// The filter group at `position`: that panel, then each "SubFilter" after it up to the next
    /// "Filter"; empty for -1 or a position outside the chain.
    QList<FilterMain *> getTargetFilters(int position) const;
    /// The outputs of the panels of a choice's group, in chain order, for FilterGroupRows; empty
    /// for a text that is no choice. A panel without a column adds no output but still counts.
    std::vector<PanelOutput> groupOutputs(const QString &choice) const;

private:
    QPointer<FilterToolBox> m_toolBox;
};
