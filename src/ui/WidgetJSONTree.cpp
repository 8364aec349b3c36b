// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetJSONTree.h"

#include <QSet>

#include <vector>

// One column holds each level's key under a fixed header text.
WidgetJSONTree::WidgetJSONTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabel(QStringLiteral("JSON File Content"));
}

void WidgetJSONTree::loadJson(const QStringList &files)
{
    m_fieldTree.readJsonFiles(files);
    rebuild();
}

void WidgetJSONTree::loadBson(const QStringList &files)
{
    // Set before the tree is rebuilt; getTreePath reads it on every call, so every path handed out
    // from now on joins levels with it.
    m_pathSeparator = QStringLiteral("~");
    m_fieldTree.readBsonFiles(files);
    rebuild();
}

void WidgetJSONTree::rebuild()
{
    // Dropping every item also drops every tick, so a reload starts with all boxes unticked.
    clear();
    // The merged structure goes under the invisible root, so its first-level keys become the
    // top-level items.
    populateTree(m_fieldTree.mergedJson(), invisibleRootItem());
    // Ancestors first, then descendants; unique, so that a second load does not propagate twice.
    connect(this, &QTreeWidget::itemClicked, this, &WidgetJSONTree::activateDeactivateParents, Qt::UniqueConnection);
    connect(this, &QTreeWidget::itemClicked, this, &WidgetJSONTree::activateDeactivateChildren, Qt::UniqueConnection);
}

void WidgetJSONTree::populateTree(const JsonFieldTree::Node &node, QTreeWidgetItem *parent)
{
    for (const auto &[key, child] : node.children) {
        auto *item = new QTreeWidgetItem(parent);
        // The key's bytes are decoded as UTF-8 with their length given, so the text does not
        // depend on a terminating zero.
        item->setText(0, QString::fromUtf8(key.data(), int(key.size())));
        // Checkable but not selectable: a click toggles the box and reaches itemClicked, and the
        // tree keeps no selection.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        populateTree(child, item);
    }
}

void WidgetJSONTree::activateDeactivateParents(QTreeWidgetItem *item)
{
    // A click on a partly ticked parent ticks it (and then, through the descendants' handler, all
    // below it); the ancestors here see the clicked item's new state.
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setCheckState(0, stateOfChildren(up));
}

// A child that is partly ticked counts towards "some" but not "all". Example: children Checked and
// PartiallyChecked give PartiallyChecked. With no children the loop is skipped and "all" stays
// true, so callers ask only about items that have children.
Qt::CheckState WidgetJSONTree::stateOfChildren(const QTreeWidgetItem *item)
{
    bool any = false;
    bool all = true;
    for (int i = 0; i < item->childCount(); ++i) {
        const Qt::CheckState state = item->child(i)->checkState(0);
        any = any || state != Qt::Unchecked;
        all = all && state == Qt::Checked;
    }
    return all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Post-order: a child's subtree is settled before the child takes its own state from its children,
// so one pass from the root carries a deep change to the top. Leaves, and the item passed in, are
// left as they are.
void WidgetJSONTree::updateParentStates(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->childCount() > 0) {
            updateParentStates(child);
            child->setCheckState(0, stateOfChildren(child));
        }
    }
}

template<typename Visit>
void WidgetJSONTree::forEachItem(Visit visit) const
{
    // Depth first, each item before its children; reversed pushes keep tree order.
    std::vector<QTreeWidgetItem *> pending;
    QTreeWidgetItem *root = invisibleRootItem();
    // Example: top items A and B are pushed as B then A, so A is popped and visited first.
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending.push_back(root->child(i));
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        visit(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
}

QStringList WidgetJSONTree::leafPaths() const
{
    QStringList paths;
    forEachItem([this, &paths](QTreeWidgetItem *item) {
        if (item->childCount() == 0)
            paths << getTreePath(item);
    });
    return paths;
}

void WidgetJSONTree::checkFields(const QStringList &paths)
{
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    forEachItem([this, &wanted](QTreeWidgetItem *item) {
        if (item->childCount() == 0 && wanted.contains(getTreePath(item)))
            item->setCheckState(0, Qt::Checked);
    });
    // The leaves were ticked directly, not by clicks, so no click handler ran; this one pass
    // brings every branch in line with its leaves.
    updateParentStates(invisibleRootItem());
}

void WidgetJSONTree::showMatching(const QString &text)
{
    // Text that is only spaces counts as empty and shows everything.
    const QString wanted = text.trimmed();
    QTreeWidgetItem *root = invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i)
        showMatchingBelow(root->child(i), wanted, false);
}

bool WidgetJSONTree::showMatchingBelow(QTreeWidgetItem *item, const QString &text, bool ancestorMatched)
{
    // Once an item matches, every descendant is shown through ancestorMatched, whatever its own
    // path.
    const bool matched = ancestorMatched || text.isEmpty() || getTreePath(item).contains(text, Qt::CaseInsensitive);
    bool childShown = false;
    for (int i = 0; i < item->childCount(); ++i)
        childShown = showMatchingBelow(item->child(i), text, matched) || childShown;
    const bool shown = matched || childShown;
    item->setHidden(!shown);
    // A branch that holds a match opens, so the match is in view.
    if (!text.isEmpty() && childShown && !ancestorMatched)
        item->setExpanded(true);
    return shown;
}

void WidgetJSONTree::activateDeactivateChildren(QTreeWidgetItem *item)
{
    // Read after Qt has already toggled the clicked box, so descendants get the new state.
    const Qt::CheckState state = item->checkState(0);
    std::vector<QTreeWidgetItem *> pending{item};
    while (!pending.empty()) {
        QTreeWidgetItem *current = pending.back();
        pending.pop_back();
        for (int i = 0; i < current->childCount(); ++i) {
            current->child(i)->setCheckState(0, state);
            pending.push_back(current->child(i));
        }
    }
}

QStringList WidgetJSONTree::getActivatedHeaders()
{
    // Emptied first, so the result reflects only the current ticks.
    m_activatedHeaders.clear();
    forEachItem([this](QTreeWidgetItem *item) {
        // Only leaves are fields: a ticked branch adds nothing of its own.
        if (item->childCount() == 0 && item->checkState(0) == Qt::Checked)
            m_activatedHeaders.append(getTreePath(item));
    });
    return m_activatedHeaders;
}

QString WidgetJSONTree::getTreePath(const QTreeWidgetItem *item) const
{
    QStringList levels;
    // Example: leaf "b" under top-level "a" gives "a_b" with "_". Top-level items have no parent,
    // which ends the loop; the root check covers the invisible root itself.
    for (; item && item != invisibleRootItem(); item = item->parent())
        levels.prepend(item->text(0));
    return levels.join(m_pathSeparator);
}
