// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GraphTables.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <optional>

#include <sqlite3.h>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/WriteTransaction.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/GraphCellReader.h"
#include "dates/DateTimeCell.h"

namespace {

// Quotes each name through SqlConnection::quote and joins them with ", " for a column list.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << SqlConnection::quote(name);
    return quoted.join(QLatin1String(", "));
}


// The flag column of the node table: 1 on rows written for a source end, whose attributes count.
const QString kSourceFlag = QStringLiteral("isSource");

} // namespace

// One write through the gate, all or nothing: the helper's own transaction on its connection, else
// the gate held and a savepoint on the worker's connection.
class GraphTables::Write
{
public:
    // With no worker connection, the helper's WriteTransaction does the work. Otherwise the write
    // gate is held (given its wait limit and the stop flag), and a savepoint is opened on the
    // worker's connection. The Write counts as open only if each step succeeded.
    Write(const GraphTables &tables, DBHelper &db)
        : m_connection(tables.m_connection), m_db(db)
    {
        if (m_connection.isEmpty()) {
            m_helper.emplace(db);
            m_open = bool(*m_helper);
            return;
        }
        m_hold.emplace(db.writeGate(), db.writeGate().waitLimit(), tables.m_stop);
        m_open = *m_hold && exec(QStringLiteral("SAVEPOINT graph_tables"));
    }
    // In helper mode, the WriteTransaction's own destructor handles an uncommitted write. ROLLBACK
    // TO undoes the work but leaves the savepoint in place, so RELEASE is needed as well to end
    // it.
    ~Write()
    {
        // A stopped or failed write is rolled back whatever the stop flag says.
        if (!m_open || m_helper)
            return;
        exec(QStringLiteral("ROLLBACK TO graph_tables"));
        exec(QStringLiteral("RELEASE graph_tables"));
    }
    Write(const Write &) = delete;
    Write &operator=(const Write &) = delete;

    explicit operator bool() const { return m_open; }
    // After a helper commit, m_open is false whatever the outcome, so the destructor does nothing
    // more. If RELEASE fails, m_open stays true, so the destructor still rolls back.
    bool commit()
    {
        if (!m_open)
            return false;
        if (m_helper) {
            m_open = false;
            return m_helper->commit();
        }
        m_open = !exec(QStringLiteral("RELEASE graph_tables"));
        return !m_open;
    }

private:
    // Runs straight through executeQuery rather than run(), so the savepoint statements still
    // execute after the stop flag is raised.
    bool exec(const QString &statement) { return m_db.executeQuery(statement, {}, m_connection).isActive(); }

    QString m_connection;
    DBHelper &m_db;
    std::optional<WriteTransaction> m_helper;
    std::optional<WriteGate::Hold> m_hold;
    bool m_open = false;
};

// Applies to every later statement and read. The stop flag is not owned, and a null flag means
// statements are never stopped.
void GraphTables::setConnection(const QString &connection, const std::atomic<bool> *stop)
{
    m_connection = connection;
    m_stop = stop;
}

// The stop flag is checked before each statement. Once it is raised, this returns false, which
// ends the callers' && chains and leaves the Write to roll back.
bool GraphTables::run(DBHelper &db, const QString &statement, const QVariantList &values) const
{
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return false;
    return db.executeQuery(statement, values, m_connection).isActive();
}

QSqlDatabase GraphTables::database(DBHelper &db) const
{
    // The worker's connection is looked up by name without being opened, so it must already be
    // open.
    return m_connection.isEmpty() ? db.database() : QSqlDatabase::database(m_connection, false);
}

qint64 GraphTables::countRows(DBHelper &db, const QString &table) const
{
    QSqlQuery query =
        db.executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(table)), {}, m_connection);
    // An empty table and a failed count both give 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

QString GraphTables::attributeColumnName(const QString &column)
{
    return QStringLiteral("Att_") + column;
}

