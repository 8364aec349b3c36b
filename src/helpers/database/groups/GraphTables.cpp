// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GraphTables.h"

#include <QSqlQuery>

#include <sqlite3.h>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/GraphCellReader.h"

namespace {

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << SqlConnection::quote(name);
    return quoted.join(QLatin1String(", "));
}

bool run(DBHelper &db, const QString &statement, const QVariantList &values = {})
{
    return db.executeQuery(statement, values).isActive();
}

qint64 countRows(DBHelper &db, const QString &table)
{
    QSqlQuery query = db.executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(table)));
    return query.next() ? query.value(0).toLongLong() : 0;
}

} // namespace

QString GraphTables::attributeColumnName(const QString &column)
{
    return QStringLiteral("Att_") + column;
}

bool GraphTables::create(DBHelper &db, const QString &nodeTable, const QString &edgeTable,
                         const QList<GraphRelationship> &relationships, const QStringList &attributeColumns)
{
    m_nodeTable = nodeTable;
    m_edgeTable = edgeTable;
    m_relationships = relationships;
    m_attributeColumns = attributeColumns;
    QStringList nodeColumns{QStringLiteral("node"), QStringLiteral("label")};
    for (const QString &attribute : attributeColumns)
        nodeColumns << attributeColumnName(attribute);
    const QStringList edgeColumns{QStringLiteral("Source"), QStringLiteral("Target"), QStringLiteral("Label")};
    const QString nodes = SqlConnection::quote(nodeTable);
    const QString edges = SqlConnection::quote(edgeTable);
    // One write through the gate: a refused one leaves the tables as they were.
    DBHelper::WriteTransaction transaction(db);
    return transaction && run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(nodes))
           && run(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(edges))
           && run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(nodes, quotedList(nodeColumns)))
           && run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(edges, quotedList(edgeColumns)))
           && transaction.commit();
}

qint64 GraphTables::nodeRows(DBHelper &db) const
{
    return countRows(db, m_nodeTable);
}

qint64 GraphTables::edgeRows(DBHelper &db) const
{
    return countRows(db, m_edgeTable);
}

bool GraphTables::appendResults(DBHelper &db, const QString &resultRows, const QString &filterName) const
{
    // One write through the gate (a savepoint inside the caller's own): all relationships or none.
    DBHelper::WriteTransaction transaction(db);
    bool ok = bool(transaction);
    for (const GraphRelationship &relationship : m_relationships)
        ok = ok && appendRelationship(db, resultRows, relationship, filterName);
    return ok && transaction.commit();
}

bool GraphTables::appendRelationship(DBHelper &db, const QString &resultRows, const GraphRelationship &relationship,
                                     const QString &filterName) const
{
    return appendNodes(db, resultRows, relationship.source, relationship.sourceLabel, filterName)
           && appendNodes(db, resultRows, relationship.target, relationship.targetLabel, filterName)
           && run(db,
                  QStringLiteral("INSERT INTO %1 (\"Source\", \"Target\", \"Label\") SELECT %2, %3, ? FROM (%4)")
                      .arg(SqlConnection::quote(m_edgeTable), SqlConnection::quote(relationship.source),
                           SqlConnection::quote(relationship.target), resultRows),
                  {filterName});
}

bool GraphTables::appendNodes(DBHelper &db, const QString &resultRows, const QString &column, bool filterLabel,
                              const QString &filterName) const
{
    // One row per distinct value (NULL is one value too); the database picks the row whose
    // attributes it keeps.
    const QString value = SqlConnection::quote(column);
    QStringList targets{QStringLiteral("node"), QStringLiteral("label")};
    QStringList sources{value, filterLabel ? QStringLiteral("?") : value};
    for (const QString &attribute : m_attributeColumns) {
        targets << attributeColumnName(attribute);
        sources << SqlConnection::quote(attribute);
    }
    const QVariantList values = filterLabel ? QVariantList{filterName} : QVariantList{};
    return run(db,
               QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (%4) GROUP BY %5")
                   .arg(SqlConnection::quote(m_nodeTable), quotedList(targets), sources.join(QLatin1String(", ")),
                        resultRows, value),
               values);
}

bool GraphTables::forEachNode(DBHelper &db, const NodeVisitor &visit) const
{
    QStringList columns{QStringLiteral("node"), QStringLiteral("label")};
    for (const QString &attribute : m_attributeColumns)
        columns << attributeColumnName(attribute);
    SqliteRowCursor cursor(SqlConnection::handle(db.database()),
                           QStringLiteral("SELECT %1 FROM %2 GROUP BY \"node\" ORDER BY \"node\"")
                               .arg(quotedList(columns), SqlConnection::quote(m_nodeTable)));
    GraphCellReader reader;
    CellRow row;
    CellRow nodeValues;
    CellRow labels;
    CellRow attributes;
    CellValue rowLabel;
    while (cursor.next(row)) {
        if (row[0].isNull())
            continue;
        const bool spread = reader.read(row[0], nodeValues);
        // A node labelled by itself needs no second reading.
        const bool labelArray = row[1] == row[0] ? spread : reader.read(row[1], labels);
        const CellRow &labelValues = row[1] == row[0] ? nodeValues : labels;
        attributes.assign(row.begin() + 2, row.end());
        for (size_t i = 0; i < nodeValues.size(); ++i) {
            if (!labelArray) {
                visit(nodeValues[i], labelValues.front(), attributes);
            } else if (spread && i < labelValues.size()) {
                visit(nodeValues[i], labelValues[i], attributes);
            } else {
                // Items beyond the label array's length keep the row's label text.
                rowLabel = CellValue::fromText(GraphCellReader::text(row[1]));
                visit(nodeValues[i], rowLabel, attributes);
            }
        }
    }
    if (cursor.hasError()) {
        Console::line(cursor.errorString());
        return false;
    }
    return true;
}

std::vector<GraphNodeEntry> GraphTables::nodes(DBHelper &db) const
{
    std::vector<GraphNodeEntry> entries;
    forEachNode(db, [&entries](const CellValue &node, const CellValue &label, const CellRow &attributes) {
        entries.push_back({node, label, attributes});
    });
    return entries;
}

bool GraphTables::forEachEdge(DBHelper &db, const EdgeVisitor &visit) const
{
    m_nullEdges = 0;
    SqliteRowCursor cursor(SqlConnection::handle(db.database()),
                           QStringLiteral("SELECT \"Source\", \"Target\", \"Label\" FROM %1")
                               .arg(SqlConnection::quote(m_edgeTable)));
    GraphCellReader reader;
    CellRow row;
    CellRow sources;
    CellRow targets;
    while (cursor.next(row)) {
        if (row[0].isNull() || row[1].isNull()) {
            // A NULL end is no value, so there is no edge to draw.
            ++m_nullEdges;
            continue;
        }
        reader.read(row[0], sources);
        reader.read(row[1], targets);
        const std::string_view label = row[2].kind == CellValue::Kind::Text ? std::string_view(row[2].text)
                                                                            : std::string_view();
        for (const CellValue &source : sources) {
            for (const CellValue &target : targets)
                visit(source, target, label);
        }
    }
    if (cursor.hasError()) {
        Console::line(cursor.errorString());
        return false;
    }
    return true;
}

std::vector<GraphEdgeEntry> GraphTables::edges(DBHelper &db) const
{
    std::vector<GraphEdgeEntry> entries;
    forEachEdge(db, [&entries](const CellValue &source, const CellValue &target, std::string_view label) {
        entries.push_back({source, target, std::string(label)});
    });
    return entries;
}
