// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDate.h"

#include "FlowLayout.h"
#include "search/FilterFactory.h"
#include "dates/ParsedDateTime.h"
#include "TwitterDateWorkThreadFilterData.h"
#include "ui_TwitterDate.h"
#include "PageView.h"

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
    setInitialBounds();
}

TwitterDate::~TwitterDate() = default;

void TwitterDate::makeConnections()
{
    // The date-time fields start no search: only Find and Reset do.
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterDate(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterDate(true); });
}

void TwitterDate::setInitialBounds()
{
    const auto [earliest, latest] = filterFactory()->get_min_and_max_datetimes();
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
