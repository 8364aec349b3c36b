// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>

#include "FilterFactory.h"
#include "ParsedDateTime.h"
#include "TwitterDateWorkThreadFilterData.h"
#include "ui_TwitterDate.h"

namespace {

// The fields hold date and time only. Kept as UTC so that no field value falls into a daylight-saving
// gap of the local zone and moves.
QDateTime fieldsOf(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

TwitterDate::TwitterDate(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                         QProgressBar *progressBar, QWidget *parent)
    : FilterWidget(parent)
    , ui(std::make_unique<Ui::TwitterDate>())
    , m_dBHelper(dBHelper)
    , m_filterFactory(filterFactory)
    , m_feedback(parentWindow, progressBar)
{
    ui->setupUi(this);
    // The factory lives as long as this widget; the destructor waits for the worker before it goes.
    m_filterFactory->setParent(this);
    m_filterFactory->create_unique_table(false);
    m_filterFactory->attach_sqlmodel_to_table_view_with_date_proxy(ui->tableView);

    ui->pushButtonHitsFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    ui->pushButtonHitsPrevious->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    ui->pushButtonHitsNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ui->pushButtonHitsFirst->setText(QString());
    ui->pushButtonHitsPrevious->setText(QString());
    ui->pushButtonHitsNext->setText(QString());

    for (QDateTimeEdit *edit : {ui->dateTimeEditFrom, ui->dateTimeEditTo}) {
        edit->setTimeSpec(Qt::UTC);
        // The earliest year the field can hold, so that an old first value is not moved forward.
        edit->setMinimumDateTime(fieldsOf(QDate(100, 1, 1), QTime(0, 0)));
    }
    makeConnections();
    setInitialBounds();
}

TwitterDate::~TwitterDate()
{
    if (m_worker)
        m_worker->wait();
}

void TwitterDate::makeConnections()
{
    // The date-time fields start no search: only Find and Reset do.
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterDate(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterDate(true); });
    connect(ui->spinBoxHitsShow, qOverload<int>(&QSpinBox::valueChanged), this, &TwitterDate::showMainTableViewFirst);
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showMainTableView(QStringLiteral("current")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, &TwitterDate::showMainTableViewFirst);
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this, &TwitterDate::showMainTableViewPrevious);
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, &TwitterDate::showMainTableViewNext);
    // Made once, before any worker starts: a short search may report before its start is handled,
    // and every later search reports through the same connections.
    connect(m_filterFactory, &FilterFactory::signalTotalRows, this, &TwitterDate::showTotalRows);
    connect(m_filterFactory, &FilterFactory::signalProgress, this,
            [this](double percent) { m_feedback.showProgress(percent); });
}

void TwitterDate::setInitialBounds()
{
    const auto [earliest, latest] = m_filterFactory->get_min_and_max_datetimes();
    // A value's own date and time fields; its offset is dropped, not applied.
    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimeEditFrom->setDateTime(earliest ? fieldsOf(earliest->date, earliest->time)
                                               : fieldsOf(QDate(2000, 1, 1), QTime(0, 0)));
    ui->dateTimeEditTo->setDateTime(latest ? fieldsOf(latest->date, latest->time) : fieldsOf(now.date(), now.time()));
}

QDateTime TwitterDate::dateTimeFrom() const
{
    return ui->dateTimeEditFrom->dateTime();
}

QDateTime TwitterDate::dateTimeTo() const
{
    return ui->dateTimeEditTo->dateTime();
}

void TwitterDate::findTwitterDate(bool reset)
{
    const QDateTime from = dateTimeFrom();
    const QDateTime to = dateTimeTo();
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_worker = std::make_unique<WorkThreadFilterData>(m_filterFactory, from, to, reset);
    connect(m_worker.get(), &QThread::started, this, &TwitterDate::threadStarted);
    connect(m_worker.get(), &QThread::finished, this, &TwitterDate::threadFinished);
    m_worker->start();
}

void TwitterDate::threadStarted()
{
    m_feedback.searchStarted();
}

void TwitterDate::threadFinished()
{
    m_feedback.searchFinished();
    showMainTableViewFirst();
}

void TwitterDate::showTotalRows(qint64 totalHits)
{
    FilterSearchFeedback::showTotalRows(ui->labelHits, ui->spinBoxHitsShow, totalHits);
}

void TwitterDate::showMainTableView(const QString &nav)
{
    ui->labelPage->setText(m_filterFactory->showMainTableView(nav, ui->spinBoxHitsShow->value()));
    ui->tableView->resizeColumnsToContents();
    // The page holds the most frequent values; they are shown in the order of their stored text.
    ui->tableView->sortByColumn(0, Qt::AscendingOrder);
    ui->tableView->viewport()->update();
}

void TwitterDate::showMainTableViewFirst()
{
    showMainTableView(QStringLiteral("first"));
}

void TwitterDate::showMainTableViewPrevious()
{
    showMainTableView(QStringLiteral("previous"));
}

void TwitterDate::showMainTableViewNext()
{
    showMainTableView(QStringLiteral("next"));
}

void TwitterDate::outputResults()
{
    m_filterFactory->output_results();
}

bool TwitterDate::isSearching() const
{
    return m_worker && m_worker->isRunning();
}

void TwitterDate::waitForSearch()
{
    if (m_worker)
        m_worker->wait();
    // The worker's reports are queued to this widget; handle them now, in the order they were sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
