// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterToolBox.h"

#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QStyle>

#include "FilterMain.h"
#include "FilterWidget.h"

// The two icons mark a page's kind: m_filterIcon for a "Filter" page and m_subFilterIcon for any
// other type.
FilterToolBox::FilterToolBox(QWidget *parent)
    : QToolBox(parent)
{
    m_filterIcon = style()->standardIcon(QStyle::SP_MediaPlay);
    m_subFilterIcon = style()->standardIcon(QStyle::SP_MediaSeekForward);
}

FilterToolBox::~FilterToolBox() = default;

// Must run before addPanel, which builds nothing while m_dBHelper is null.
void FilterToolBox::setUp(DBHelper *dBHelper, QProgressBar *progressBar, QMainWindow *window)
{
    m_dBHelper = dBHelper;
    m_progressBar = progressBar;
    m_window = window;
}

// The new panel is deleted again when its data-type list is empty or lacks `column`. Its page
// starts with an empty title, which the panel's report fills in later.
FilterMain *FilterToolBox::addPanel(const QString &type, const QString &column)
{
    if (!m_dBHelper)
        return nullptr;
    auto *panel = new FilterMain(m_dBHelper, type, m_progressBar, m_window);
    // A panel without a column to filter cannot join the chain.
    const QList<QListWidgetItem *> found = column.isEmpty() ? QList<QListWidgetItem *>()
                                                            : panel->listWidgetDataType()->findItems(column, Qt::MatchExactly);
    if (panel->listWidgetDataType()->count() == 0 || (!column.isEmpty() && found.isEmpty())) {
        delete panel;
        return nullptr;
    }
    connect(panel, &FilterMain::signalDataTypeClicked, this, &FilterToolBox::setCurrentTitle);
    // Any type other than "Filter" gets the sub-filter icon.
    const int index = addItem(panel, type == QLatin1String("Filter") ? m_filterIcon : m_subFilterIcon, QString());
    // The page is made current before its row is chosen, because setCurrentTitle always titles
    // whichever page is current.
    setCurrentIndex(index);
    panel->setParentMinimumHeight(100);
    if (found.isEmpty())
        panel->listWidgetDataType()->setCurrentRow(0);
    else
        panel->listWidgetDataType()->setCurrentItem(found.first());
    panel->setFilterSet();
    emit panelCountChanged(count());
    return panel;
}

// A filterType other than "Filter" or "SubFilter" leaves the title as it is. For example, text
// "Name" and search "abc" on a "Filter" give "Filter: Name abc".
void FilterToolBox::setCurrentTitle(const QString &text, const QString &filterType, const QString &search)
{
    // A panel reports while it is the current page (its column or name changed).
    const int index = currentIndex();
    if (index < 0)
        return;
    if (filterType == QLatin1String("Filter"))
        setItemText(index, QStringLiteral("Filter: %1 %2").arg(text, search));
    else if (filterType == QLatin1String("SubFilter"))
        setItemText(index, QStringLiteral("SubFilter: %1 %2").arg(text, search));
}

// Every "SubFilter" in the title becomes "Filter", so "SubFilter: Name abc" reads "Filter: Name
// abc". The panel's own type is changed as well, so the title and steps() agree.
void FilterToolBox::promoteToFilter(int index)
{
    FilterMain *promoted = panel(index);
    if (!promoted)
        return;
    setItemText(index, itemText(index).replace(QLatin1String("SubFilter"), QLatin1String("Filter")));
    setItemIcon(index, m_filterIcon);
    promoted->setFilterType(QStringLiteral("Filter"));
}

void FilterToolBox::removeCurrentPanel()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    // The panel after the removed one opens a group of its own, whatever was removed.
    if (index + 1 < count())
        promoteToFilter(index + 1);
    QWidget *removed = widget(index);
    removeItem(index);
    // QToolBox::removeItem does not delete the page, so it is deleted here.
    delete removed;
    emit panelCountChanged(count());
}

// Only "up" moves towards the start; the bounds check refuses "up" at index 0 and "down" at the
// last page.
void FilterToolBox::moveCurrentPanel(const QString &direction)
{
    const int index = currentIndex();
    if (index < 0 || (direction == QLatin1String("up") && index == 0)
        || (direction == QLatin1String("down") && index == count() - 1))
        return;
    const int target = direction == QLatin1String("up") ? index - 1 : index + 1;
    // Moving index 1 "up" gives target 0, so the moving panel is promoted before it becomes first.
    if (target == 0)
        promoteToFilter(index);
    QWidget *moved = widget(index);
    // The icon and title are read before removeItem, because they are lost with the page. The
    // widget itself survives and is reinserted.
    const QIcon icon = itemIcon(index);
    const QString title = itemText(index);
    removeItem(index);
    insertItem(target, moved, icon, title);
    setCurrentIndex(target);
}

