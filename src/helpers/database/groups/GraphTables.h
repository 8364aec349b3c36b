// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "CellValue.h"

class DBHelper;
class QSqlDatabase;

/// One relationship of a network: every result row is an edge from its source column's value to its
/// target column's value. With a Filter Label flag on, the nodes of that end are labelled with the
/// filter's name instead of their own value.
struct GraphRelationship {
    QString source;
    QString target;
    bool sourceLabel = false;
    bool targetLabel = false;
    /// The kind its edges carry (a preset's name); empty: the filter's name.
    QString name;

    /// Source and target one column: the distinct items of a row's list are paired with each other
    /// (co-occurrence) rather than each with itself.
    bool cooccurrence() const { return source == target; }
};

/// A node entry: a node value, its label and the chosen attribute values, in attribute order.
struct GraphNodeEntry {
    CellValue node;
    CellValue label;
    CellRow attributes;
};

/// An edge entry: the two end values, the name of the filter whose rows gave it, its kind (empty:
/// the filter's name), whether it pairs co-occurring items (so its direction means nothing) and the
/// time of its row in milliseconds since 1970 (UTC, or the plain fields where the row had no offset).
struct GraphEdgeEntry {
    GraphEdgeEntry(CellValue sourceValue, CellValue targetValue, std::string labelText, std::string kindText = {},
                   bool cooccurring = false, bool timed = false, qint64 msSinceEpoch = 0)
        : source(std::move(sourceValue))
        , target(std::move(targetValue))
        , label(std::move(labelText))
        , kind(std::move(kindText))
        , cooccurrence(cooccurring)
        , hasTime(timed)
        , time(msSinceEpoch)
    {
    }

    CellValue source;
    CellValue target;
    std::string label;
    std::string kind;
    bool cooccurrence = false;
    bool hasTime = false;
    qint64 time = 0;
};

/// What an edge entry carries besides its ends, as the edge reading hands it over.
struct GraphEdgeContext {
    std::string_view label;
    std::string_view kind;
    bool cooccurrence = false;
    bool hasTime = false;
    qint64 time = 0;
};

/// The two graph tables of the working database and the reading of them as node and edge lists.
///
/// Each filter panel appends its share (its result rows through every relationship); the lists read
/// cells that hold JSON as their parsed value, spread arrays into one entry per distinct item, and
/// pair every source item with every target item, or, where source and target are one column, the
/// items of a list with each other. A NULL cell or an empty text is no value: it gives no node
/// entry, and an edge row without a value at an end is left out (counted in `edgesLeftOut`).
/// Node attributes come only from rows where the node is the source: a node that is only ever a
/// target has none (it must not borrow the attributes of whoever named it).
class GraphTables
{
public:
    /// Drops and creates the node table (`node`, `label`, "Att_" + each attribute) and the edge
    /// table (`Source`, `Target`, `Label`), and keeps the names, relationships and attributes for
    /// the outputs; false when the database refuses.
    /// With a `timeColumn`, every edge row keeps that column's cell as its time.
    bool create(DBHelper &db, const QString &nodeTable, const QString &edgeTable,
                const QList<GraphRelationship> &relationships, const QStringList &attributeColumns,
                const QString &timeColumn = QString());

    /// Writes the nodes and edges of the result rows `resultRows` (a SELECT over the filter table's
    /// columns) through every relationship, `filterName` bound as label and edge label; `values` are
    /// bound to the SELECT's parameters. In one transaction; false when a statement fails.
    bool appendResults(DBHelper &db, const QString &resultRows, const QString &filterName) const;

    /// Calls `visit` for every node entry: one row per distinct node cell in the database's order of
    /// cells, each spread into its distinct array items. False when the node table cannot be read.
    using NodeVisitor = std::function<void(const CellValue &node, const CellValue &label, const CellRow &attributes)>;
    bool forEachNode(DBHelper &db, const NodeVisitor &visit) const;
    /// The node list.
    std::vector<GraphNodeEntry> nodes(DBHelper &db) const;
    /// Calls `visit` for every edge entry in stored order, arrays spread into pairs.
    using EdgeVisitor =
        std::function<void(const CellValue &source, const CellValue &target, const GraphEdgeContext &context)>;
    /// False when the edge table cannot be read.
    bool forEachEdge(DBHelper &db, const EdgeVisitor &visit) const;
    /// The edge list.
    std::vector<GraphEdgeEntry> edges(DBHelper &db) const;

    /// Rows of the node table and of the edge table, for sizing what is built from them; 0 when unknown.
    qint64 nodeRows(DBHelper &db) const;
    qint64 edgeRows(DBHelper &db) const;

    /// Reads and writes through `connection` (a worker's own; empty: the helper's), a write holding
    /// the gate as one savepoint; once `stop` is raised no further statement runs.
    void setConnection(const QString &connection, const std::atomic<bool> *stop = nullptr);
    /// The connection the tables are read through.
    QSqlDatabase database(DBHelper &db) const;

    QString nodeTable() const { return m_nodeTable; }
    QString edgeTable() const { return m_edgeTable; }
    QList<GraphRelationship> relationships() const { return m_relationships; }
    QStringList attributeColumns() const { return m_attributeColumns; }
    QString timeColumn() const { return m_timeColumn; }
    /// Edge rows of the last read without a value (NULL, empty text, empty list) at an end.
    qint64 edgesLeftOut() const { return m_edgesLeftOut; }
    /// Edge rows of the last read whose time cell was empty or not a date-time (kept, without time).
    qint64 undatedEdgeRows() const { return m_undatedRows; }

    /// The name of an attribute's column in the node table.
    static QString attributeColumnName(const QString &column);

private:
    class Write;
    bool run(DBHelper &db, const QString &statement, const QVariantList &values = {}) const;
    qint64 countRows(DBHelper &db, const QString &table) const;
    bool appendRelationship(DBHelper &db, const QString &resultRows, const GraphRelationship &relationship,
                            int index, const QString &filterName) const;
    bool appendNodes(DBHelper &db, const QString &resultRows, const QString &column, bool filterLabel,
                     const QString &filterName, bool source) const;
    bool appendEdges(DBHelper &db, const QString &resultRows, const GraphRelationship &relationship, int index,
                     const QString &filterName) const;

    QString m_nodeTable;
    QString m_edgeTable;
    QList<GraphRelationship> m_relationships;
    QStringList m_attributeColumns;
    QString m_timeColumn;
    QString m_connection;
    const std::atomic<bool> *m_stop = nullptr;
    mutable qint64 m_edgesLeftOut = 0;
    mutable qint64 m_undatedRows = 0;
};
