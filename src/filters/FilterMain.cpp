// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterMain.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QMainWindow>
#include <QProgressBar>
#include <QSplitter>

#include <algorithm>
#include <utility>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "FilterWidget.h"
#include "TwitterCount.h"
#include "TwitterDate.h"
#include "TwitterDefault.h"
#include "TwitterInclude.h"
#include "ui_FilterMain.h"

FilterMain::FilterMain(DBHelper *dBHelper, const QString &filterType, QProgressBar *progressBar,
                       QMainWindow *parentWindow)
    : QWidget(nullptr)
    , ui(std::make_unique<Ui::FilterMain>())
    , m_dBHelper(dBHelper)
    , m_filterType(filterType)
    , m_progressBar(progressBar)
    , m_parentWindow(parentWindow)
{
    ui->setupUi(this);
    // itemClicked fires only on user clicks, so selectColumn calls setFilterSet itself after
    // setting the current item.
    connect(ui->listWidgetDataType, &QListWidget::itemClicked, this, [this] { setFilterSet(); });
    connect(ui->lineEditName, &QLineEdit::returnPressed, this, &FilterMain::emitLabel);
    ui->listWidgetDataType->addItems(m_dBHelper->getInputTableColumns());
    // Fitted once the names are listed; resizeEvent refits whenever the panel's width changes.
    fitColumnList();
}

void FilterMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumnList();
}

// The column list keeps the width of its longest name, up to half the panel, whatever the widget
// beside it asks for: a wide filter widget must not squeeze the names to a few letters.
void FilterMain::fitColumnList()
{
    QListWidget *list = ui->listWidgetDataType;
    int longest = 0;
    for (int i = 0; i < list->count(); ++i)
        longest = qMax(longest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const QMargins margins = ui->widgetLeftPane->layout()->contentsMargins();
    // The wanted width adds the longest name's pixel width, the list's frame on both sides, a
    // vertical scroll bar, item spacing, a fixed padding and the pane's layout margins.
    const int wanted = longest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width()
                     + 4 * list->spacing() + 12 + margins.left() + margins.right();
    // Half of what shows of the panel: a scroll area around it may show less than the panel's width.
    int shown = this->width();
    // Only the nearest enclosing scroll area counts; the walk stops at the first one.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
            shown = qMin(shown, area->viewport()->width());
            break;
        }
    }
    // Worked case: wanted 340 and shown 500 give min(340, 250) = 250, so the names are cut rather
    // than the filter widget.
    const int width = qMin(wanted, qMax(0, shown / 2));
    // Only a real change is applied, so a resize that keeps the width does not touch the pane's
    // layout.
    if (ui->widgetLeftPane->minimumWidth() != width)
        ui->widgetLeftPane->setMinimumWidth(width);
}

FilterMain::~FilterMain()
{
    // Searches are stopped and waited for before any widget is deleted, so no search runs on a
    // deleted widget.
    stopSearches();
    // The shown widget goes with the splitter; the others have no parent.
    for (FilterWidget *widget : std::as_const(m_cachedFilterWidgets)) {
        if (!widget->parent())
            delete widget;
    }
}

void FilterMain::stopSearches()
{
    for (FilterWidget *widget : std::as_const(m_cachedFilterWidgets))
        widget->stopSearch();
}

void FilterMain::requestStopSearches()
{
    for (FilterWidget *widget : std::as_const(m_cachedFilterWidgets))
        widget->requestStop();
}

QString FilterMain::filterKind(const QString &column)
{
    return PanelSettings::kindOf(column);
}

bool FilterMain::holdsSearches() const
{
    // Every kept widget is asked, not just the current column's.
    return std::any_of(m_cachedFilterWidgets.cbegin(), m_cachedFilterWidgets.cend(),
                       [](const FilterWidget *widget) { return widget->holdsSearch(); });
}

QListWidget *FilterMain::listWidgetDataType() const
{
    return ui->listWidgetDataType;
}