bool GraphTables::create(DBHelper &db, const QString &nodeTable, const QString &edgeTable,
                         const QList<GraphRelationship> &relationships, const QStringList &attributeColumns,
                         const QString &timeColumn)
{
    // The names and settings are kept before the write, so they hold the new values even when the
    // database refuses the tables.
    m_nodeTable = nodeTable;
    m_edgeTable = edgeTable;
    m_relationships = relationships;
    m_attributeColumns = attributeColumns;
    m_timeColumn = timeColumn;
    // The order is node, label, the attribute columns, then the flag last. forEachNode depends on
    // this order: cell 0 is the node, cell 1 the label, and the last cell the flag's maximum.
    QStringList nodeColumns{QStringLiteral("node"), QStringLiteral("label")};
    for (const QString &attribute : attributeColumns)
        nodeColumns << attributeColumnName(attribute);
    nodeColumns << kSourceFlag;
    // Relationship holds the index of the relationship in m_relationships, and Time holds the
    // chosen time column's cell or NULL.
    const QStringList edgeColumns{QStringLiteral("Source"), QStringLiteral("Target"), QStringLiteral("Label"),
                                  QStringLiteral("Relationship"), QStringLiteral("Time")};
    const QString nodes = SqlConnection::quote(nodeTable);
    const QString edges = SqlConnection::quote(edgeTable);
    // One write through the gate: a refused one leaves the tables as they were.
    Write transaction(*this, db);
    // No column types are declared, so SQLite keeps each cell's own type (integer, real or text).
    // GraphCellReader depends on that. The first failing step ends the chain, and the Write then
    // undoes the drops.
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
    Write transaction(*this, db);
    // Each relationship's index is written into its edge rows, and forEachEdge later uses it to
    // look up the edge kind and whether it is a co-occurrence.
    bool ok = bool(transaction);
    for (int i = 0; i < m_relationships.size(); ++i)
        ok = ok && appendRelationship(db, resultRows, m_relationships.at(i), i, filterName);
    return ok && transaction.commit();
}

bool GraphTables::appendRelationship(DBHelper &db, const QString &resultRows, const GraphRelationship &relationship,
                                     int index, const QString &filterName) const
{
    // Co-occurring items are each other's sources: they take attributes from their own rows.
    const bool nodes = relationship.cooccurrence()
                           ? appendNodes(db, resultRows, relationship.source,
                                         relationship.sourceLabel || relationship.targetLabel, filterName, true)
                           : appendNodes(db, resultRows, relationship.source, relationship.sourceLabel, filterName, true)
                                 && appendNodes(db, resultRows, relationship.target, relationship.targetLabel,
                                                filterName, false);
    return nodes && appendEdges(db, resultRows, relationship, index, filterName);
}

bool GraphTables::appendEdges(DBHelper &db, const QString &resultRows, const GraphRelationship &relationship,
                              int index, const QString &filterName) const
{
    // Without a time column, the literal NULL fills Time.
    const QString time = m_timeColumn.isEmpty() ? QStringLiteral("NULL") : SqlConnection::quote(m_timeColumn);
    // `filterName` and `index` fill the two placeholders in order, the Label and then the
    // Relationship. `resultRows` is spliced in as a subquery.
    return run(db,
               QStringLiteral("INSERT INTO %1 (\"Source\", \"Target\", \"Label\", \"Relationship\", \"Time\") "
                              "SELECT %2, %3, ?, ?, %4 FROM (%5)")
                   .arg(SqlConnection::quote(m_edgeTable), SqlConnection::quote(relationship.source),
                        SqlConnection::quote(relationship.target), time, resultRows),
               {filterName, index});
}

