// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include "FilterSearchFeedback.h"
#include "FilterWidget.h"
#include "RegexSearches.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;
class WorkThreadFilterData;

namespace Ui {
class TwitterDefault;
}

/// The text search over one column: terms or one regular expression with their options and logic,
/// run on a worker thread into the factory's filter table, and the kept values shown as a paged
/// frequency list.
class TwitterDefault : public FilterWidget
{
    Q_OBJECT

public:
    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TwitterDefault(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                   QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterDefault() override;

    /// Starts a search (`reset` false) or lists every value (`reset` true), after the running one.
    void findTwitterDefault(bool reset);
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

    /// The factory of this widget's column.
    FilterFactory *filterFactory() const { return m_filterFactory; }
    /// True while a search runs.
    bool isSearching() const;
    /// Blocks until the running search has ended and its reports have been handled.
    void waitForSearch();

private:
    QString searchLogic() const;
    void setRegexMode(bool regex);
    void makeConnections();

    std::unique_ptr<Ui::TwitterDefault> ui;
    DBHelper *m_dBHelper;
    FilterFactory *m_filterFactory;
    RegexSearches m_regexSearches;
    FilterSearchFeedback m_feedback;
    std::unique_ptr<WorkThreadFilterData> m_worker;
};
