// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDefault.h"

#include "search/FilterFactory.h"
#include "ui_TwitterDefault.h"
#include "PageView.h"

TwitterDefault::TwitterDefault(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                               QProgressBar *progressBar, QWidget *parent)
    : TextSearchFilterWidget(dBHelper, filterFactory, parentWindow, progressBar, parent)
    , ui(std::make_unique<Ui::TwitterDefault>())
{
    // Must come first: paging, the view and the text search below all use widgets that setupUi
    // creates.
    ui->setupUi(this);
    PageView::attach(ui->tableView, filterFactory->mainTableSQLModel());
    // Each page is sorted by "Freq", highest first.
    setUpPaging({ui->labelPage, ui->labelHits, ui->spinBoxHitsShow, ui->tableView, ui->pushButtonHitsShow,
                 ui->pushButtonHitsFirst, ui->pushButtonHitsPrevious, ui->pushButtonHitsNext, 1,
                 Qt::DescendingOrder});
    // This form passes its accents box, so the text options wrap after four items and accent
    // folding can be turned on.
    setUpTextSearch({ui->checkBoxWords, ui->checkBoxCase, ui->checkBoxRegex, ui->radioButtonLogicAND,
                     ui->radioButtonLogicNOT, ui->lineEditSearch, ui->pushButtonFind, ui->pushButtonReset, ui->checkBoxAccents});
}

// Defined here, where ui_TwitterDefault.h is included, so the unique_ptr can destroy a complete Ui
// type.
TwitterDefault::~TwitterDefault() = default;

void TwitterDefault::findTwitterDefault(bool reset)
{
    // Same search as the text widget's Find and Reset.
    findText(reset);
}
