// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterInclude.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QStyle>

#include <algorithm>
#include <utility>
#include <limits>

#include "search/FilterFactory.h"
#include "FlowLayout.h"
#include "Global.h"
#include "PagingLabels.h"
#include "ui_TwitterInclude.h"
#include "PageView.h"

namespace {

// The cell of `column` in each row that has a selected cell, once per row.
QVariantList selectedRowCells(const QAbstractItemView *view, int column)
{
    // A selection of several cells in one row lists that row once per cell; rows seen so far are
    // kept to skip repeats. For selected cells (2,0), (2,1) and (5,1), the result holds the column
    // cells of rows 2 and 5 only.
    QVariantList cells;
    QSet<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        if (rows.contains(index.row()))
            continue;
        rows.insert(index.row());
        // EditRole gives the cell's stored value rather than its display text.
        cells << index.sibling(index.row(), column).data(Qt::EditRole);
    }
    return cells;
}

} // namespace

TwitterInclude::TwitterInclude(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                               QProgressBar *progressBar, QWidget *parent)
    : TextSearchFilterWidget(dBHelper, filterFactory, parentWindow, progressBar, parent)
    , ui(std::make_unique<Ui::TwitterInclude>())
{
    ui->setupUi(this);
    // The include table is named before its model is attached to the include view below.
    filterFactory->createUniqIncludeTableName(false);
    PageView::attach(ui->tableView, filterFactory->mainTableSQLModel());
    PageView::attach(ui->tableViewIncluded, filterFactory->includeTableSQLModel());
    // No sort column until the user clicks a header: a hits page keeps its order, count highest first.
    ui->tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // -1 gives paging no sort column, matching the cleared header indicator.
    setUpPaging({ui->labelPage, ui->labelHits, ui->spinBoxHitsShow, ui->tableView, ui->pushButtonHitsShow,
                 ui->pushButtonHitsFirst, ui->pushButtonHitsPrevious, ui->pushButtonHitsNext, -1,
                 Qt::AscendingOrder});
    // No accents box is passed: this widget offers no accent folding, and its option row wraps
    // after three items.
    setUpTextSearch({ui->checkBoxWords, ui->checkBoxCase, ui->checkBoxRegex, ui->radioButtonLogicAND,
                     ui->radioButtonLogicNOT, ui->lineEditSearch, ui->pushButtonFind, ui->pushButtonReset, nullptr});
    setIcons();
    makeConnections();
}

TwitterInclude::~TwitterInclude() = default;

void TwitterInclude::setIcons()
{
    // setUpPaging received only the hits list's controls, so the include list's labels, page size
    // box and buttons are set up here.
    PagingLabels::keepWidth(ui->labelIncludedPage, PagingLabels::RowDigits, Qt::AlignRight);
    PagingLabels::keepWidth(ui->labelIncludedHits, PagingLabels::RowDigits, Qt::AlignLeft);
    PagingLabels::keepWidth(ui->spinBoxIncludedHitsShow, PagingLabels::RowDigits);
    FlowLayout::flowRow(ui->horizontalLayoutIncludedHits, {1});
    FlowLayout::flowRow(ui->horizontalLayoutIncludedPaging, {3});
    setIconOnly(ui->pushButtonIncludedHitsFirst, QStyle::SP_MediaSkipBackward);
    setIconOnly(ui->pushButtonIncludedHitsPrevious, QStyle::SP_MediaSeekBackward);
    setIconOnly(ui->pushButtonIncludedHitsNext, QStyle::SP_MediaSeekForward);
    setIconOnly(ui->pushButtonAdd, QStyle::SP_ArrowForward);
    setIconOnly(ui->pushButtonRemove, QStyle::SP_ArrowBack);
}

void TwitterInclude::makeConnections()
{
    connect(ui->pushButtonAdd, &QPushButton::clicked, this, &TwitterInclude::populateTableViewIncluded);
    connect(ui->pushButtonRemove, &QPushButton::clicked, this, &TwitterInclude::removeIncludedValues);
    // "current" reloads the include page the list is on, with the page size now in the box.
    connect(ui->pushButtonIncludedHitsShow, &QPushButton::clicked, this,
            [this] { showIncludedTableView(QStringLiteral("current")); });
    connect(ui->pushButtonIncludedHitsFirst, &QPushButton::clicked, this, &TwitterInclude::showIncludedTableViewFirst);
    connect(ui->pushButtonIncludedHitsPrevious, &QPushButton::clicked, this,
            &TwitterInclude::showIncludedTableViewPrevious);
    connect(ui->pushButtonIncludedHitsNext, &QPushButton::clicked, this, &TwitterInclude::showIncludedTableViewNext);
    // A new include page size keeps the include list's offset.
    connect(ui->spinBoxIncludedHitsShow, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { showIncludedTableView(QStringLiteral("current")); });
}

