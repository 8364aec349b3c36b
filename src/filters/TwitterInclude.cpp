// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterInclude.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QStyle>

#include <algorithm>
#include <limits>

#include "FilterFactory.h"
#include "Global.h"
#include "WorkThreadFilterData.h"
#include "ui_TwitterInclude.h"

namespace {

// The cell of `column` in each row that has a selected cell, once per row.
QVariantList selectedRowCells(const QAbstractItemView *view, int column)
{
    QVariantList cells;
    QSet<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        if (rows.contains(index.row()))
            continue;
        rows.insert(index.row());
        cells << index.sibling(index.row(), column).data(Qt::EditRole);
    }
    return cells;
}

} // namespace

TwitterInclude::TwitterInclude(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                               QProgressBar *progressBar, QWidget *parent)
    : FilterWidget(parent)
    , ui(std::make_unique<Ui::TwitterInclude>())
    , m_dBHelper(dBHelper)
    , m_filterFactory(filterFactory)
    , m_feedback(parentWindow, progressBar)
{
    ui->setupUi(this);
    // The factory lives as long as this widget; the destructor waits for the worker before it goes.
    m_filterFactory->setParent(this);
    m_filterFactory->create_unique_table(false);
    m_filterFactory->createUniqIncludeTableName(false);
    m_filterFactory->attach_sqlmodel_to_table_view(ui->tableView);
    m_filterFactory->attachSQLTableModelToIncludeTableView(ui->tableViewIncluded);
    // No sort column until the user clicks a header: a hits page keeps its order, count highest first.
    ui->tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setIcons();
    makeConnections();
}

TwitterInclude::~TwitterInclude()
{
    if (m_worker)
        m_worker->wait();
}

void TwitterInclude::setIcons()
{
    const auto iconOnly = [this](QPushButton *button, QStyle::StandardPixmap icon) {
        button->setIcon(style()->standardIcon(icon));
        button->setText(QString());
    };
    iconOnly(ui->pushButtonHitsFirst, QStyle::SP_MediaSkipBackward);
    iconOnly(ui->pushButtonHitsPrevious, QStyle::SP_MediaSeekBackward);
    iconOnly(ui->pushButtonHitsNext, QStyle::SP_MediaSeekForward);
    iconOnly(ui->pushButtonIncludedHitsFirst, QStyle::SP_MediaSkipBackward);
    iconOnly(ui->pushButtonIncludedHitsPrevious, QStyle::SP_MediaSeekBackward);
    iconOnly(ui->pushButtonIncludedHitsNext, QStyle::SP_MediaSeekForward);
    iconOnly(ui->pushButtonAdd, QStyle::SP_ArrowForward);
    iconOnly(ui->pushButtonRemove, QStyle::SP_ArrowBack);
}

void TwitterInclude::makeConnections()
{
    connect(ui->checkBoxRegex, &QCheckBox::clicked, this, &TwitterInclude::setRegexMode);
    connect(ui->lineEditSearch, &QLineEdit::returnPressed, this, [this] { findTwitterInc(false); });
    connect(ui->pushButtonFind, &QPushButton::clicked, this, [this] { findTwitterInc(false); });
    connect(ui->pushButtonReset, &QPushButton::clicked, this, [this] { findTwitterInc(true); });
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showMainTableView(QStringLiteral("current")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, &TwitterInclude::showMainTableViewFirst);
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this, &TwitterInclude::showMainTableViewPrevious);
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, &TwitterInclude::showMainTableViewNext);
    connect(ui->spinBoxHitsShow, qOverload<int>(&QSpinBox::valueChanged), this,
            &TwitterInclude::showMainTableViewFirst);
    connect(ui->pushButtonAdd, &QPushButton::clicked, this, &TwitterInclude::populateTableViewIncluded);
    connect(ui->pushButtonRemove, &QPushButton::clicked, this, &TwitterInclude::removeIncludedValues);
    connect(ui->pushButtonIncludedHitsShow, &QPushButton::clicked, this,
            [this] { showIncludedTableView(QStringLiteral("current")); });
    connect(ui->pushButtonIncludedHitsFirst, &QPushButton::clicked, this, &TwitterInclude::showIncludedTableViewFirst);
    connect(ui->pushButtonIncludedHitsPrevious, &QPushButton::clicked, this,
            &TwitterInclude::showIncludedTableViewPrevious);
    connect(ui->pushButtonIncludedHitsNext, &QPushButton::clicked, this, &TwitterInclude::showIncludedTableViewNext);
    // A new include page size keeps the include list's offset.
    connect(ui->spinBoxIncludedHitsShow, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { showIncludedTableView(QStringLiteral("current")); });
    // Made once, before any worker starts: a short search may report before its start is handled,
    // and every later search reports through the same connections.
    connect(m_filterFactory, &FilterFactory::signalTotalRows, this, &TwitterInclude::showTotalRows);
    connect(m_filterFactory, &FilterFactory::signalProgress, this,
            [this](double percent) { m_feedback.showProgress(percent); });
}

