// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryFile>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/StopInterrupt.h"
#include "exports/FirstSeenNames.h"
#include "exports/GraphListing.h"
#include "exports/NetworkGraph.h"

class DBHelper;
class GraphTables;
class Pseudonymiser;
class SqliteRowCursor;
class SqliteStatement;
struct sqlite3;

/// A network too large to hold in memory, built in a scratch database beside the working file and
/// listed row by row from it: the same nodes, edges and typed edges, in the same order, as
/// NetworkGraph builds from the same graph tables, so the files written from either are the same.
///
/// A node is one row keyed by its value's identity, placed by its first entry and taking the id,
/// label and attributes of its last; an edge entry is one row holding the places and ids of its
/// ends. Pairs and typed edges are formed by grouping the entries, which SQLite sorts on disk, so
/// memory stays within the scratch connection's page cache whatever the size of the network.
class StreamedGraph : public GraphListing
{
public:
    using Kind = NetworkGraph::Kind;
    ~StreamedGraph() override;

    /// Builds the network of `tables` in a scratch file beside the working database; none when the
    /// scratch file cannot be written, the tables cannot be read or `stop` was raised. With
    /// `pseudonyms` (active), node labels of account values and the attributes of account and text
    /// columns are rewritten as they are listed. Each of its passes advances `done` by one. The
    /// listing reads `stop` as it lists: the flag must outlive the graph.
    static std::unique_ptr<StreamedGraph> build(DBHelper &db, const GraphTables &tables, Kind kind,
                                                NetworkGraph::Options options,
                                                std::shared_ptr<const Pseudonymiser> pseudonyms = {},
                                                const std::atomic<bool> *stop = nullptr,
                                                std::atomic<qint64> *done = nullptr);
    /// The passes build() takes, for sizing a job's progress.
    static constexpr int Passes = 4;

    bool directed() const override { return m_kind == Kind::Directed; }
    bool multi() const override { return m_kind == Kind::UndirectedMulti; }
    bool timed() const override { return m_timed; }
    bool hasSelfLoop() const override { return m_selfLoop; }
    QStringList attributeNames() const override { return m_attributeNames; }
    const std::vector<std::string> &kindNames() const override { return m_kindNames.names(); }
    qint64 nodeCount() const override { return m_nodes; }
    qint64 drawnEdgeCount() const override { return multi() ? m_entries : m_pairs; }
    qint64 typedEdgeCount() const override { return m_typedEdges; }
    qint64 edgeRowsLeftOut() const override { return m_edgeRowsLeftOut; }
    qint64 undatedEdgeRows() const override { return m_undatedEdgeRows; }
    /// The filter names of the edges, in first-seen order.
    const std::vector<std::string> &filterNames() const { return m_filterNames.names(); }

    bool forEachNode(const NodeVisitor &visit) const override;
    bool forEachDrawnEdge(const DrawnEdgeVisitor &visit) const override;
    bool forEachTypedEdge(const TypedEdgeVisitor &visit) const override;

private:
    class Builder;
    StreamedGraph() = default;
    bool open(const QString &besideFile);
    bool execute(const QString &statement) const;
    bool stopped() const;
    bool readAccounts(DBHelper &db, const GraphTables &tables);
    bool groupPairs();
    bool groupTypedEdges();
    bool finishCursor(const SqliteRowCursor &cursor) const;

    QTemporaryFile m_file;
    sqlite3 *m_db = nullptr;
    Kind m_kind = Kind::Directed;
    NetworkGraph::Options m_options;
    std::shared_ptr<const Pseudonymiser> m_pseudonyms;
    const std::atomic<bool> *m_stop = nullptr;
    std::optional<StopInterrupt> m_interrupt; ///< on the scratch connection, while it is open
    QStringList m_attributeNames;
    FirstSeenNames m_kindNames;
    FirstSeenNames m_filterNames;
    bool m_timed = false;
    bool m_selfLoop = false;
    /// Node entries read from the node table: a node of an earlier position has a smaller id.
    qint64 m_nodeEntries = 0;
    qint64 m_nodes = 0;
    qint64 m_entries = 0;
    qint64 m_pairs = 0;
    qint64 m_typedEdges = 0;
    qint64 m_edgeRowsLeftOut = 0;
    qint64 m_undatedEdgeRows = 0;
};
