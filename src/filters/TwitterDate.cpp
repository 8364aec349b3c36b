// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDate.h"

#include "FlowLayout.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "search/FilterFactory.h"
#include "dates/ParsedDateTime.h"
#include "TwitterDateWorkThreadFilterData.h"
#include "ui_TwitterDate.h"
#include "PageView.h"

#include <QThread>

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
    : SearchFilterWidget(dBHelper, filterFactory, parentWindow, progressBar, parent)
    , ui(std::make_unique<Ui::TwitterDate>())
{
    ui->setupUi(this);
    // The bounds wrap as bound, bound, then Find and Reset.
    FlowLayout::flowRow(ui->horizontalLayoutBounds, {2, 2});
    PageView::attach(ui->tableView, filterFactory->mainTableSQLModel());
    // The page holds the most frequent values; they are shown in the order of their stored text.
    setUpPaging({ui->labelPage, ui->labelHits, ui->spinBoxHitsShow, ui->tableView, ui->pushButtonHitsShow,
                 ui->pushButtonHitsFirst, ui->pushButtonHitsPrevious, ui->pushButtonHitsNext, 0,
                 Qt::AscendingOrder});

    for (QDateTimeEdit *edit : {ui->dateTimeEditFrom, ui->dateTimeEditTo}) {
        edit->setTimeSpec(Qt::UTC);
        // The earliest year the field can hold, so that an old first value is not moved forward.
        edit->setMinimumDateTime(fieldsOf(QDate(100, 1, 1), QTime(0, 0)));
    }
    makeConnections();
    setInitialBounds(dBHelper->databasePath());
}

TwitterDate::~TwitterDate()
{
    stopBoundsScan();
}

void TwitterDate::stopSearch()
{
    stopBoundsScan();
    SearchFilterWidget::stopSearch();
}

void TwitterDate::stopBoundsScan()
{
    if (!m_boundsScan)
        return;
    m_boundsStop.store(true);
    m_boundsScan->wait();
    m_boundsScan.reset();
}

void TwitterDate::makeConnections()
{
    // The date-time fields start no search: only Find and Reset do.
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterDate(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterDate(true); });
}

void TwitterDate::setInitialBounds(const QString &path)
{
    // Until the column's own bounds arrive, the ones of a column without dates stand.
    const QDateTime now = QDateTime::currentDateTime();
    m_placeholders = {fieldsOf(QDate(2000, 1, 1), QTime(0, 0)), fieldsOf(now.date(), now.time())};
    ui->dateTimeEditFrom->setDateTime(m_placeholders.first);
    ui->dateTimeEditTo->setDateTime(m_placeholders.second);
    // Reading and parsing every value of a large column takes long: a thread of its own does it
    // through its own connection, and the window goes on meanwhile.
    FilterFactory *factory = filterFactory();
    m_boundsScan.reset(QThread::create([this, factory, path] {
        {
            SqlConnection connection(path, QStringLiteral("date-bounds"));
            m_bounds = factory->get_min_and_max_datetimes(connection.name(), &m_boundsStop);
        }
        // Queued to this widget: one that is gone first takes the report with it.
        QMetaObject::invokeMethod(this, &TwitterDate::showBounds, Qt::QueuedConnection);
    }));
    m_boundsScan->start();
}

void TwitterDate::showBounds()
{
    if (!m_boundsScan)
        return;
    m_boundsScan->wait();
    m_boundsScan.reset();
    const auto &[earliest, latest] = m_bounds;
    // A value's own date and time fields; its offset is dropped, not applied. A bound edited while
    // the scan ran stays as edited.
    if (earliest && ui->dateTimeEditFrom->dateTime() == m_placeholders.first)
        ui->dateTimeEditFrom->setDateTime(fieldsOf(earliest->date, earliest->time));
    if (latest && ui->dateTimeEditTo->dateTime() == m_placeholders.second)
        ui->dateTimeEditTo->setDateTime(fieldsOf(latest->date, latest->time));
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
    // A search pressed for during the bounds' scan searches the column's own bounds.
    showBounds();
    const QDateTime from = dateTimeFrom();
    const QDateTime to = dateTimeTo();
    startWorker(std::make_unique<WorkThreadFilterData>(filterFactory(), from, to, reset, stopFlag()), reset);
}

void TwitterDate::readSettings(PanelSettings &settings) const
{
    SearchFilterWidget::readSettings(settings);
    settings.dateFrom = dateTimeFrom();
    settings.dateTo = dateTimeTo();
}

void TwitterDate::applySettings(const PanelSettings &settings)
{
    if (settings.dateFrom.isValid())
        ui->dateTimeEditFrom->setDateTime(fieldsOf(settings.dateFrom.date(), settings.dateFrom.time()));
    if (settings.dateTo.isValid())
        ui->dateTimeEditTo->setDateTime(fieldsOf(settings.dateTo.date(), settings.dateTo.time()));
}
