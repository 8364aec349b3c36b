// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetJSONTree.h"

#include <vector>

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
    m_pathSeparator = QStringLiteral("~");
    m_fieldTree.readBsonFiles(files);
    rebuild();
}

void WidgetJSONTree::rebuild()
{
    clear();
    populateTree(m_fieldTree.mergedJson(), invisibleRootItem());
    // Ancestors first, then descendants; unique, so that a second load does not propagate twice.
    connect(this, &QTreeWidget::itemClicked, this, &WidgetJSONTree::activateDeactivateParents, Qt::UniqueConnection);
    connect(this, &QTreeWidget::itemClicked, this, &WidgetJSONTree::activateDeactivateChildren, Qt::UniqueConnection);
}

void WidgetJSONTree::populateTree(const JsonFieldTree::Node &node, QTreeWidgetItem *parent)
{
    for (const auto &[key, child] : node.children) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromUtf8(key.data(), int(key.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        populateTree(child, item);
    }
}

void WidgetJSONTree::activateDeactivateParents(QTreeWidgetItem *item)
{
    const Qt::CheckState state = item->checkState(0);
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setCheckState(0, state);
}

void WidgetJSONTree::activateDeactivateChildren(QTreeWidgetItem *item)
{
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
    m_activatedHeaders.clear();
    // Depth first, each item before its children; reversed pushes keep tree order.
    std::vector<QTreeWidgetItem *> pending;
    QTreeWidgetItem *root = invisibleRootItem();
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending.push_back(root->child(i));
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        if (item->childCount() == 0 && item->checkState(0) == Qt::Checked)
            m_activatedHeaders.append(getTreePath(item));
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    return m_activatedHeaders;
}

QString WidgetJSONTree::getTreePath(const QTreeWidgetItem *item) const
{
    QStringList levels;
    for (; item && item != invisibleRootItem(); item = item->parent())
        levels.prepend(item->text(0));
    return levels.join(m_pathSeparator);
}
