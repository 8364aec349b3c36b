// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "database/groups/PanelOutput.h"

class DBHelper;

/// One panel of the filter chain as Apply and the exports see it.
struct FilterChainStep {
    /// A "Filter" panel: it closes the group before it and opens one of its own.
    bool opensGroup = false;
    /// The keys of the panel's last result; empty for a panel without a result, which still
    /// counts as a member of its group.
    PanelOutput output;
};

/// Text cleaning applied to `filtered` after the chain.
struct FilterCleaning {
    bool hashtags = false;
    bool urls = false;
    bool handles = false;
    bool any() const { return hashtags || urls || handles; }
};

/// Turns a chain of panels into `filtered`: the panels of a group intersect (a row goes in when
/// every panel of its group kept it), the groups unite. The rule runs over the panels' keys
/// (GroupKeySet), the same rule the exports' group rows read, and the kept rows are copied from
/// `input` in one pass.
class FilterChain
{
public:
    /// A chain over the helper's tables and the columns `input` has now (read here, on the
    /// helper's thread, so that apply() may run on a worker's connection).
    explicit FilterChain(DBHelper *dBHelper);

    /// Where each group of `steps` begins and ends (one past its last step), in chain order: a group
    /// begins at the chain's head and at every "Filter" after it. Apply and the exports both form
    /// their groups from these ranges.
    static std::vector<std::pair<int, int>> groupRanges(const QList<FilterChainStep> &steps);
    /// The groups of `steps`: each "Filter" closes the group before it (empty at the chain's head).
    static std::vector<std::vector<PanelOutput>> groupsOf(const QList<FilterChainStep> &steps);

    /// Apply through `connection` (empty: the helper's): replaces the rows of `filtered` by the
    /// chain's rows in one write, then cleans `filtered` when asked. Returns the filtered total, or
    /// nothing for an empty chain, a write the working database refused (reported) or a raised
    /// `stop`, each of which leaves `filtered` as it was. A stop raised during the cleaning, after
    /// the rows are written, ends nothing: the cleaning goes on in batches to its end.
    std::optional<qint64> apply(const QList<FilterChainStep> &steps, const FilterCleaning &cleaning = {},
                                const QString &connection = QString(), const std::atomic<bool> *stop = nullptr);

    /// The statement that copies the `input` rows whose keys `keySelect` yields into `filtered`.
    QString copyStatement(const QString &keySelect) const;

    /// The filtered share of the input in percent, truncated toward zero; 0 for an empty input.
    static int filteredPercentage(qint64 filteredTotal, qint64 inputTotal);

private:
    DBHelper *m_dBHelper;
    QStringList m_columns;
};
