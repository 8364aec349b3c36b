// SPDX-License-Identifier: GPL-3.0-or-later
#include "FlowLayout.h"

#include <QBoxLayout>
#include <QSizePolicy>
#include <QStyle>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
}

// QLayout does not delete its items, so they are taken from the front until takeAt gives null.
// Deleting a widget item does not delete its widget.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

namespace {

// Depth-first search: a layout is tested before its children, and indexOf matches only direct
// items. A widget item's layout() is null, which the first test absorbs.
QBoxLayout *findRow(QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->indexOf(const_cast<QWidget *>(widget)) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout *found = findRow(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

QBoxLayout *FlowLayout::rowOf(QWidget *widget)
{
    return widget && widget->parentWidget() ? findRow(widget->parentWidget()->layout(), widget) : nullptr;
}

QWidget *FlowLayout::flowRow(QBoxLayout *row, const QList<int> &groupSizes)
{
    // The row must sit directly inside another box layout. A widget's top-level layout has the
    // widget as its parent, so the cast fails and nothing is touched.
    auto *owner = row ? qobject_cast<QBoxLayout *>(row->parent()) : nullptr;
    if (!owner)
        return nullptr;
    // The row's position is read first, so the new container can take exactly its place.
    const int index = owner->indexOf(row);
    QList<QWidget *> widgets;
    // Only widgets held directly by the row are kept.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (item->widget())
            widgets << item->widget();
        delete item; // a widget item leaves its widget alone; a spacer goes
    }
    auto *container = new QWidget(owner->parentWidget());
    // As tall as its lines at the width it gets: extra height goes to the rows' neighbours.
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *flow = new FlowLayout(container);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(row->spacing());
    int next = 0;
    // The remainder is appended as a last group. With 5 widgets and groupSizes {2}, sizes becomes
    // {2,5}: widgets 0–1 form one group and 2–4 the next. With 3 widgets and {2,2}, the second
    // group gets 1 widget and the loop then stops.
    QList<int> sizes = groupSizes;
    sizes << int(widgets.size()); // the rest, if any
    for (const int size : std::as_const(sizes)) {
        if (next >= widgets.size())
            break;
        // Each group is one widget with its own horizontal layout, so the flow moves it as a
        // single item and never breaks a line inside it.
        auto *group = new QWidget(container);
        auto *line = new QHBoxLayout(group);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(row->spacing());
        for (int i = 0; i < size && next < widgets.size(); ++i)
            line->addWidget(widgets.at(next++));
        flow->addWidget(group);
    }
    // takeAt returns the row layout itself, so this deletes `row`. Callers must not use their
    // pointer afterwards.
    delete owner->takeAt(index);
    owner->insertWidget(index, container);
    return container;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives null for an index out of range, as QLayout expects.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Returning null past the end is what stops the destructor's loop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expansion in either direction: the height comes from heightForWidth, and flowRow's Fixed
    // vertical policy holds it there.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

// A dry run of arrange that places nothing and only measures the height the lines need at this
// width.
int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest item alone on a line, the lines as they fall at that width.
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    size += QSize(m.left() + m.right(), m.top() + m.bottom());
    // At the widest minimum width, most items fall onto lines of their own, so the minimum height
    // is tall.
    return QSize(size.width(), heightForWidth(size.width()));
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Three shown items 80, 60 and 40 wide with a gap of 6 give 180 + 2·6 = 192, plus margins.
    return QSize(width + std::max(0, shown - 1) * gap() + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::gap() const
{
    // A negative spacing means none was set. The style's horizontal spacing is then used, or 6
    // without a parent widget. The same gap also separates lines.
    if (spacing() >= 0)
        return spacing();
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

// Places the items line by line in `rect` (when `apply`) and gives the height they take.
int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int spacing = gap();
    int top = area.y();
    QList<QLayoutItem *> line;
    int lineWidth = 0;
    int lineHeight = 0;
    const auto finishLine = [&] {
        if (apply) {
            int x = area.x();
            for (QLayoutItem *item : std::as_const(line)) {
                const QSize size = item->sizeHint().boundedTo(QSize(area.width(), lineHeight)).expandedTo(item->minimumSize());
                item->setGeometry(QRect(QPoint(x, top + (lineHeight - size.height()) / 2), size));
                x += size.width() + spacing;
            }
        }
        // An empty line (no visible items) adds no height.
        if (!line.isEmpty())
            top += lineHeight + spacing;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint().expandedTo(item->minimumSize());
        const int widthWithItem = line.isEmpty() ? size.width() : lineWidth + spacing + size.width();
        // A wrap happens only on a non-empty line, so an item wider than the area still gets a
        // line of its own. At width 150 with gap 6, items of 80 and 60 fit (146), and a third of
        // 40 (192) wraps.
        if (!line.isEmpty() && widthWithItem > area.width())
            finishLine();
        lineWidth = line.isEmpty() ? size.width() : lineWidth + spacing + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line << item;
    }
    finishLine();
    const int used = top - area.y() - (top > area.y() ? spacing : 0);
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}
