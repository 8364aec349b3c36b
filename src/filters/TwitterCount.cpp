// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterCount.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <limits>

#include "FilterFactory.h"
#include "TwitterCountWorkThreadFilterData.h"
#include "ui_TwitterCount.h"

TwitterCount::TwitterCount(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                           QProgressBar *progressBar, QWidget *parent)
    : FilterWidget(parent)
    , ui(std::make_unique<Ui::TwitterCount>())
    , m_dBHelper(dBHelper)
    , m_filterFactory(filterFactory)
    , m_feedback(parentWindow, progressBar)
{
    ui->setupUi(this);
    // The factory lives as long as this widget; the destructor waits for the worker before it goes.
    m_filterFactory->setParent(this);
    m_filterFactory->create_unique_table(false);
    m_filterFactory->attach_sqlmodel_to_table_view(ui->tableView);

    ui->pushButtonHitsFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->pushButtonHitsPrevious->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->pushButtonHitsNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui->pushButtonHitsFirst->setText(QString());
    ui->pushButtonHitsPrevious->setText(QString());
    ui->pushButtonHitsNext->setText(QString());

    makeConnections();
}

TwitterCount::~TwitterCount()
{
    if (m_worker)
        m_worker->wait();
}

void TwitterCount::makeConnections()
{
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterCount(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterCount(true); });
    // The coupling first: moving the other bound is a change of that box, with its own search, so
    // crossing the bounds runs two searches with the same bounds.
    connect(ui->spinBoxFrom, qOverload<int>(&QSpinBox::valueChanged), this, &TwitterCount::coupleUpperBound);
    connect(ui->spinBoxFrom, qOverload<int>(&QSpinBox::valueChanged), this, [this] { findTwitterCount(false); });
    connect(ui->spinBoxTo, qOverload<int>(&QSpinBox::valueChanged), this, &TwitterCount::coupleLowerBound);
    connect(ui->spinBoxTo, qOverload<int>(&QSpinBox::valueChanged), this, [this] { findTwitterCount(false); });
    connect(ui->spinBoxHitsShow, qOverload<int>(&QSpinBox::valueChanged), this, &TwitterCount::showMainTableViewFirst);
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showMainTableView(QStringLiteral("current")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, &TwitterCount::showMainTableViewFirst);
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this, &TwitterCount::showMainTableViewPrevious);
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, &TwitterCount::showMainTableViewNext);
    // Made once, before any worker starts: a short search may report before its start is handled,
    // and every later search reports through the same connections.
    connect(m_filterFactory, &FilterFactory::signalTotalRows, this, &TwitterCount::showTotalRows);
    connect(m_filterFactory, &FilterFactory::signalMaxCount, this, &TwitterCount::showMaxCount);
    connect(m_filterFactory, &FilterFactory::signalProgress, this,
            [this](double percent) { m_feedback.showProgress(percent); });
}

void TwitterCount::coupleUpperBound(int lowerBound)
{
    if (lowerBound > ui->spinBoxTo->value())
        ui->spinBoxTo->setValue(lowerBound);
}

void TwitterCount::coupleLowerBound(int upperBound)
{
    if (upperBound < ui->spinBoxFrom->value())
        ui->spinBoxFrom->setValue(upperBound);
}

void TwitterCount::findTwitterCount(bool reset)
{
    const qint64 countMin = ui->spinBoxFrom->value();
    const qint64 countMax = ui->spinBoxTo->value();
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_worker = std::make_unique<WorkThreadFilterData>(m_filterFactory, countMin, countMax, reset);
    connect(m_worker.get(), &QThread::started, this, &TwitterCount::threadStarted);
    connect(m_worker.get(), &QThread::finished, this, &TwitterCount::threadFinished);
    m_worker->start();
}

void TwitterCount::showMaxCount(qint64 maxCount)
{
    const int maximum = static_cast<int>(std::clamp<qint64>(maxCount, 0, std::numeric_limits<int>::max()));
    const QSignalBlocker blockFrom(ui->spinBoxFrom);
    const QSignalBlocker blockTo(ui->spinBoxTo);
    ui->spinBoxFrom->setMaximum(maximum);
    ui->spinBoxTo->setMaximum(maximum);
}

void TwitterCount::threadStarted()
{
    m_feedback.searchStarted();
}

void TwitterCount::threadFinished()
{
    m_feedback.searchFinished();
    showMainTableViewFirst();
}

void TwitterCount::showTotalRows(qint64 totalHits)
{
    FilterSearchFeedback::showTotalRows(ui->labelHits, ui->spinBoxHitsShow, totalHits);
}

void TwitterCount::showMainTableView(const QString &nav)
{
    ui->labelPage->setText(m_filterFactory->show_table_view(nav, ui->spinBoxHitsShow->value()));
    ui->tableView->resizeColumnsToContents();
    // The page holds the most frequent counts; they are shown by number, highest first.
    ui->tableView->sortByColumn(0, Qt::DescendingOrder);
    ui->tableView->viewport()->update();
}

void TwitterCount::showMainTableViewFirst()
{
    showMainTableView(QStringLiteral("first"));
}

void TwitterCount::showMainTableViewPrevious()
{
    showMainTableView(QStringLiteral("previous"));
}

void TwitterCount::showMainTableViewNext()
{
    showMainTableView(QStringLiteral("next"));
}

void TwitterCount::outputResults()
{
    m_filterFactory->output_results();
}

bool TwitterCount::isSearching() const
{
    return m_worker && m_worker->isRunning();
}

void TwitterCount::waitForSearch()
{
    if (m_worker)
        m_worker->wait();
    // The worker's reports are queued to this widget; handle them now, in the order they were sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