void FilterToolBox::removeAllPanels()
{
    // Removal runs from the last page down, so each index i is still valid when it is reached. The
    // count signal fires once, at the end.
    for (int i = count() - 1; i >= 0; --i) {
        QWidget *removed = widget(i);
        removeItem(i);
        delete removed;
    }
    emit panelCountChanged(0);
}

FilterMain *FilterToolBox::panel(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // Gives null for a page that is not a FilterMain.
    return qobject_cast<FilterMain *>(widget(index));
}

QList<FilterChainStep> FilterToolBox::steps() const
{
    QList<FilterChainStep> chain;
    for (int i = 0; i < count(); ++i) {
        // One step per page, so that positions in the chain are positions in the tool box.
        const FilterMain *member = panel(i);
        // A page that is not a panel still gets a default step, so that indexes stay aligned with
        // pages.
        chain << (member ? member->chainStep() : FilterChainStep());
    }
    return chain;
}

QList<FilterMain *> FilterToolBox::groupAt(int position) const
{
    QList<FilterMain *> group;
    // Only the range that begins exactly at `position` is used. With ranges (0,2) and (2,3),
    // groupAt(0) gives panels 0 and 1, while groupAt(1) gives an empty list.
    for (const auto &[begin, end] : FilterChain::groupRanges(steps())) {
        if (begin != position)
            continue;
        for (int i = begin; i < end; ++i)
            group << panel(i);
    }
    return group;
}

QList<int> FilterToolBox::filterPositions() const
{
    QList<int> positions;
    for (const auto &range : FilterChain::groupRanges(steps())) {
        // A group counts only when its first panel's type is "Filter".
        if (const FilterMain *first = panel(range.first); first && first->filterType() == QLatin1String("Filter"))
            positions << range.first;
    }
    return positions;
}

QList<PanelSettings> FilterToolBox::settings() const
{
    QList<PanelSettings> chain;
    for (int i = 0; i < count(); ++i) {
        if (const FilterMain *member = panel(i))
            chain << member->settings();
    }
    return chain;
}

QStringList FilterToolBox::restore(const QList<PanelSettings> &panels, bool savedTables)
{
    QStringList missing;
    for (const PanelSettings &settings : panels) {
        // A panel that cannot be built is reported as "Name [column]", and the loop goes on with
        // the next one.
        FilterMain *restored = addPanel(settings.filterType, settings.column);
        if (!restored) {
            missing << QStringLiteral("%1 [%2]").arg(settings.name, settings.column);
            continue;
        }
        restored->setFilterName(settings.name);
        FilterWidget *widget = restored->currentFilterWidget();
        if (!widget)
            continue;
        widget->applySettings(settings);
        // Without savedTables every panel goes to searchAsSaved. With it, a panel searches again
        // only when adopting its saved tables fails.
        if (!savedTables || !widget->adoptSavedResult(settings))
            widget->searchAsSaved(settings);
    }
    return missing;
}

QString FilterToolBox::stalePanelText() const
{
    for (int i = 0; i < count(); ++i) {
        const FilterMain *member = panel(i);
        const FilterWidget *current = member ? member->currentFilterWidget() : nullptr;
        if (!current)
            continue;
        // The trimmed page title serves as the panel's name, and the first non-empty reason is
        // returned.
        if (QString reason = current->staleReason(itemText(i).trimmed()); !reason.isEmpty())
            return reason;
    }
    return QString();
}

bool FilterToolBox::holdsSearches() const
{
    for (int i = 0; i < count(); ++i) {
        if (const FilterMain *member = panel(i); member && member->holdsSearches())
            return true;
    }
    return false;
}

void FilterToolBox::stopSearches()
{
    for (int i = 0; i < count(); ++i) {
        // Each panel waits for its own searches in turn, so this returns only after every one has
        // ended.
        if (FilterMain *member = panel(i))
            member->stopSearches();
    }
}

void FilterToolBox::requestStopSearches()
{
    for (int i = 0; i < count(); ++i) {
        // Nothing here waits: the searches end later and report as usual.
        if (FilterMain *member = panel(i))
            member->requestStopSearches();
    }
}
