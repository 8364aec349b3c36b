// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "loading/JsonFieldTree.h"

#include <QString>
#include <QStringList>
#include <QTreeWidget>

/// The merged field structure of JSON, JSON Lines or BSON input as a tree of check boxes. A click
/// on an item gives its state to its ancestors and then to its descendants; the checked leaves
/// are the chosen fields.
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

    /// Gives the item's check state to the item and each of its ancestors.
    void activateDeactivateParents(QTreeWidgetItem *item);
    /// Gives the item's check state to all its descendants.
    void activateDeactivateChildren(QTreeWidgetItem *item);

    /// Field paths of all checked leaves, in tree order; also kept as activatedHeaders().
    QStringList getActivatedHeaders();
    /// The result of the last getActivatedHeaders().
    QStringList activatedHeaders() const { return m_activatedHeaders; }
    /// The texts of the item and its ancestors from the top level down, joined by the separator.
    QString getTreePath(const QTreeWidgetItem *item) const;

private:
    void rebuild();

    JsonFieldTree m_fieldTree;
    QStringList m_activatedHeaders;
    QString m_pathSeparator = QStringLiteral("_");
};