void TwitterInclude::setRegexMode(bool regex)
{
    ui->checkBoxCase->setEnabled(!regex);
    ui->checkBoxWords->setEnabled(!regex);
}

QString TwitterInclude::searchLogic() const
{
    if (ui->radioButtonLogicAND->isChecked())
        return QStringLiteral("AND");
    if (ui->radioButtonLogicNOT->isChecked())
        return QStringLiteral("NOT");
    return QStringLiteral("OR");
}

void TwitterInclude::findTwitterInc(bool reset)
{
    m_regexSearches.setSearchParameters(ui->checkBoxWords->isChecked(), ui->checkBoxCase->isChecked(),
                                        ui->checkBoxRegex->isChecked(), ui->lineEditSearch->text());
    if (!m_regexSearches.createRegexSearchStrings()) {
        FilterSearchFeedback::warning(RegexSearches::invalidExpressionText());
        return;
    }
    // One search per widget: the next one starts when the running one has written its table.
    if (m_worker)
        m_worker->wait();
    m_worker = std::make_unique<WorkThreadFilterData>(m_filterFactory, m_regexSearches.regexSearchPatterns(),
                                                      m_regexSearches.regexSearchType(), searchLogic(), reset);
    connect(m_worker.get(), &QThread::started, this, &TwitterInclude::threadStarted);
    connect(m_worker.get(), &QThread::finished, this, &TwitterInclude::threadFinished);
    m_worker->start();
}

void TwitterInclude::threadStarted()
{
    m_feedback.searchStarted();
}

void TwitterInclude::threadFinished()
{
    m_feedback.searchFinished();
    showMainTableViewFirst();
}

void TwitterInclude::showTotalRows(qint64 totalHits)
{
    ui->labelHits->setText(QString::number(totalHits));
    // Not silenced: a changed page size shows the first page at once.
    const int pageRows = Global::General::SHOW_INPUT_ROWS_SIZE;
    if (totalHits < pageRows) {
        ui->spinBoxHitsShow->setMaximum(pageRows);
        ui->spinBoxHitsShow->setValue(pageRows);
        return;
    }
    ui->spinBoxHitsShow->setMaximum(static_cast<int>(std::min<qint64>(totalHits, std::numeric_limits<int>::max())));
}

void TwitterInclude::showMainTableView(const QString &nav)
{
    ui->labelPage->setText(m_filterFactory->showMainTableView(nav, ui->spinBoxHitsShow->value()));
    ui->tableView->resizeColumnsToContents();
    ui->tableView->viewport()->update();
}

void TwitterInclude::showMainTableViewFirst()
{
    showMainTableView(QStringLiteral("first"));
}

void TwitterInclude::showMainTableViewPrevious()
{
    showMainTableView(QStringLiteral("previous"));
}

void TwitterInclude::showMainTableViewNext()
{
    showMainTableView(QStringLiteral("next"));
}

void TwitterInclude::showIncludedTableView(const QString &nav)
{
    ui->labelIncludedPage->setText(
        m_filterFactory->showIncludedTableView(nav, ui->spinBoxIncludedHitsShow->value()));
    ui->tableViewIncluded->resizeColumnsToContents();
    ui->tableViewIncluded->sortByColumn(2, Qt::DescendingOrder);
    // The key only serves removal: the user sees the value and its count.
    ui->tableViewIncluded->hideColumn(0);
}

void TwitterInclude::showIncludedTableViewFirst()
{
    showIncludedTableView(QStringLiteral("first"));
}

void TwitterInclude::showIncludedTableViewPrevious()
{
    showIncludedTableView(QStringLiteral("previous"));
}

void TwitterInclude::showIncludedTableViewNext()
{
    showIncludedTableView(QStringLiteral("next"));
}

void TwitterInclude::populateTableViewIncluded()
{
    // The values keep the type they have in the view, so that a number matches a number.
    const QVariantList values = selectedRowCells(ui->tableView, 0);
    ui->tableView->clearSelection();
    const qint64 total = values.isEmpty() ? m_filterFactory->populateTableViewIncludedAll()
                                          : m_filterFactory->populateTableViewIncluded(values, false);
    ui->labelIncludedHits->setText(QString::number(total));
    ui->tableView->clearSelection();
    showIncludedTableViewFirst();
}

void TwitterInclude::removeIncludedValues()
{
    ui->tableView->clearSelection();
    const QVariantList keys = selectedRowCells(ui->tableViewIncluded, 0);
    const qint64 total = m_filterFactory->removeIncludedValues(keys);
    ui->labelIncludedHits->setText(QString::number(total));
    showIncludedTableView(QStringLiteral("current"));
}

void TwitterInclude::outputResults()
{
    m_filterFactory->outputResultsIncluded();
}

bool TwitterInclude::isSearching() const
{
    return m_worker && m_worker->isRunning();
}

void TwitterInclude::waitForSearch()
{
    if (m_worker)
        m_worker->wait();
    // The worker's reports are queued to this widget; handle them now, in the order they were sent.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
