// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphPseudonyms.h"

#include <QStringList>

#include <string>
#include <unordered_set>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/GraphCellReader.h"
#include "database/groups/GraphTables.h"
#include "exports/NetworkGraph.h"
#include "exports/Pseudonymiser.h"

bool GraphPseudonyms::forEachAccount(DBHelper &db, const GraphTables &tables, const Pseudonymiser &pseudonyms,
                                     const std::function<void(const std::string &text)> &visit)
{
    QStringList selects;
    const QList<GraphRelationship> relationships = tables.relationships();
    const QString edges = SqlConnection::quote(tables.edgeTable());
    // Rows of each relationship are picked out of the edge table by comparing its Relationship
    // column with i, the relationship's position in tables.relationships().
    for (qsizetype i = 0; i < relationships.size(); ++i) {
        const GraphRelationship &relationship = relationships.at(i);
        // Adds a SELECT for one end only when the column bound to that end has the Account role.
        // The end's column name is quoted, and the relationship index goes in as a plain number.
        const auto end = [&](const QString &column, const QString &end) {
            if (pseudonyms.roleOf(column) == Pseudonymiser::Role::Account)
                selects << QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 = %4")
                               .arg(SqlConnection::quote(end), edges, SqlConnection::quote(QStringLiteral("Relationship")))
                               .arg(i);
        };
        end(relationship.source, QStringLiteral("Source"));
        end(relationship.target, QStringLiteral("Target"));
    }
    // No relationship has an account end, so there is nothing to visit. This counts as success,
    // not failure.
    if (selects.isEmpty())
        return true;
    // UNION drops duplicate cells across the selects. A single cell may still hold several items,
    // so the same text can still reach visit more than once.
    SqliteRowCursor cursor(SqlConnection::handle(tables.database(db)), selects.join(QStringLiteral(" UNION ")));
    GraphCellReader reader;
    CellRow row;
    CellRow items;
    while (cursor.next(row)) {
        // A cell is split into its items (a list column gives several), and each item's text is
        // visited on its own.
        reader.read(row[0], items);
        for (const CellValue &item : items)
            visit(GraphCellReader::text(item));
    }
    // Checked after the loop, because a cursor that stops on an error ends the while loop just as
    // a finished one does.
    if (!cursor.isValid() || cursor.hasError()) {
        Console::line(cursor.errorString());
        return false;
    }
    return true;
}

void GraphPseudonyms::rewriteNode(GraphListing::Node &node, bool account, const Pseudonymiser &pseudonyms,
                                  const std::vector<Pseudonymiser::Role> &roles)
{
    if (account)
        pseudonyms.pseudonymiseUtf8(node.label);
    // Attributes and roles are paired by position. Any attribute beyond the roles list, or any
    // role beyond the node's attributes, is skipped.
    for (size_t i = 0; i < node.attributes.size() && i < roles.size(); ++i)
        pseudonyms.rewriteCell(node.attributes[i], roles[i]);
}

bool GraphPseudonyms::apply(DBHelper &db, const GraphTables &tables, const Pseudonymiser &pseudonyms, NetworkGraph &graph)
{
    // An inactive pseudonymiser leaves the graph untouched and reports success.
    if (!pseudonyms.isActive())
        return true;
    std::unordered_set<std::string> accounts;
    // All account texts are gathered before any node changes, so a read failure returns with the
    // graph exactly as it was.
    if (!forEachAccount(db, tables, pseudonyms, [&accounts](const std::string &text) { accounts.insert(text); }))
        return false;
    std::vector<Pseudonymiser::Role> roles;
    // One role per attribute column, computed once in attributeNames() order instead of once per
    // node.
    for (const QString &column : graph.attributeNames())
        roles.push_back(pseudonyms.roleOf(column));
    graph.rewriteNodes(
        [&](NetworkGraph::Node &node) { rewriteNode(node, accounts.count(node.label) > 0, pseudonyms, roles); });
    return true;
}
