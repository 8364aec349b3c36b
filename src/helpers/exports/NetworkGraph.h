// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CellValue.h"
#include "database/groups/GraphTables.h"
#include "exports/FirstSeenNames.h"
#include "exports/GraphListing.h"
#include "exports/HashSlots.h"

class JobContext;

/// How a network is built beside its kind.
struct NetworkGraphOptions {
    /// Keep each entry's time on its typed edge (for GEXF spells).
    bool entryTimes = false;
};

/// What a network is built from, as the export dialog gathers it on the window's thread.
class Pseudonymiser;

struct NetworkRequest {
    QString nodeTable;
    QString edgeTable;
    QList<GraphRelationship> relationships;
    QStringList attributeColumns;
    QString timeColumn;
    /// Each filter's kept rows (a SELECT) and its name, in chain order.
    QList<std::pair<QString, QString>> sources;
    /// Parallel edges kept (the dialog's multigraph choice).
    bool duplicates = false;
    NetworkGraphOptions options;
    /// When set (and active), the built graph's account names become pseudonyms.
    std::shared_ptr<const Pseudonymiser> pseudonyms;
};

/// A network of column values: a directed graph in which a repeated pair of ends stays one edge, an
/// undirected graph that keeps every parallel edge, numbered by a key from 0 per pair, or (for
/// networks of co-occurrence alone) an undirected graph in which a repeated pair stays one edge.
///
/// Nodes are known by integer ids; each has a label, a colour and a size. Beside what the drawing
/// and the DOT file need, the graph keeps for the richer file formats each node's attribute values
/// and first time, per distinct pair of ends (ordered when directed) the number of edge entries that
/// gave it and the filter names they came from, and the typed edges: one per pair and kind, weighted
/// by its entries, with the first and last time of them (and every entry's time when asked). The file
/// writers read it as a GraphListing, which lists these vectors in order.
class NetworkGraph : public GraphListing
{
public:
    enum class Kind { Directed, UndirectedMulti, Undirected };
    using Node = GraphListing::Node;
    using GraphListing::NoTime;

    /// A distinct pair of ends (node indexes), ordered in the directed kind.
    struct Pair {
        int from = 0;
        int to = 0;
        qint64 weight = 0;
        /// Bit i: the filter filterNames()[i] gave an edge of the pair (the first 64 names).
        quint64 filterMask = 0;
        /// Indexes of further names, beyond the first 64.
        std::vector<int> moreFilters;
    };
    /// One edge as the DOT file writes it: its pair and, in the undirected kind, its key.
    struct Edge {
        int pair = 0;
        int key = 0;
    };
    /// The edges of one kind between one pair of ends (ordered when directed) as one weighted edge.
    struct TypedEdge {
        int from = 0;
        int to = 0;
        int kind = 0;
        /// Its pair of ends in pairs(), which holds the filters it came from.
        int pair = 0;
        qint64 weight = 0;
        qint64 firstTime = NoTime;
        qint64 lastTime = NoTime;
        /// Every dated entry's time in reading order, kept only when spells are asked for.
        std::vector<qint64> times;
    };
    using Options = NetworkGraphOptions;

    explicit NetworkGraph(Kind kind = Kind::Directed);

