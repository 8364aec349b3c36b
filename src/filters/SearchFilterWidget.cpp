// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchFilterWidget.h"

#include "WidgetTableViewCopySort.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThread>

#include "FlowLayout.h"
#include "PagingLabels.h"
#include "search/FilterFactory.h"
#include "PageView.h"

SearchFilterWidget::SearchFilterWidget(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                                       QProgressBar *progressBar, QWidget *parent)
    : FilterWidget(parent)
    , m_dBHelper(dBHelper)
    , m_filterFactory(filterFactory)
    , m_feedback(parentWindow, progressBar)
{
    // The factory lives as long as this widget; the destructor waits for the worker before it goes.
    m_filterFactory->setParent(this);
    m_filterFactory->create_unique_table(false);
}

SearchFilterWidget::~SearchFilterWidget()
{
    stopSearch();
}

void SearchFilterWidget::stopSearch()
{
    if (!m_worker)
        return;
    m_stop.store(true);
    m_worker->wait();
    // Its progress, total, start and end may still wait in the queue: none reaches what follows.
    disconnect(m_worker.get(), nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_worker.reset();
    m_feedback.searchStopped();
    if (m_state == SearchState::Running) {
        m_state = SearchState::Stopped;
        showSearchState();
    }
}

void SearchFilterWidget::requestStop()
{
    if (!isSearching())
        return;
    // The worker ends at its next check; its end arrives through threadFinished as usual.
    m_userStopped = true;
    m_stop.store(true);
}

void SearchFilterWidget::searchFailed()
{
    m_state = SearchState::Failed;
    showSearchState();
}

QStringList SearchFilterWidget::searchInputs() const
{
    QStringList inputs;
    for (const QLineEdit *edit : findChildren<QLineEdit *>()) {
        // A spin box's own edit is read through the box.
        if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
            inputs << edit->objectName() + QLatin1Char('=') + edit->text();
    }
    for (const QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (button->isCheckable())
            inputs << button->objectName() + (button->isChecked() ? QStringLiteral("=1") : QStringLiteral("=0"));
    }
    for (const QAbstractSpinBox *box : findChildren<QAbstractSpinBox *>()) {
        // Page sizes change what is shown, not what is kept.
        if (box->objectName().endsWith(QLatin1String("HitsShow")))
            continue;
        inputs << box->objectName() + QLatin1Char('=') + box->text();
    }
    return inputs;
}

QString SearchFilterWidget::staleReason(const QString &panelName) const
{
    switch (m_state) {
    case SearchState::Running:
        return QStringLiteral("The search of the panel \"%1\" is still running. Wait for it to end, or press "
                              "Stop and search again, then Apply.")
            .arg(panelName);
    case SearchState::Stopped:
        return QStringLiteral("The search of the panel \"%1\" was stopped before its end, so its hits are "
                              "incomplete. Run its search again, then Apply.")
            .arg(panelName);
    case SearchState::Failed:
        return QStringLiteral("The last search of the panel \"%1\" failed. Correct its search terms and run its "
                              "search again, then Apply.")
            .arg(panelName);
    case SearchState::Complete:
        if (searchInputs() != m_searchedInputs)
            return QStringLiteral("The search terms or options of the panel \"%1\" changed since its search. Run "
                                  "its search again, or set them back, then Apply.")
                .arg(panelName);
        return QString();
    case SearchState::None:
        break;
    }
    return QString();
}

void SearchFilterWidget::showSearchState()
{
    if (!m_stateLabel)
        return;
    switch (m_state) {
    case SearchState::Stopped:
        m_stateLabel->setText(QStringLiteral("Search stopped: the hits are incomplete"));
        break;
    case SearchState::Failed:
        m_stateLabel->setText(QStringLiteral("Search failed: the hits are from an earlier search"));
        break;
    default:
        m_stateLabel->clear();
    }
    m_stateLabel->setVisible(!m_stateLabel->text().isEmpty());
}

void SearchFilterWidget::setUpPaging(const PagingControls &controls)
{
    m_paging = controls;
    PagingLabels::keepWidth(m_paging.labelPage, PagingLabels::RowDigits, Qt::AlignRight);
    PagingLabels::keepWidth(m_paging.labelHits, PagingLabels::RowDigits, Qt::AlignLeft);
    PagingLabels::keepWidth(m_paging.spinBoxHitsShow, PagingLabels::RowDigits);
    // The rows wrap in a narrow panel: the title apart from "n of N", "Show n Rows" apart from the arrows.
    FlowLayout::flowRow(FlowLayout::rowOf(m_paging.labelPage), {1});
    FlowLayout::flowRow(FlowLayout::rowOf(m_paging.pushButtonHitsShow), {3});
    setPagingIcons();
    makePagingConnections();
    // A line of its own under the paging rows: how the last search ended, when it did not end well.
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(QStringLiteral("labelSearchState"));
    m_stateLabel->setWordWrap(true);
    m_stateLabel->hide();
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->addWidget(m_stateLabel);
}

void SearchFilterWidget::setIconOnly(QPushButton *button, QStyle::StandardPixmap icon)
{
    button->setIcon(style()->standardIcon(icon));
    button->setText(QString());
}

void SearchFilterWidget::setPagingIcons()
{
    setIconOnly(m_paging.pushButtonHitsFirst, QStyle::SP_MediaSkipBackward);
    setIconOnly(m_paging.pushButtonHitsPrevious, QStyle::SP_MediaSeekBackward);
    setIconOnly(m_paging.pushButtonHitsNext, QStyle::SP_MediaSeekForward);
}

void SearchFilterWidget::makePagingConnections()
{
    connect(m_paging.spinBoxHitsShow, qOverload<int>(&QSpinBox::valueChanged), this,
            &SearchFilterWidget::showMainTableViewFirst);
    connect(m_paging.pushButtonHitsShow, &QPushButton::clicked, this,
            [this] { showMainTableView(QStringLiteral("current")); });
    connect(m_paging.pushButtonHitsFirst, &QPushButton::clicked, this, &SearchFilterWidget::showMainTableViewFirst);
    connect(m_paging.pushButtonHitsPrevious, &QPushButton::clicked, this,
            &SearchFilterWidget::showMainTableViewPrevious);
    connect(m_paging.pushButtonHitsNext, &QPushButton::clicked, this, &SearchFilterWidget::showMainTableViewNext);
    // Made once, before any worker starts: a short search may report before its start is handled,
    // and every later search reports through the same connections.
    connect(m_filterFactory, &FilterFactory::signalTotalRows, this, &SearchFilterWidget::showTotalRows);
    connect(m_filterFactory, &FilterFactory::signalProgress, this, [this](double percent) {
        m_feedback.showProgress(percent);
        showRunningTotal();
    });
}

void SearchFilterWidget::startWorker(std::unique_ptr<QThread> worker, bool listAll)
{
    m_listAll = listAll;
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_stop.store(false);
    m_userStopped = false;
    m_searchedInputs = searchInputs();
    m_state = SearchState::Running;
    showSearchState();
    m_worker = std::move(worker);
    connect(m_worker.get(), &QThread::started, this, &SearchFilterWidget::threadStarted);
    connect(m_worker.get(), &QThread::finished, this, &SearchFilterWidget::threadFinished);
    m_worker->start();
}

void SearchFilterWidget::threadStarted()
{
    m_feedback.searchStarted();
    // From its start a search's hits list counts what this search has committed, never the last
    // one's total; the search's own total replaces it at its end.
    m_paging.labelHits->setText(QStringLiteral("0"));
    showRunningTotal();
}

void SearchFilterWidget::showRunningTotal()
{
    if (m_filterFactory->isPopulating())
        m_paging.labelHits->setText(QString::number(m_filterFactory->uniqMainTableNamePageRows()));
}

void SearchFilterWidget::threadFinished()
{
    const bool stopped = m_userStopped && m_stop.load();
    m_state = stopped ? SearchState::Stopped : SearchState::Complete;
    showSearchState();
    if (stopped)
        m_feedback.searchStoppedByUser();
    else
        m_feedback.searchFinished();
    showMainTableViewFirst();
    if (!stopped)
        searchCompleted();
}

void SearchFilterWidget::readSettings(PanelSettings &settings) const
{
    settings.searched = m_state != SearchState::None;
    settings.listAll = m_listAll;
    // Only a current result is kept with the chain; any other is searched again when restored.
    const bool current = m_state == SearchState::Complete && searchInputs() == m_searchedInputs;
    settings.filterTable = current ? m_filterFactory->uniqMainTableName() : QString();
}

bool SearchFilterWidget::adoptSavedResult(const PanelSettings &settings)
{
    if (settings.filterTable.isEmpty() || isSearching()
        || !m_filterFactory->adoptTables(settings.filterTable, settings.isIncludeKind() ? settings.includeTable : QString()))
        return false;
    m_adopted = true;
    m_listAll = settings.listAll;
    m_searchedInputs = searchInputs();
    m_state = SearchState::Complete;
    showSearchState();
    showTotalRows(m_filterFactory->uniqMainTableNamePageRows());
    showMainTableViewFirst();
    return true;
}

void SearchFilterWidget::searchAsSaved(const PanelSettings &settings)
{
    if (settings.searched)
        startSearch(settings.listAll);
}

void SearchFilterWidget::showTotalRows(qint64 totalHits)
{
    FilterSearchFeedback::showTotalRows(m_paging.labelHits, m_paging.spinBoxHitsShow, totalHits);
}

void SearchFilterWidget::showMainTableView(const QString &nav)
{
    // During a search the page, and so its total, is what the search has committed so far.
    if (m_filterFactory->isPopulating())
        m_paging.labelHits->setText(QString::number(m_filterFactory->uniqMainTableNamePageRows()));
    m_paging.labelPage->setText(PageView::show(m_paging.tableView, [&] {
        return m_filterFactory->show_table_view(nav, m_paging.spinBoxHitsShow->value());
    }));
    if (auto *table = qobject_cast<WidgetTableViewCopySort *>(m_paging.tableView))
        table->resizeColumnsKeepingLastInView();
    else
        m_paging.tableView->resizeColumnsToContents();
    if (m_paging.sortColumn >= 0)
        m_paging.tableView->sortByColumn(m_paging.sortColumn, m_paging.sortOrder);
    m_paging.tableView->viewport()->update();
}

void SearchFilterWidget::showMainTableViewFirst()
{
    showMainTableView(QStringLiteral("first"));
}

void SearchFilterWidget::showMainTableViewPrevious()
{
    showMainTableView(QStringLiteral("previous"));
}

void SearchFilterWidget::showMainTableViewNext()
{
    showMainTableView(QStringLiteral("next"));
}

void SearchFilterWidget::outputResults()
{
    m_filterFactory->output_results();
}

PanelOutput SearchFilterWidget::panelOutput() const
{
    return m_filterFactory->panelOutput();
}

QString SearchFilterWidget::graphRowsSelect() const
{
    return m_filterFactory->graphRowsSelect();
}

bool SearchFilterWidget::output_graph_results(const QString &filterName)
{
    return m_filterFactory->output_graph_results(filterName);
}

bool SearchFilterWidget::isSearching() const
{
    return m_worker && m_worker->isRunning();
}

void SearchFilterWidget::waitForSearch()
{
    if (m_worker)
        m_worker->wait();
    // The worker's reports are queued to this widget; handle them now, in the order they were sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