FilterWidget *FilterMain::createFilterWidget(const QString &kind, FilterFactory *filterFactory)
{
    // The one place where a kind meets its widget; "include" and "includeList" behave alike.
    if (kind == QLatin1String("count"))
        return new TwitterCount(m_dBHelper, filterFactory, m_parentWindow, m_progressBar);
    if (kind == QLatin1String("date"))
        return new TwitterDate(m_dBHelper, filterFactory, m_parentWindow, m_progressBar);
    if (kind == QLatin1String("include") || kind == QLatin1String("includeList"))
        return new TwitterInclude(m_dBHelper, filterFactory, m_parentWindow, m_progressBar);
    // Every other kind, "default" included, gets the default widget.
    return new TwitterDefault(m_dBHelper, filterFactory, m_parentWindow, m_progressBar);
}

void FilterMain::setFilterSet()
{
    // The outgoing column is captured before m_dataType changes, so showFilterWidget can keep the
    // widget shown until now under it.
    const QString previousColumn = m_dataType;
    const QListWidgetItem *item = ui->listWidgetDataType->currentItem();
    // With no current item nothing changes, not even the label.
    if (!item)
        return;
    m_dataType = item->text();
    emitLabel();
    m_dataTypeTemplate = filterKind(m_dataType);
    // A widget and its factory are built only the first time a column is chosen; later choices
    // reuse the kept widget with its search.
    if (!m_cachedFilterWidgets.contains(m_dataType)) {
        m_filterFactory = new FilterFactory(m_dBHelper, m_dataType);
        m_cachedFilterWidgets.insert(m_dataType, createFilterWidget(m_dataTypeTemplate, m_filterFactory));
    }
    showFilterWidget(previousColumn);
}

void FilterMain::showFilterWidget(const QString &previousColumn)
{
    // Index 0 of the splitter holds the column pane; index 1 is the filter widget shown now, if
    // any.
    if (ui->splitter->count() > 1) {
        // Out of the splitter, alive, and kept for its column.
        auto *shown = qobject_cast<FilterWidget *>(ui->splitter->widget(1));
        if (shown) {
            // Taking the widget out of the splitter also hides it.
            shown->setParent(nullptr);
            m_cachedFilterWidgets.insert(previousColumn, shown);
        }
    }
    FilterWidget *widget = m_cachedFilterWidgets.value(m_dataType);
    ui->splitter->addWidget(widget);
    // A widget hidden on leaving the splitter stays hidden when added back, so it must be shown
    // again.
    widget->show();
}

void FilterMain::emitLabel()
{
    // For example, name "Posts" and column "text" give "Posts [text] ", trailing space included;
    // before a column is chosen the brackets are empty.
    emit signalDataTypeClicked(QStringLiteral("%1 [%2] ").arg(ui->lineEditName->text(), m_dataType), m_filterType,
                               QString());
}

QString FilterMain::getFilterName() const
{
    return ui->lineEditName->text();
}

void FilterMain::setFilterName(const QString &name)
{
    ui->lineEditName->setText(name);
    emitLabel();
}

bool FilterMain::selectColumn(const QString &column)
{
    const QList<QListWidgetItem *> found = ui->listWidgetDataType->findItems(column, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    ui->listWidgetDataType->setCurrentItem(found.first());
    setFilterSet();
    return true;
}

PanelSettings FilterMain::settings() const
{
    PanelSettings settings;
    settings.filterType = m_filterType;
    settings.name = getFilterName();
    settings.column = m_dataType;
    settings.kind = m_dataTypeTemplate;
    // Without a chosen column, only the place, name, column and kind are filled.
    if (const FilterWidget *widget = currentFilterWidget())
        widget->readSettings(settings);
    return settings;
}

void FilterMain::setParentMinimumHeight(int height)
{
    // The panel has no grandparent until it is placed, so the call then does nothing.
    if (parentWidget() && parentWidget()->parentWidget())
        parentWidget()->parentWidget()->setMinimumHeight(height);
}

FilterChainStep FilterMain::chainStep() const
{
    FilterChainStep step;
    // Only the exact text "Filter" opens a group; any other type narrows the current one.
    step.opensGroup = m_filterType == QLatin1String("Filter");
    if (const FilterWidget *widget = currentFilterWidget())
        step.output = widget->panelOutput();
    return step;
}
