// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <functional>
#include <optional>

class DBHelper;

/// One panel of the filter chain as Apply and the exports see it.
struct FilterChainStep {
    /// A "Filter" panel: it closes the group before it and opens one of its own.
    bool opensGroup = false;
    /// Appends the rows of the panel's last result to `tempResults`, each key once; empty for a
    /// panel without a result, which still counts as a member of its group.
    std::function<void()> outputResults;
};

/// Text cleaning applied to `filtered` after the chain.
struct FilterCleaning {
    bool hashtags = false;
    bool urls = false;
    bool handles = false;
    bool any() const { return hashtags || urls || handles; }
};

/// Turns a chain of panels into `filtered`: the panels of a group intersect (a row goes in when
/// every panel of its group kept it), the groups unite. The group rule itself is DBHelper's, so
/// that Apply and the exports' group rows read the same keys.
class FilterChain
{
public:
    explicit FilterChain(DBHelper *dBHelper);

    /// Apply: empties `filtered` and `tempResults`, lets each panel in chain order append its rows,
    /// combining at each group's end, then cleans `filtered` when asked. Returns the filtered
    /// total, or nothing for an empty chain or a write the working database refused (reported),
    /// either of which changes nothing.
    std::optional<qint64> apply(const QList<FilterChainStep> &steps, const FilterCleaning &cleaning = {});

    /// The filtered share of the input in percent, truncated toward zero; 0 for an empty input.
    static int filteredPercentage(qint64 filteredTotal, qint64 inputTotal);

private:
    DBHelper *m_dBHelper;
};
