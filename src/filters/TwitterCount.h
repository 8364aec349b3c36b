// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "FilterSearchFeedback.h"
#include "FilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterCount;
}

/// The count range over one column: keeps the rows whose count lies between two coupled bounds,
/// searched on a worker thread as soon as a bound changes, and shows the kept whole numbers as a
/// paged frequency list.
class TwitterCount : public FilterWidget
{
    Q_OBJECT

public:
    class WorkThreadFilterData;

    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TwitterCount(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                 QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterCount() override;

    /// Starts a search with the two bounds (`reset` false) or lists every count, after the running one.
    void findTwitterCount(bool reset);
    /// Makes `maxCount` the maximum of both bounds, lowering a bound above it, without a search.
    void showMaxCount(qint64 maxCount);
    /// Shows a page of the frequency list: "first", "previous", "next", anything else the current one.
    void showMainTableView(const QString &nav);
    /// Shows the first page.
    void showMainTableViewFirst();
    /// Shows the previous page.
    void showMainTableViewPrevious();
    /// Shows the next page.
    void showMainTableViewNext();
    /// Shows the number of distinct counts kept and fits the page size to it.
    void showTotalRows(qint64 totalHits);
    /// The worker has started.
    void threadStarted();
    /// The worker has ended: shows the first page.
    void threadFinished();
    /// Appends the filter table's rows to `tempResults`.
    void outputResults() override;

    /// The factory of this widget's column.
    FilterFactory *filterFactory() const { return m_filterFactory; }
    /// True while a search runs.
    bool isSearching() const;
    /// Blocks until the running search has ended and its reports have been handled.
    void waitForSearch();

private:
    void makeConnections();
    void coupleUpperBound(int lowerBound);
    void coupleLowerBound(int upperBound);

    std::unique_ptr<Ui::TwitterCount> ui;
    DBHelper *m_dBHelper;
    FilterFactory *m_filterFactory;
    FilterSearchFeedback m_feedback;
    std::unique_ptr<WorkThreadFilterData> m_worker;
};
