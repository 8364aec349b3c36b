// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

/// What the filter chain and the exports ask of every filter widget (text, count, date, include):
/// the rows of its last result.
class FilterWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    /// Appends the rows of `input` that the last result holds to `tempResults`, each once and as
    /// loaded (the group rule counts keys); returns when they are written.
    virtual void outputResults() = 0;
    /// Writes the network of the last result into the graph tables, `filterName` as its filter
    /// label; false when that fails.
    virtual bool output_graph_results(const QString &filterName) = 0;
    /// True once the user has run a search here (Find or Reset): closing the input would lose it.
    virtual bool holdsSearch() const { return false; }
};
