// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loading/JsonFieldTree.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>

/// The merged field structure of JSON, JSON Lines or BSON input as a tree of check boxes. A click
/// on an item gives its state to its descendants, and each ancestor shows whether all, some or none
/// of its leaves are ticked; the checked leaves are the chosen fields.
///
/// Field paths join levels with "_" for JSON input (the keys of a flattened record) and with "~"
/// for BSON input (the BSON loader walks its headers level by level at "~").
class WidgetJSONTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit WidgetJSONTree(QWidget *parent = nullptr);

    /// The most lines (or BSON documents) read, over all files of one load together.
    int scanSize() const { return m_fieldTree.scanSize(); }
    /// Sets the limit of later loads.
    void setScanSize(int value) { m_fieldTree.setScanSize(value); }
    /// The merged structure read so far.
    const JsonFieldTree::Node &mergedJson() const { return m_fieldTree.mergedJson(); }
    /// Files of the loads so far that could not be opened or read to their end.
    QStringList failedFiles() const { return m_fieldTree.failedFiles(); }
    /// The text between levels of the field paths handed out: "_", or "~" after loadBson.
    QString pathSeparator() const { return m_pathSeparator; }

    /// Reads JSON or JSON Lines files (one document per line), builds the tree and wires the clicks.
    void loadJson(const QStringList &files);
    /// Reads BSON files, builds the tree and wires the clicks; paths then join levels with "~".
    void loadBson(const QStringList &files);
    /// Adds an unchecked item under parent for every key of node, in key order, with its children.
    void populateTree(const JsonFieldTree::Node &node, QTreeWidgetItem *parent);

    /// Gives each ancestor of the item the state of its children: ticked when all are, partly
    /// ticked when some are, else unticked.
    void activateDeactivateParents(QTreeWidgetItem *item);
    /// Gives the item's check state to all its descendants.
    void activateDeactivateChildren(QTreeWidgetItem *item);

    /// Field paths of all checked leaves, in tree order; also kept as activatedHeaders().
    QStringList getActivatedHeaders();
    /// Field paths of every leaf, ticked or not, in tree order.
    QStringList leafPaths() const;
    /// Ticks the leaves whose path is in `paths` (others stay as they are) and gives every parent
    /// the state of its children.
    void checkFields(const QStringList &paths);
    /// Shows only items whose path contains `text` (letter case ignored), their ancestors and their
    /// descendants; empty text shows all. Hidden items keep their ticks.
    void showMatching(const QString &text);
    /// The result of the last getActivatedHeaders().
    QStringList activatedHeaders() const { return m_activatedHeaders; }
    /// The texts of the item and its ancestors from the top level down, joined by the separator.
    QString getTreePath(const QTreeWidgetItem *item) const;

private:
    void rebuild();
    template<typename Visit>
    void forEachItem(Visit visit) const;
    static Qt::CheckState stateOfChildren(const QTreeWidgetItem *item);
    static void updateParentStates(QTreeWidgetItem *item);
    bool showMatchingBelow(QTreeWidgetItem *item, const QString &text, bool ancestorMatched);

    JsonFieldTree m_fieldTree;
    QStringList m_activatedHeaders;
    QString m_pathSeparator = QStringLiteral("_");
};