// Example: column Author, one attribute Year, a source end without the label flag gives INSERT
// INTO nodes ("node", "label", "Att_Year", "isSource") SELECT "Author", "Author", "Year", 1 FROM
// (rows) WHERE "Author" IS NOT NULL AND "Author" <> '' GROUP BY "Author".
bool GraphTables::appendNodes(DBHelper &db, const QString &resultRows, const QString &column, bool filterLabel,
                              const QString &filterName, bool source) const
{
    // One row per distinct value; a cell without a value (NULL, empty text) names no node. The
    // database picks the row whose attributes it keeps; a target end keeps none.
    const QString value = SqlConnection::quote(column);
    QStringList targets{QStringLiteral("node"), QStringLiteral("label")};
    QStringList sources{value, filterLabel ? QStringLiteral("?") : value};
    for (const QString &attribute : m_attributeColumns) {
        targets << attributeColumnName(attribute);
        // A target end writes NULL attributes and the flag 0, so forEachNode's max() prefers any
        // source row of the same node.
        sources << (source ? SqlConnection::quote(attribute) : QStringLiteral("NULL"));
    }
    targets << kSourceFlag;
    sources << (source ? QStringLiteral("1") : QStringLiteral("0"));
    const QVariantList values = filterLabel ? QVariantList{filterName} : QVariantList{};
    // GROUP BY merges repeats within this one statement only. Other relationships and filters add
    // more rows for the same node, which forEachNode groups again.
    return run(db,
               QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (%4) WHERE %5 IS NOT NULL AND %5 <> '' GROUP BY %5")
                   .arg(SqlConnection::quote(m_nodeTable), quotedList(targets), sources.join(QLatin1String(", ")),
                        resultRows, value),
               values);
}

bool GraphTables::forEachNode(DBHelper &db, const NodeVisitor &visit) const
{
    QStringList columns{QStringLiteral("node"), QStringLiteral("label")};
    for (const QString &attribute : m_attributeColumns)
        columns << attributeColumnName(attribute);
    // With max() as the one aggregate, SQLite takes the other columns from the row holding the
    // maximum: a source row wherever the node was ever a source.
    SqliteRowCursor cursor(SqlConnection::handle(database(db)),
                           QStringLiteral("SELECT %1, max(%3) FROM %2 GROUP BY \"node\" ORDER BY \"node\"")
                               .arg(quotedList(columns), SqlConnection::quote(m_nodeTable),
                                    SqlConnection::quote(kSourceFlag)));
    GraphCellReader reader;
    CellRow row;
    CellRow nodeValues;
    CellRow labels;
    CellRow attributes;
    CellValue rowLabel;
    while (cursor.next(row)) {
        // `spread` is true only for a JSON array. A no-value cell, or an array whose items are all
        // empty, leaves nodeValues empty, and the row gives no node.
        const bool spread = reader.read(row[0], nodeValues);
        if (nodeValues.empty())
            continue;
        // Drops the node, the label and the trailing flag, leaving the attribute cells in
        // attribute order.
        attributes.assign(row.begin() + 2, row.end() - 1);
        if (!spread) {
            // A single node keeps its label cell as stored: "12.50" stays "12.50", "\"q\"" keeps its quotes.
            visit(nodeValues.front(), row[1], attributes);
            continue;
        }
        // A node labelled by itself needs no second reading.
        const bool labelArray = row[1] == row[0] ? spread : reader.read(row[1], labels);
        const CellRow &labelValues = row[1] == row[0] ? nodeValues : labels;
        for (size_t i = 0; i < nodeValues.size(); ++i) {
            if (!labelArray) {
                // A label that is not an array gives every item its one parsed value. A label with
                // no value gives every item the label cell as stored.
                visit(nodeValues[i], labelValues.empty() ? row[1] : labelValues.front(), attributes);
            } else if (spread && i < labelValues.size()) {
                // Items are paired with label items by position. With node ["a","b","c"] and label
                // ["A","B"], this gives a/A and b/B, and c takes the else branch.
                visit(nodeValues[i], labelValues[i], attributes);
            } else {
                // Items beyond the label array's length keep the row's label text.
                rowLabel = CellValue::fromText(GraphCellReader::text(row[1]));
                visit(nodeValues[i], rowLabel, attributes);
            }
        }
    }
    if (cursor.hasError()) {
        // The error is written to the console. Nodes visited before the failure have already been
        // handed over.
        Console::line(cursor.errorString());
        return false;
    }
    return true;
}