    /// Builds the graph from the graph tables: the node list gives the nodes (a value's id is the
    /// position of its last entry, its place that of its first; colours by hexColours below 100
    /// entries, else black), the edge list the edges in grey.
    static NetworkGraph fromTables(DBHelper &db, const GraphTables &tables, Kind kind, Options options = {});
    /// Fills the graph tables of `request` through the job's connection (one gated write per filter)
    /// and builds the graph from them, telling the job its steps; none when a write failed (a
    /// message in `error`) or the job's stop flag was raised.
    /// With `rowLimit` (>= 0), graph tables of more rows than that give none, with a message saying so
    /// (the preview holds the whole network in memory).
    static std::optional<NetworkGraph> build(DBHelper &db, const NetworkRequest &request, JobContext &job,
                                             QString *error = nullptr, qint64 rowLimit = -1);
    /// The rows of graph tables (nodes and edges together) a preview holds at most: about 450 MB in memory.
    static constexpr qint64 PreviewRows = 2000000;
    /// Creates the graph tables of `request` and fills them with each filter's share through the
    /// job's connection (one gated write per filter), telling the job a step for the tables and one
    /// per filter; false when a write failed (a message in `error`) or the job's stop flag was raised.
    static bool fillTables(DBHelper &db, const NetworkRequest &request, JobContext &job, GraphTables &tables,
                           QString *error = nullptr);
    /// Builds the graph from node and edge lists, as fromTables does.
    static NetworkGraph fromLists(const std::vector<GraphNodeEntry> &nodes, const std::vector<GraphEdgeEntry> &edges,
                                  Kind kind, const QStringList &attributeNames = {}, Options options = {});
    /// The kind for the dialog's choice: duplicates allowed give the undirected kind with parallel
    /// edges; else a network whose every relationship is co-occurrence is undirected, any other directed.
    static Kind kindFor(bool duplicates, const QList<GraphRelationship> &relationships);

    /// `n` colours of hues i / n at full saturation and value, as "#rrggbb" with each channel
    /// truncated (n = 5 gives #cbff00 second).
    static QStringList hexColours(int n = 5);

    Kind kind() const { return m_kind; }
    bool directed() const override { return m_kind == Kind::Directed; }
    bool multi() const override { return m_kind == Kind::UndirectedMulti; }
    const std::vector<TypedEdge> &typedEdges() const { return m_typedEdges; }
    const std::vector<std::string> &kindNames() const override { return m_kindNames.names(); }
    bool timed() const override { return m_timed; }
    qint64 edgeRowsLeftOut() const override { return m_edgeRowsLeftOut; }
    qint64 undatedEdgeRows() const override { return m_undatedEdgeRows; }
    const std::vector<Node> &nodes() const { return m_nodes; }
    const std::vector<Pair> &pairs() const { return m_pairs; }
    const std::vector<Edge> &edges() const { return m_edges; }
    QStringList attributeNames() const override { return m_attributeNames; }
    /// The filter names of the edges, in first-seen order.
    const std::vector<std::string> &filterNames() const { return m_filterNames.names(); }
    /// The filter names of a pair, in first-seen order.
    std::vector<std::string> filtersOf(const Pair &pair) const;
    /// The same into `names`, cleared first, so that a caller going over many pairs reuses one vector.
    void filtersOf(const Pair &pair, std::vector<std::string> &names) const;
    bool hasSelfLoop() const override { return m_selfLoops > 0; }

    qint64 nodeCount() const override { return qint64(m_nodes.size()); }
    qint64 drawnEdgeCount() const override { return qint64(m_edges.size()); }
    qint64 typedEdgeCount() const override { return qint64(m_typedEdges.size()); }
    bool forEachNode(const NodeVisitor &visit) const override;
    bool forEachDrawnEdge(const DrawnEdgeVisitor &visit) const override;
    bool forEachTypedEdge(const TypedEdgeVisitor &visit) const override;
    /// The index in nodes() of the node `id`, or -1.
    int indexOf(qint64 id) const;
    /// Calls `rewrite` on every node, to change its label or attributes (ids stay as they are).
    template <class Rewrite>
    void rewriteNodes(const Rewrite &rewrite)
    {
        for (Node &node : m_nodes)
            rewrite(node);
    }

private:
    class Builder;
    int addEdge(int from, int to, int filter);
    void addTypedEdge(int from, int to, int kind, int pair, const GraphEdgeContext &context);
    void indexIds();

    Kind m_kind;
    std::vector<Node> m_nodes;
    std::vector<Pair> m_pairs;
    std::vector<Edge> m_edges;
    QStringList m_attributeNames;
    std::unordered_map<qint64, int> m_indexOfId;
    HashSlots m_pairOfEnds;
    FirstSeenNames m_filterNames;
    std::vector<TypedEdge> m_typedEdges;
    HashSlots m_typedOfEnds;
    FirstSeenNames m_kindNames;
    Options m_options;
    bool m_timed = false;
    qint64 m_edgeRowsLeftOut = 0;
    qint64 m_undatedEdgeRows = 0;
    qint64 m_selfLoops = 0;
};
