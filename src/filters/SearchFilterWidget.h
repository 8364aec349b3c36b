// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStyle>

#include <atomic>
#include <memory>

#include "FilterSearchFeedback.h"
#include "FilterWidget.h"

class DBHelper;
class FilterFactory;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QThread;

/// What the filter widgets share: a search over the factory's column on one worker thread at a
/// time, its feedback in the parent window, and the kept values as a paged frequency list.
class SearchFilterWidget : public FilterWidget
{
    Q_OBJECT

public:
    /// The form's controls of the frequency list and the order each new page is shown in.
    struct PagingControls
    {
        QLabel *labelPage;
        QLabel *labelHits;
        QSpinBox *spinBoxHitsShow;
        QTableView *tableView;
        QPushButton *pushButtonHitsShow;
        QPushButton *pushButtonHitsFirst;
        QPushButton *pushButtonHitsPrevious;
        QPushButton *pushButtonHitsNext;
        /// The column a new page is sorted by; negative keeps the page's own order.
        int sortColumn;
        Qt::SortOrder sortOrder;
    };

    /// Waits for a running search first.
    ~SearchFilterWidget() override;

    /// Shows a page of the frequency list: "first", "previous", "next", anything else the current one.
    void showMainTableView(const QString &nav);
    /// Shows the first page.
    void showMainTableViewFirst();
    /// Shows the previous page.
    void showMainTableViewPrevious();
    /// Shows the next page.
    void showMainTableViewNext();
    /// Shows the number of distinct values kept and fits the page size to it.
    virtual void showTotalRows(qint64 totalHits);
    /// The worker has started: the hits counter starts from this search's running total.
    void threadStarted();
    /// The worker has ended: shows the first page.
    void threadFinished();
    /// Appends the input rows that the filter table holds to `tempResults`, each once.
    void outputResults() override;
    PanelOutput panelOutput() const override;
    QString staleReason(const QString &panelName) const override;
    void requestStop() override;
    /// Writes the network of the filter table's rows into the graph tables.
    bool output_graph_results(const QString &filterName) override;
    QString graphRowsSelect() const override;

    /// The factory of this widget's column.
    FilterFactory *filterFactory() const { return m_filterFactory; }
    /// True once a search has been started or a saved result taken over.
    bool holdsSearch() const override { return m_worker != nullptr || m_adopted; }
    void readSettings(PanelSettings &settings) const override;
    bool adoptSavedResult(const PanelSettings &settings) override;
    void searchAsSaved(const PanelSettings &settings) override;
    /// The terms and options of the last search, "objectName=value" for each edit, box and button
    /// of the form (the filter report names them).
    QStringList searchedInputs() const { return m_searchedInputs; }
    /// True while a search runs.
    bool isSearching() const;
    /// Blocks until the running search has ended and its reports have been handled.
    void waitForSearch();
    /// Raises the running search's stop flag, waits for it (at most one batch) and drops its
    /// reports that have not arrived yet.
    void stopSearch() override;

protected:
    /// A widget over `filterFactory`'s column, which it takes over and has create its filter table;
    /// the search reports in `parentWindow`'s status bar and on `progressBar`.
    SearchFilterWidget(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                       QProgressBar *progressBar, QWidget *parent);

    /// Pages the frequency list in `controls` and routes the factory's reports; call once the form is built.
    void setUpPaging(const PagingControls &controls);
    /// Gives `button` the style's `icon` in place of its caption.
    void setIconOnly(QPushButton *button, QStyle::StandardPixmap icon);
    /// Starts `worker` once the running one has ended; it reports through threadStarted and
    /// threadFinished. `listAll` says that it lists every value (Reset).
    void startWorker(std::unique_ptr<QThread> worker, bool listAll);
    /// Starts the kind's search with the form as it is: Find, or Reset when `listAll`.
    virtual void startSearch(bool listAll) = 0;
    /// A search ended complete (not stopped); its first page is shown.
    virtual void searchCompleted() {}
    /// The stop flag a worker hands to its population.
    const std::atomic<bool> *stopFlag() const { return &m_stop; }
    /// The search could not start (bad terms); the panel's last result is no longer current.
    void searchFailed();

private:
    /// How the last search of this widget ended.
    enum class SearchState { None, Running, Complete, Stopped, Failed };

    void showRunningTotal();
    void setPagingIcons();
    void makePagingConnections();
    /// The search terms and options as the form holds them now (every edit, box and button but
    /// the paging controls).
    QStringList searchInputs() const;
    void showSearchState();

    DBHelper *m_dBHelper;
    FilterFactory *m_filterFactory;
    FilterSearchFeedback m_feedback;
    PagingControls m_paging{};
    std::unique_ptr<QThread> m_worker;
    std::atomic<bool> m_stop{false};
    SearchState m_state = SearchState::None;
    bool m_userStopped = false;       ///< the running search was asked to stop by the user
    bool m_listAll = false;           ///< the last search listed every value (Reset)
    bool m_adopted = false;           ///< the result was taken over from a saved database
    QStringList m_searchedInputs;     ///< searchInputs() when the last search started
    QLabel *m_stateLabel = nullptr;   ///< says when the last search was stopped or failed
};
