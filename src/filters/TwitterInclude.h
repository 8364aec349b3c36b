// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

#include "TextSearchFilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterInclude;
}

/// The include list over one column: a text search gives the frequency list of the hits, from which
/// the user moves values into the include list; the filter passes the rows of the search whose value,
/// or one of whose list items, is included.
class TwitterInclude : public TextSearchFilterWidget
{
    Q_OBJECT

public:
    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TwitterInclude(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                   QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterInclude() override;

    /// Starts a search (`reset` false) or lists every value (`reset` true), after the running one.
    void findTwitterInc(bool reset);
    /// Shows a page of the include list: "first", "previous", "next", anything else the current one.
    void showIncludedTableView(const QString &nav);
    /// Shows the first page of the include list.
    void showIncludedTableViewFirst();
    /// Shows the previous page of the include list.
    void showIncludedTableViewPrevious();
    /// Shows the next page of the include list.
    void showIncludedTableViewNext();
    /// Adds the selected hits to the include list, or makes it every hit when none is selected.
    void populateTableViewIncluded();
    /// Removes the selected rows of the include list, or every row when none is selected.
    void removeIncludedValues();
    /// Shows the number of distinct values kept and fits the page size to it, which shows the first
    /// page when the size changes.
    void showTotalRows(qint64 totalHits) override;
    /// Appends the input rows whose kept value, or a kept list item, is included to `tempResults`.
    void outputResults() override;
    PanelOutput panelOutput() const override;
    /// Writes the network of the included rows into the graph tables.
    bool output_graph_results(const QString &filterName) override;
    void readSettings(PanelSettings &settings) const override;
    bool adoptSavedResult(const PanelSettings &settings) override;
    void searchAsSaved(const PanelSettings &settings) override;
    QString graphRowsSelect() const override;

protected:
    /// Fills the include list with the items of a restored panel once its search has ended.
    void searchCompleted() override;

private:
    void showIncludedTotal(qint64 total);

    void setIcons();
    void makeConnections();

    std::unique_ptr<Ui::TwitterInclude> ui;
    QVariantList m_pendingItems; ///< include items of a restored panel, added when its search ends
};
