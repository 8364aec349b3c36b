// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchFilterWidget.h"

#include "WidgetTableViewCopySort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThread>

#include "FlowLayout.h"
#include "PagingLabels.h"
#include "search/FilterFactory.h"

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

void SearchFilterWidget::startWorker(std::unique_ptr<QThread> worker)
{
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_stop.store(false);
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
    m_feedback.searchFinished();
    showMainTableViewFirst();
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
    m_paging.labelPage->setText(m_filterFactory->show_table_view(nav, m_paging.spinBoxHitsShow->value()));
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
