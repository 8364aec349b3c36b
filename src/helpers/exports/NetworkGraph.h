// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CellValue.h"
#include "database/groups/GraphTables.h"
#include "exports/HashSlots.h"

/// A network of column values: either a directed graph in which a repeated pair of ends stays one
/// edge, or an undirected graph that keeps every parallel edge, numbered by a key from 0 per pair.
///
/// Nodes are known by integer ids; each has a label, a colour and a size. Beside what the drawing
/// and the DOT file need, the graph keeps for the richer file formats each node's attribute values
/// and, per distinct pair of ends (ordered when directed), the number of edge entries that gave it
/// and the filter names they came from.
class NetworkGraph
{
public:
    enum class Kind { Directed, UndirectedMulti };

    struct Node {
        qint64 id = 0;
        std::string label;
        std::string color;
        int size = 50;
        CellRow attributes;
    };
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

    explicit NetworkGraph(Kind kind = Kind::Directed);

    /// Builds the graph from the graph tables: the node list gives the nodes (a value's id is the
    /// position of its last entry, its place that of its first; colours by hexColours below 100
    /// entries, else black), the edge list the edges in grey.
    static NetworkGraph fromTables(DBHelper &db, const GraphTables &tables, Kind kind);
    /// Builds the graph from node and edge lists, as fromTables does.
    static NetworkGraph fromLists(const std::vector<GraphNodeEntry> &nodes, const std::vector<GraphEdgeEntry> &edges,
                                  Kind kind, const QStringList &attributeNames = {});

    /// `n` colours of hues i / n at full saturation and value, as "#rrggbb" with each channel
    /// truncated (n = 5 gives #cbff00 second).
    static QStringList hexColours(int n = 5);

    Kind kind() const { return m_kind; }
    bool directed() const { return m_kind == Kind::Directed; }
    const std::vector<Node> &nodes() const { return m_nodes; }
    const std::vector<Pair> &pairs() const { return m_pairs; }
    const std::vector<Edge> &edges() const { return m_edges; }
    /// The names of the node attributes, in the order of each node's values.
    QStringList attributeNames() const { return m_attributeNames; }
    /// The filter names of the edges, in first-seen order.
    const std::vector<std::string> &filterNames() const { return m_filterNames; }
    /// The filter names of a pair, in first-seen order.
    std::vector<std::string> filtersOf(const Pair &pair) const;
    /// True when an edge joins a node to itself.
    bool hasSelfLoop() const { return m_selfLoops > 0; }
    /// The index in nodes() of the node `id`, or -1.
    int indexOf(qint64 id) const;

private:
    class Builder;
    void addEdge(int from, int to, int filter);
    int filterIndex(std::string_view filter);
    void indexIds();

    Kind m_kind;
    std::vector<Node> m_nodes;
    std::vector<Pair> m_pairs;
    std::vector<Edge> m_edges;
    QStringList m_attributeNames;
    std::unordered_map<qint64, int> m_indexOfId;
    HashSlots m_pairOfEnds;
    std::vector<std::string> m_filterNames;
    qint64 m_selfLoops = 0;
};
