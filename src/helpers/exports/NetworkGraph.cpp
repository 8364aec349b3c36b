// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/NetworkGraph.h"

#include <algorithm>
#include <cmath>

#include "Console.h"
#include "exports/GraphCellReader.h"

namespace {

// Below this many node entries every entry gets a colour of its own; from it on all are black.
constexpr size_t kColouredEntries = 100;
constexpr int kMaskedFilters = 64;

QString channelsText(double r, double g, double b)
{
    const auto channel = [](double c) { return QStringLiteral("%1").arg(int(c * 255), 2, 16, QLatin1Char('0')); };
    return QLatin1Char('#') + channel(r) + channel(g) + channel(b);
}

} // namespace

/// Turns node and edge entries into the graph: value identities to ids, colours, edges.
class NetworkGraph::Builder
{
public:
    explicit Builder(NetworkGraph &graph)
        : m_graph(graph)
    {
    }

    void addNodes(const std::vector<GraphNodeEntry> &entries)
    {
        // A value's id is the position of its last entry.
        for (size_t i = 0; i < entries.size(); ++i)
            m_idOfKey[keyOf(entries[i].node)] = qint64(i);
        const QStringList colours = entries.size() < kColouredEntries ? hexColours(int(entries.size())) : QStringList();
        for (size_t i = 0; i < entries.size(); ++i) {
            const qint64 id = m_idOfKey.at(keyOf(entries[i].node));
            const std::string colour = colours.isEmpty() ? std::string("black") : colours.at(int(i)).toStdString();
            m_graph.addNodeValues(id, GraphCellReader::text(entries[i].label), colour);
            m_graph.m_nodes[size_t(m_graph.indexOf(id))].attributes = entries[i].attributes;
        }
        m_nextId = qint64(entries.size());
    }

    void addEdge(const CellValue &source, const CellValue &target, std::string_view filter)
    {
        const qint64 from = idOf(source);
        const qint64 to = idOf(target);
        m_graph.addEdge(from, to, filter);
    }

private:
    const std::string &keyOf(const CellValue &value)
    {
        m_key.clear();
        GraphCellReader::appendKey(m_key, value);
        return m_key;
    }

    // An end that no node entry named (the tables disagree) still becomes a node, labelled by its value.
    qint64 idOf(const CellValue &value)
    {
        const auto found = m_idOfKey.find(keyOf(value));
        if (found != m_idOfKey.end())
            return found->second;
        const qint64 id = m_nextId++;
        m_idOfKey.emplace(m_key, id);
        m_graph.addNodeValues(id, GraphCellReader::text(value), "black");
        return id;
    }

    NetworkGraph &m_graph;
    std::unordered_map<std::string, qint64> m_idOfKey;
    std::string m_key;
    qint64 m_nextId = 0;
};

NetworkGraph::NetworkGraph(Kind kind)
    : m_kind(kind)
{
}

NetworkGraph NetworkGraph::fromTables(DBHelper &db, const GraphTables &tables, Kind kind)
{
    NetworkGraph graph(kind);
    graph.m_attributeNames = tables.attributeColumns();
    Builder builder(graph);
    builder.addNodes(tables.nodes(db));
    tables.forEachEdge(db, [&builder](const CellValue &source, const CellValue &target, std::string_view label) {
        builder.addEdge(source, target, label);
    });
    if (tables.nullEdgesLeftOut() > 0)
        Console::line(QStringLiteral("%1 edge rows with an empty (NULL) source or target were left out")
                          .arg(tables.nullEdgesLeftOut()));
    return graph;
}

NetworkGraph NetworkGraph::fromLists(const std::vector<GraphNodeEntry> &nodes, const std::vector<GraphEdgeEntry> &edges,
                                     Kind kind, const QStringList &attributeNames)
{
    NetworkGraph graph(kind);
    graph.m_attributeNames = attributeNames;
    Builder builder(graph);
    builder.addNodes(nodes);
    for (const GraphEdgeEntry &edge : edges)
        builder.addEdge(edge.source, edge.target, edge.label);
    return graph;
}

QStringList NetworkGraph::hexColours(int n)
{
    QStringList colours;
    for (int i = 0; i < n; ++i) {
        // The six-sector HSV conversion at full saturation and value.
        const double h = double(i) / double(n);
        const int sector = int(h * 6.0);
        const double f = h * 6.0 - sector;
        const double q = 1.0 - f;
        const double t = 1.0 - (1.0 - f);
        switch (sector % 6) {
        case 0: colours << channelsText(1, t, 0); break;
        case 1: colours << channelsText(q, 1, 0); break;
        case 2: colours << channelsText(0, 1, t); break;
        case 3: colours << channelsText(0, q, 1); break;
        case 4: colours << channelsText(t, 0, 1); break;
        default: colours << channelsText(1, 0, q); break;
        }
    }
    return colours;
}

int NetworkGraph::indexOf(qint64 id) const
{
    const auto found = m_indexOfId.find(id);
    return found == m_indexOfId.end() ? -1 : found->second;
}

void NetworkGraph::addNodeValues(qint64 id, const std::string &label, const std::string &colour)
{
    int index = indexOf(id);
    if (index < 0) {
        index = int(m_nodes.size());
        m_indexOfId.emplace(id, index);
        m_nodes.push_back(Node{id, {}, {}, 50, {}});
    }
    Node &node = m_nodes[size_t(index)];
    node.label = label;
    node.color = colour;
    node.size = 50;
}

int NetworkGraph::filterIndex(std::string_view filter)
{
    const auto found = std::find(m_filterNames.begin(), m_filterNames.end(), filter);
    if (found != m_filterNames.end())
        return int(found - m_filterNames.begin());
    m_filterNames.emplace_back(filter);
    return int(m_filterNames.size()) - 1;
}

int NetworkGraph::pairIndex(int from, int to)
{
    // The undirected kind knows a pair by its ends in either order.
    const quint64 low = quint64(directed() ? from : std::min(from, to));
    const quint64 high = quint64(directed() ? to : std::max(from, to));
    const auto [found, added] = m_pairOfEnds.try_emplace((low << 32) | high, int(m_pairs.size()));
    if (added)
        m_pairs.push_back(Pair{from, to, 0, 0, {}});
    return found->second;
}

void NetworkGraph::addEdge(qint64 fromId, qint64 toId, std::string_view filter)
{
    const int from = indexOf(fromId);
    const int to = indexOf(toId);
    if (from < 0 || to < 0)
        return;
    const int index = pairIndex(from, to);
    Pair &pair = m_pairs[size_t(index)];
    const int filterAt = filterIndex(filter);
    if (filterAt < kMaskedFilters)
        pair.filterMask |= quint64(1) << filterAt;
    else if (std::find(pair.moreFilters.begin(), pair.moreFilters.end(), filterAt) == pair.moreFilters.end())
        pair.moreFilters.push_back(filterAt);
    // Directed: a repeated pair stays one edge. Undirected: each entry is one more parallel edge.
    if (pair.weight == 0 || !directed()) {
        m_edges.push_back(Edge{index, int(pair.weight)});
        if (from == to)
            ++m_selfLoops;
    }
    ++pair.weight;
}

std::vector<std::string> NetworkGraph::filtersOf(const Pair &pair) const
{
    std::vector<std::string> names;
    for (int i = 0; i < kMaskedFilters && i < int(m_filterNames.size()); ++i) {
        if (pair.filterMask & (quint64(1) << i))
            names.push_back(m_filterNames[size_t(i)]);
    }
    for (const int more : pair.moreFilters)
        names.push_back(m_filterNames[size_t(more)]);
    return names;
}
