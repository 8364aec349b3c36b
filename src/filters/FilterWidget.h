// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include "database/groups/PanelOutput.h"
#include "search/PanelSettings.h"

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
    /// The keys of the last result, as Apply and the exports' group rule read them.
    virtual PanelOutput panelOutput() const = 0;
    /// Why the last result must not be used as if current (the search failed, was stopped, still
    /// runs, or its terms or options changed since), as a sentence about the panel `panelName`
    /// that says what to do; empty when the result is current.
    virtual QString staleReason(const QString &panelName) const
    {
        Q_UNUSED(panelName)
        return QString();
    }
    /// Asks a running search to stop at its next check without waiting; it ends as stopped,
    /// keeping what it committed (the user's Stop).
    virtual void requestStop() {}
    /// Stops a running search and waits for it; none of its reports arrives afterwards. Called
    /// before the widget's tables may go (reset, panel removal, exit).
    virtual void stopSearch() {}
    /// Writes the network of the last result into the graph tables, `filterName` as its filter
    /// label; false when that fails.
    virtual bool output_graph_results(const QString &filterName) = 0;
    /// The SELECT of the last result's rows that the network reads (read on the window's thread,
    /// run by the export's job on its own connection).
    virtual QString graphRowsSelect() const = 0;
    /// True once the user has run a search here (Find or Reset): closing the input would lose it.
    virtual bool holdsSearch() const { return false; }

    /// Fills the search part of `settings` (terms and options, bounds, include items, whether a
    /// search was run and, when its result is current, the tables that hold it).
    virtual void readSettings(PanelSettings &settings) const { Q_UNUSED(settings) }
    /// Sets the form from `settings` without starting a search.
    virtual void applySettings(const PanelSettings &settings) { Q_UNUSED(settings) }
    /// Takes the result of a saved search from the tables `settings` names; false when they are
    /// not in the working database (the search must then run again).
    virtual bool adoptSavedResult(const PanelSettings &settings)
    {
        Q_UNUSED(settings)
        return false;
    }
    /// Runs the search `settings` describe on the form set by applySettings; an include list is
    /// filled with its items when the search ends.
    virtual void searchAsSaved(const PanelSettings &settings) { Q_UNUSED(settings) }
};
