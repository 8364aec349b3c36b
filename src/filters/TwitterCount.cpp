// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterCount.h"

#include <QSignalBlocker>

#include <algorithm>
#include <limits>

#include "FlowLayout.h"
#include "search/FilterFactory.h"
#include "TwitterCountWorkThreadFilterData.h"
#include "ui_TwitterCount.h"
#include "PageView.h"

TwitterCount::TwitterCount(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                           QProgressBar *progressBar, QWidget *parent)
    : SearchFilterWidget(dBHelper, filterFactory, parentWindow, progressBar, parent)
    , ui(std::make_unique<Ui::TwitterCount>())
{
    ui->setupUi(this);
    // The bounds wrap as bound, bound, then Find and Reset.
    FlowLayout::flowRow(ui->horizontalLayoutBounds, {2, 2});
    PageView::attach(ui->tableView, filterFactory->mainTableSQLModel());
    // The page holds the most frequent counts; they are shown by number, highest first.
    setUpPaging({ui->labelPage, ui->labelHits, ui->spinBoxHitsShow, ui->tableView, ui->pushButtonHitsShow,
                 ui->pushButtonHitsFirst, ui->pushButtonHitsPrevious, ui->pushButtonHitsNext, 0,
                 Qt::DescendingOrder});
    makeConnections();
}

TwitterCount::~TwitterCount() = default;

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
    // Made once, as the factory's other reports are.
    connect(filterFactory(), &FilterFactory::signalMaxCount, this, &TwitterCount::showMaxCount);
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
    startWorker(std::make_unique<WorkThreadFilterData>(filterFactory(), countMin, countMax, reset, stopFlag()), reset);
}

void TwitterCount::showMaxCount(qint64 maxCount)
{
    const int maximum = static_cast<int>(std::clamp<qint64>(maxCount, 0, std::numeric_limits<int>::max()));
    const QSignalBlocker blockFrom(ui->spinBoxFrom);
    const QSignalBlocker blockTo(ui->spinBoxTo);
    ui->spinBoxFrom->setMaximum(maximum);
    ui->spinBoxTo->setMaximum(maximum);
}

void TwitterCount::readSettings(PanelSettings &settings) const
{
    SearchFilterWidget::readSettings(settings);
    settings.countFrom = ui->spinBoxFrom->value();
    settings.countTo = ui->spinBoxTo->value();
}

void TwitterCount::applySettings(const PanelSettings &settings)
{
    // Setting a bound would search at once: the restored search runs when asked, and once.
    const QSignalBlocker blockFrom(ui->spinBoxFrom);
    const QSignalBlocker blockTo(ui->spinBoxTo);
    const auto bound = [](qint64 value) {
        return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
    };
    const int maximum = std::max({ui->spinBoxTo->maximum(), bound(settings.countFrom), bound(settings.countTo)});
    ui->spinBoxFrom->setMaximum(maximum);
    ui->spinBoxTo->setMaximum(maximum);
    ui->spinBoxFrom->setValue(bound(settings.countFrom));
    ui->spinBoxTo->setValue(bound(settings.countTo));
}
