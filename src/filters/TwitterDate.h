// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

#include "FilterSearchFeedback.h"
#include "FilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterDate;
}

/// The date range over one column: keeps the rows whose date-time lies between two bounds, both
/// included, searched on a worker thread, and shows the kept values as a paged frequency list. The
/// bounds start at the column's earliest and latest date-time.
class TwitterDate : public FilterWidget
{
    Q_OBJECT

public:
    class WorkThreadFilterData;

    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`. Reads the whole column once for the bounds.
    TwitterDate(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterDate() override;

    /// Starts a search with the two bounds (`reset` false) or lists every parsable value, after the
    /// running one.
    void findTwitterDate(bool reset);
    /// Shows a page of the frequency list: "first", "previous", "next", anything else the current one.
    void showMainTableView(const QString &nav);
    /// Shows the first page.
    void showMainTableViewFirst();
    /// Shows the previous page.
    void showMainTableViewPrevious();
    /// Shows the next page.
    void showMainTableViewNext();
    /// Shows the number of distinct values kept and fits the page size to it.
    void showTotalRows(qint64 totalHits);
    /// The worker has started.
    void threadStarted();
    /// The worker has ended: shows the first page.
    void threadFinished();
    /// Appends the filter table's rows to `tempResults`.
    void outputResults() override;

    /// The lower bound: only its date and time fields count (held as UTC, so that none is moved).
    QDateTime dateTimeFrom() const;
    /// The upper bound: only its date and time fields count (held as UTC, so that none is moved).
    QDateTime dateTimeTo() const;
    /// The factory of this widget's column.
    FilterFactory *filterFactory() const { return m_filterFactory; }
    /// True while a search runs.
    bool isSearching() const;
    /// Blocks until the running search has ended and its reports have been handled.
    void waitForSearch();

private:
    void makeConnections();
    void setInitialBounds();

    std::unique_ptr<Ui::TwitterDate> ui;
    DBHelper *m_dBHelper;
    FilterFactory *m_filterFactory;
    FilterSearchFeedback m_feedback;
    std::unique_ptr<WorkThreadFilterData> m_worker;
};