std::vector<GraphNodeEntry> GraphTables::nodes(DBHelper &db) const
{
    std::vector<GraphNodeEntry> entries;
    // The visit's result is not checked, so a failed read yields the entries gathered before it.
    forEachNode(db, [&entries](const CellValue &node, const CellValue &label, const CellRow &attributes) {
        entries.push_back({node, label, attributes});
    });
    return entries;
}

bool GraphTables::forEachEdge(DBHelper &db, const EdgeVisitor &visit) const
{
    // The counters are mutable and reset on each read, so they describe only the last read.
    m_edgesLeftOut = 0;
    m_undatedRows = 0;
    SqliteRowCursor cursor(SqlConnection::handle(database(db)),
                           QStringLiteral("SELECT \"Source\", \"Target\", \"Label\", \"Relationship\", \"Time\" FROM %1")
                               .arg(SqlConnection::quote(m_edgeTable)));
    // Indexed by the Relationship cell that appendEdges wrote. The names are converted once per
    // read, not once per row.
    std::vector<std::string> kinds;
    std::vector<bool> cooccurring;
    for (const GraphRelationship &relationship : m_relationships) {
        kinds.push_back(relationship.name.toStdString());
        cooccurring.push_back(relationship.cooccurrence());
    }
    const DateTimeParser parser;
    ParsedDateTime parsed;
    GraphCellReader reader;
    CellRow row;
    CellRow sources;
    CellRow targets;
    GraphEdgeContext context;
    while (cursor.next(row)) {
        // Only the source cell's array-ness matters: it decides co-occurrence below.
        const bool sourceList = reader.read(row[0], sources);
        reader.read(row[1], targets);
        if (sources.empty() || targets.empty()) {
            // An end without a value, so there is no edge to draw.
            ++m_edgesLeftOut;
            continue;
        }
        // The label and kind views point into `row` and `kinds`. `row` is overwritten by the next
        // cursor step, so a visitor must copy anything it keeps, as edges() does.
        context.label = row[2].kind == CellValue::Kind::Text ? std::string_view(row[2].text) : std::string_view();
        // A Relationship cell that is not an integer, or is out of range, is unknown. Then, or
        // when the relationship's name is empty, the kind falls back to the edge's label.
        const qint64 relationship = row[3].kind == CellValue::Kind::Integer ? row[3].integer : -1;
        const bool known = relationship >= 0 && relationship < qint64(kinds.size());
        context.kind = known && !kinds[size_t(relationship)].empty() ? std::string_view(kinds[size_t(relationship)])
                                                                      : context.label;
        // A single value in a one-column relationship is not a co-occurrence. It goes through the
        // cross product below and is paired with itself.
        context.cooccurrence = known && cooccurring[size_t(relationship)] && sourceList;
        context.hasTime = false;
        if (!m_timeColumn.isEmpty()) {
            context.hasTime = DateTimeCell::read(row[4], parser, parsed) == DateTimeCell::Kind::Value;
            if (context.hasTime)
                context.time = (parsed.hasOffset ? parsed.instant().time_since_epoch()
                                                 : parsed.localFields().time_since_epoch())
                                   .count();
            else
                ++m_undatedRows;
        }
        if (context.cooccurrence) {
            // Each pair of distinct items of the row once, never an item with itself.
            for (size_t i = 0; i < sources.size(); ++i) {
                for (size_t j = i + 1; j < sources.size(); ++j)
                    visit(sources[i], sources[j], context);
            }
            continue;
        }
        // Every source is paired with every target, so 2 sources and 3 targets give 6 edges.
        for (const CellValue &source : sources) {
            for (const CellValue &target : targets)
                visit(source, target, context);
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
    forEachEdge(db, [&entries](const CellValue &source, const CellValue &target, const GraphEdgeContext &context) {
        // The label and kind are copied into strings, because the views die with the next row.
        entries.emplace_back(source, target, std::string(context.label), std::string(context.kind),
                             context.cooccurrence, context.hasTime, context.time);
    });
    return entries;
}