void TwitterInclude::findTwitterInc(bool reset)
{
    findText(reset);
}

// Hits fewer than one page reset the page size box to the default page size; otherwise the box may
// go up to the hit count.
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
    // Capped to the int range of the spin box: 3,000,000,000 hits give a maximum of 2,147,483,647.
    ui->spinBoxHitsShow->setMaximum(static_cast<int>(std::min<qint64>(totalHits, std::numeric_limits<int>::max())));
}

void TwitterInclude::showIncludedTableView(const QString &nav)
{
    // The factory fetches the page in the requested direction, and the page label shows what
    // PageView::show returns for it.
    ui->labelIncludedPage->setText(PageView::show(ui->tableViewIncluded, [&] {
        return filterFactory()->showIncludedTableView(nav, ui->spinBoxIncludedHitsShow->value());
    }));
    // The key only serves removal: the user sees the value and its count.
    ui->tableViewIncluded->hideColumn(0);
    ui->tableViewIncluded->resizeColumnsKeepingLastInView();
    // The page is re-sorted on column 2, highest first, each time it is loaded.
    ui->tableViewIncluded->sortByColumn(2, Qt::DescendingOrder);
}

// The three navigation slots differ only in the direction string passed to the factory.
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

// With no row selected, Add moves every hit into the include table; otherwise only the selected
// rows' values.
void TwitterInclude::populateTableViewIncluded()
{
    // The values keep the type they have in the view, so that a number matches a number.
    const QVariantList values = selectedRowCells(ui->tableView, 0);
    ui->tableView->clearSelection();
    const qint64 total = values.isEmpty() ? filterFactory()->populateTableViewIncludedAll()
                                          : filterFactory()->populateTableViewIncluded(values, false);
    ui->labelIncludedHits->setText(QString::number(total));
    // The hits view is left without a selection after each Add, and the include list returns to
    // its first page.
    ui->tableView->clearSelection();
    showIncludedTableViewFirst();
}

// Column 0 of the include view is the hidden key column, so the selected rows are removed by key.
void TwitterInclude::removeIncludedValues()
{
    ui->tableView->clearSelection();
    const QVariantList keys = selectedRowCells(ui->tableViewIncluded, 0);
    const qint64 total = filterFactory()->removeIncludedValues(keys);
    ui->labelIncludedHits->setText(QString::number(total));
    // Stays on the current include page, with the new included total shown.
    showIncludedTableView(QStringLiteral("current"));
}

// The output and graph methods below all use the factory's include-table variants, so results come
// from the included values, not from the hits.
void TwitterInclude::outputResults()
{
    filterFactory()->outputResultsIncluded();
}

PanelOutput TwitterInclude::panelOutput() const
{
    return filterFactory()->panelOutputIncluded();
}

QString TwitterInclude::graphRowsSelect() const
{
    return filterFactory()->graphRowsSelectIncluded();
}

bool TwitterInclude::output_graph_results(const QString &filterName)
{
    return filterFactory()->output_graph_results_included(filterName);
}

void TwitterInclude::readSettings(PanelSettings &settings) const
{
    TextSearchFilterWidget::readSettings(settings);
    settings.includeItems = filterFactory()->includedValues();
    // The include table is named only when a filter table was saved with the settings.
    settings.includeTable = settings.filterTable.isEmpty() ? QString() : filterFactory()->uniqIncludeTableName();
}

// Only once the base has adopted the saved result is the included count read back from the include
// table.
bool TwitterInclude::adoptSavedResult(const PanelSettings &settings)
{
    if (!TextSearchFilterWidget::adoptSavedResult(settings))
        return false;
    showIncludedTotal(filterFactory()->getTotalIncludedTableRows());
    return true;
}

// Included items are kept only for a search saved as run; the base then starts the search, and
// searchCompleted adds them.
void TwitterInclude::searchAsSaved(const PanelSettings &settings)
{
    m_pendingItems = settings.searched ? settings.includeItems : QVariantList();
    TextSearchFilterWidget::searchAsSaved(settings);
}

void TwitterInclude::searchCompleted()
{
    if (m_pendingItems.isEmpty())
        return;
    // std::exchange empties the pending list first, so a later completion returns at the check
    // above instead of adding the items again.
    showIncludedTotal(filterFactory()->populateTableViewIncluded(std::exchange(m_pendingItems, {}), true));
}

// Shared by adoptSavedResult and searchCompleted: shows the total, then the first include page.
void TwitterInclude::showIncludedTotal(qint64 total)
{
    ui->labelIncludedHits->setText(QString::number(total));
    showIncludedTableViewFirst();
}
