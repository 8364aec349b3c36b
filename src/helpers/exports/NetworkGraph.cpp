// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/NetworkGraph.h"

#include "exports/GraphPseudonyms.h"
#include "exports/Pseudonymiser.h"

#include <algorithm>
#include <functional>

#include "Console.h"
#include "database/JobRunner.h"
#include "database/groups/GraphCellReader.h"

namespace {

// Below this many node entries every entry gets a colour of its own; from it on all are black.
constexpr qint64 kColouredEntries = 100;
// Filter indexes below this become bits of a pair's 64-bit filterMask. Higher indexes go to its
// moreFilters list instead.
constexpr int kMaskedFilters = 64;

// Channels in the range 0 to 1 are scaled to 0–255 and written as two lowercase hex digits each.
// Scaling truncates, so (1, 0.5, 0) gives "#ff7f00", since int(127.5) is 127.
QString channelsText(double r, double g, double b)
{
    const auto channel = [](double c) { return QStringLiteral("%1").arg(int(c * 255), 2, 16, QLatin1Char('0')); };
    return QLatin1Char('#') + channel(r) + channel(g) + channel(b);
}

// Spreads the bits of a pair of node indexes over the whole word, so that the low bits index well.
quint64 mixed(quint64 key)
{
    // Xor-shifts and odd multiplications let every input bit reach the low bits that HashSlots
    // masks with. Without them, pairs differing only in their high word would crowd into the same
    // slots.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    return key ^ (key >> 33);
}

} // namespace

/// Turns node and edge entries into the graph in one pass each: a value's node is found by its
/// identity key, takes the id, label and attributes of its latest entry (so the id ends as the
/// position of its last entry) and keeps the place of its first.
class NetworkGraph::Builder
{
public:
    // Builder keeps a reference and writes NetworkGraph's private tables directly, so the graph
    // must outlive it.
    explicit Builder(NetworkGraph &graph)
        : m_graph(graph)
    {
    }

    // Row counts are lower bounds on entries, so reserving them avoids most regrowth of the node
    // and edge tables.
    void reserve(qint64 nodeRows, qint64 edgeRows)
    {
        m_keys.reserve(size_t(nodeRows));
        m_graph.m_nodes.reserve(size_t(nodeRows));
        m_nodeOfKey.reserve(size_t(nodeRows));
        m_graph.m_pairs.reserve(size_t(edgeRows));
        m_graph.m_typedEdges.reserve(size_t(edgeRows));
        m_graph.m_typedOfEnds.reserve(size_t(edgeRows));
        m_graph.m_edges.reserve(size_t(edgeRows));
        m_graph.m_pairOfEnds.reserve(size_t(edgeRows));
    }

    // A repeated value overwrites id, label and attributes but keeps its node's position. For
    // example, with value x at entries 0 and 3, x's node stays at index 0 with id 3.
    void addNode(const CellValue &value, const CellValue &label, const CellRow &attributes)
    {
        int index = indexOf(value);
        if (index < 0)
            index = newNode();
        Node &node = m_graph.m_nodes[size_t(index)];
        // Every entry, repeated or not, advances m_entries. Ids are therefore distinct, and every
        // entry node's id stays below m_entries.
        node.id = m_entries++;
        node.label = GraphCellReader::text(label);
        node.attributes = attributes;
    }

    // The colour of a node is that of its last entry, whose position is its id.
    void finishNodes()
    {
        // Colours are indexed by id, which is always below m_entries, so at() stays in range. With
        // 10 entries, the node whose last entry was position 3 gets the hue 3/10.
        const QStringList colours = m_entries < kColouredEntries ? hexColours(int(m_entries)) : QStringList();
        for (Node &node : m_graph.m_nodes)
            node.color = colours.isEmpty() ? std::string("black") : colours.at(int(node.id)).toStdString();
        // Nodes that only edges name get ids from m_entries on, so they never share an id with an
        // entry node.
        m_nextId = m_entries;
    }

    void addEdge(const CellValue &source, const CellValue &target, const GraphEdgeContext &context)
    {
        const int filter = m_graph.m_filterNames.indexOf(context.label);
        const int kind = m_graph.m_kindNames.indexOf(context.kind);
        // Must run after finishNodes(), because nodeFor numbers new nodes from m_nextId, which
        // finishNodes() sets.
        int from = nodeFor(source);
        int to = nodeFor(target);
        // Co-occurring items have no direction: the earlier node first, so that a pair is one edge
        // in whichever order the rows list them.
        if (context.cooccurrence && from > to)
            std::swap(from, to);
        // The pair records the untyped link for drawing. The typed edge adds the kind and keeps
        // the pair's index to reach its filters.
        const int pair = m_graph.addEdge(from, to, filter);
        m_graph.addTypedEdge(from, to, kind, pair, context);
        if (context.hasTime) {
            m_graph.m_timed = true;
            // A node's firstTime becomes the earliest time of any timed edge at either end. A
            // self-loop simply checks the same node twice.
            for (const int end : {from, to}) {
                qint64 &first = m_graph.m_nodes[size_t(end)].firstTime;
                if (first == NoTime || context.time < first)
                    first = context.time;
            }
        }
    }

private:
    // Finds the value's node, leaving its key in m_key and its hash in m_hash.
    int indexOf(const CellValue &value)
    {
        // The key goes into a reused member string, so a lookup does not allocate. newNode() reads
        // m_key and m_hash, so it must directly follow a failed indexOf().
        m_key.clear();
        GraphCellReader::appendKey(m_key, value);
        m_hash = std::hash<std::string_view>()(m_key);
        // A matching hash is confirmed by comparing full keys, so colliding hashes never merge two
        // different values.
        return m_nodeOfKey.find(m_hash, [this](int index) { return m_keys[size_t(index)] == m_key; });
    }

    int newNode()
    {
        // The new index is the same position in m_nodes and m_keys, which grow together and stay
        // parallel.
        const int index = int(m_graph.m_nodes.size());
        m_graph.m_nodes.push_back(Node{});
        m_keys.push_back(m_key);
        m_nodeOfKey.insert(m_hash, index);
        return index;
    }

    // An end that no node entry named (the tables disagree) still becomes a node, labelled by its value.
    int nodeFor(const CellValue &value)
    {
        int index = indexOf(value);
        if (index < 0) {
            index = newNode();
            Node &node = m_graph.m_nodes[size_t(index)];
            // Gets its colour here because finishNodes() has already run and will not visit this
            // node.
            node.id = m_nextId++;
            node.label = GraphCellReader::text(value);
            node.color = "black";
        }
        return index;
    }

    NetworkGraph &m_graph;
    HashSlots m_nodeOfKey;
    std::vector<std::string> m_keys;
    std::string m_key;
    quint64 m_hash = 0;
    qint64 m_entries = 0;
    qint64 m_nextId = 0;
};

NetworkGraph::NetworkGraph(Kind kind)
    : m_kind(kind)
{
}

bool NetworkGraph::fillTables(DBHelper &db, const NetworkRequest &request, JobContext &job, GraphTables &tables,
                              QString *error)
{
    // A stopped job fails quietly, with no console line and error left untouched.
    const auto fail = [error, &job](const QString &why) {
        if (job.stopped())
            return false;
        Console::line(why);
        if (error)
            *error = why;
        return false;
    };
    // Set before create(), so that table creation and every append run on the job's connection and
    // can see its stop flag.
    tables.setConnection(job.connection(), job.stopFlag());
    if (!tables.create(db, request.nodeTable, request.edgeTable, request.relationships, request.attributeColumns,
                       request.timeColumn))
        return fail(QStringLiteral("The graph tables could not be created"));
    // One progress step for creating the tables and one per source, matching the step count
    // build() sets.
    job.setDone(job.doneCounter().load() + 1);
    for (const auto &[rows, filterName] : request.sources) {
        if (!tables.appendResults(db, rows, filterName))
            return fail(QStringLiteral("The network of the filter %1 could not be written").arg(filterName));
        job.setDone(job.doneCounter().load() + 1);
    }
    // A stop after the last successful append still returns false.
    return !job.stopped();
}

std::optional<NetworkGraph> NetworkGraph::build(DBHelper &db, const NetworkRequest &request, JobContext &job,
                                                QString *error, qint64 rowLimit)
{
    const auto fail = [error](const QString &why) {
        Console::line(why);
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Steps: the tables, each filter's share, reading them back.
    const qint64 steps = request.sources.size() + 2;
    job.setTotal(steps);
    job.setDone(0);
    GraphTables tables;
    if (!fillTables(db, request, job, tables, error))
        return std::nullopt;
    // Rows are only counted when a limit is given. A negative rowLimit means no limit.
    const qint64 rows = rowLimit >= 0 ? tables.nodeRows(db) + tables.edgeRows(db) : 0;
    if (rowLimit >= 0 && rows > rowLimit)
        return fail(QStringLiteral("The network is too large to preview: %1 rows of nodes and edges, at most %2. "
                                   "Save it to a file instead.")
                        .arg(rows)
                        .arg(rowLimit));
    NetworkGraph graph = fromTables(db, tables, kindFor(request.duplicates, request.relationships), request.options);
    // Names are rewritten before the graph is handed back. A failure discards the whole graph
    // rather than return it half rewritten.
    if (request.pseudonyms && !GraphPseudonyms::apply(db, tables, *request.pseudonyms, graph))
        return fail(QStringLiteral("The names could not be pseudonymised"));
    job.setDone(steps);
    // A stop during reading discards the graph even though it was built in full.
    if (job.stopped())
        return std::nullopt;
    return graph;
}

NetworkGraph NetworkGraph::fromTables(DBHelper &db, const GraphTables &tables, Kind kind, Options options)
{
    NetworkGraph graph(kind);
    graph.m_options = options;
    // True whenever there is a time column, even if no edge row had a readable time. addEdge also
    // sets it for each timed edge.
    graph.m_timed = !tables.timeColumn().isEmpty();
    graph.m_attributeNames = tables.attributeColumns();
    Builder builder(graph);
    // Every row gives at least one entry: room for them spares regrowing the large tables.
    builder.reserve(tables.nodeRows(db), tables.edgeRows(db));
    // Nodes, then finishNodes(), then edges: this order gives edge-only nodes ids after all
    // entries and their colours after the colouring.
    tables.forEachNode(db, [&builder](const CellValue &node, const CellValue &label, const CellRow &attributes) {
        builder.addNode(node, label, attributes);
    });
    builder.finishNodes();
    tables.forEachEdge(db, [&builder](const CellValue &source, const CellValue &target,
                                      const GraphEdgeContext &context) { builder.addEdge(source, target, context); });
    // Runs after the edges, so ids of nodes created by edges are indexed as well.
    graph.indexIds();
    graph.m_edgeRowsLeftOut = tables.edgesLeftOut();
    graph.m_undatedEdgeRows = tables.undatedEdgeRows();
    if (graph.m_edgeRowsLeftOut > 0)
        Console::line(QStringLiteral("%1 edge rows without a value at the source or target were left out")
                          .arg(graph.m_edgeRowsLeftOut));
    if (graph.m_undatedEdgeRows > 0)
        Console::line(QStringLiteral("%1 edge rows have no readable time in %2")
                          .arg(graph.m_undatedEdgeRows)
                          .arg(tables.timeColumn()));
    return graph;
}

NetworkGraph NetworkGraph::fromLists(const std::vector<GraphNodeEntry> &nodes, const std::vector<GraphEdgeEntry> &edges,
                                     Kind kind, const QStringList &attributeNames, Options options)
{
    NetworkGraph graph(kind);
    graph.m_options = options;
    graph.m_attributeNames = attributeNames;
    Builder builder(graph);
    for (const GraphNodeEntry &node : nodes)
        builder.addNode(node.node, node.label, node.attributes);
    builder.finishNodes();
    for (const GraphEdgeEntry &edge : edges) {
        // An empty kind falls back to the label, so each filter then counts as its own kind.
        const GraphEdgeContext context{edge.label, edge.kind.empty() ? std::string_view(edge.label) : edge.kind,
                                       edge.cooccurrence, edge.hasTime, edge.time};
        builder.addEdge(edge.source, edge.target, context);
    }
    graph.indexIds();
    return graph;
}

NetworkGraph::Kind NetworkGraph::kindFor(bool duplicates, const QList<GraphRelationship> &relationships)
{
    // Duplicates always give parallel undirected edges, whatever the relationships are.
    if (duplicates)
        return Kind::UndirectedMulti;
    // An empty relationship list gives Directed, since all_of alone would be true for it.
    const bool allCooccurrence =
        !relationships.isEmpty()
        && std::all_of(relationships.begin(), relationships.end(),
                       [](const GraphRelationship &relationship) { return relationship.cooccurrence(); });
    return allCooccurrence ? Kind::Undirected : Kind::Directed;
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
        // Equal to f: the rising channel of the sector.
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

void NetworkGraph::indexIds()
{
    // Cleared first, so the index can be rebuilt after nodes change.
    m_indexOfId.clear();
    m_indexOfId.reserve(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_indexOfId.emplace(m_nodes[i].id, int(i));
}

int NetworkGraph::indexOf(qint64 id) const
{
    const auto found = m_indexOfId.find(id);
    return found == m_indexOfId.end() ? -1 : found->second;
}

void NetworkGraph::addTypedEdge(int from, int to, int kind, int pair, const GraphEdgeContext &context)
{
    // For undirected kinds the ends are ordered, so (a, b) and (b, a) hash alike.
    const int low = directed() ? from : std::min(from, to);
    const int high = directed() ? to : std::max(from, to);
    // The kind is mixed separately and xored in, plus 1 because mixed(0) is 0. Kind 0 then also
    // moves the hash away from that of the bare pair.
    const quint64 hash = mixed((quint64(quint32(low)) << 32) | quint32(high)) ^ mixed(quint64(kind) + 1);
    int index = m_typedOfEnds.find(hash, [&](int candidate) {
        const TypedEdge &edge = m_typedEdges[size_t(candidate)];
        // For directed graphs the same unordered ends match only with the same source. For
        // undirected graphs either order matches.
        return edge.kind == kind && std::min(edge.from, edge.to) == std::min(low, high)
               && std::max(edge.from, edge.to) == std::max(low, high) && (!directed() || edge.from == from);
    });
    if (index < 0) {
        index = int(m_typedEdges.size());
        // Weight starts at 0 and is raised just below, so a new typed edge ends with weight 1.
        m_typedEdges.push_back(TypedEdge{from, to, kind, pair, 0, NoTime, NoTime, {}});
        m_typedOfEnds.insert(hash, index);
    }
    TypedEdge &edge = m_typedEdges[size_t(index)];
    ++edge.weight;
    if (!context.hasTime)
        return;
    if (edge.firstTime == NoTime || context.time < edge.firstTime)
        edge.firstTime = context.time;
    if (edge.lastTime == NoTime || context.time > edge.lastTime)
        edge.lastTime = context.time;
    // Each entry's time is kept only when the option asks for it, since the list grows by one per
    // entry.
    if (m_options.entryTimes)
        edge.times.push_back(context.time);
}

int NetworkGraph::addEdge(int from, int to, int filter)
{
    // The undirected kind knows a pair by its ends in either order.
    const int low = directed() ? from : std::min(from, to);
    const int high = directed() ? to : std::max(from, to);
    const quint64 hash = mixed((quint64(quint32(low)) << 32) | quint32(high));
    int index = m_pairOfEnds.find(hash, [&](int candidate) {
        const Pair &pair = m_pairs[size_t(candidate)];
        return directed() ? pair.from == from && pair.to == to
                          : std::min(pair.from, pair.to) == low && std::max(pair.from, pair.to) == high;
    });
    if (index < 0) {
        index = int(m_pairs.size());
        m_pairs.push_back(Pair{from, to, 0, 0, {}});
        m_pairOfEnds.insert(hash, index);
    }
    Pair &pair = m_pairs[size_t(index)];
    // For example, filter 3 sets bit 0x8. Indexes from 64 up are kept once each in moreFilters,
    // checked by a linear search.
    if (filter < kMaskedFilters)
        pair.filterMask |= quint64(1) << filter;
    else if (std::find(pair.moreFilters.begin(), pair.moreFilters.end(), filter) == pair.moreFilters.end())
        pair.moreFilters.push_back(filter);
    // Directed and simple undirected: a repeated pair stays one edge. Multi: each entry is one more
    // parallel edge.
    if (pair.weight == 0 || multi()) {
        // The key is the pair's count of entries before this one, so parallel edges of a
        // multigraph get keys 0, 1, 2 and so on.
        m_edges.push_back(Edge{index, int(pair.weight)});
        // Self-loops are counted per drawn edge, so in a multigraph each repeat counts again.
        if (from == to)
            ++m_selfLoops;
    }
    ++pair.weight;
    return index;
}

std::vector<std::string> NetworkGraph::filtersOf(const Pair &pair) const
{
    std::vector<std::string> names;
    filtersOf(pair, names);
    return names;
}

void NetworkGraph::filtersOf(const Pair &pair, std::vector<std::string> &names) const
{
    names.clear();
    // Also bounded by the number of filter names, so a bit without a name is not read.
    for (int i = 0; i < kMaskedFilters && i < int(m_filterNames.names().size()); ++i) {
        if (pair.filterMask & (quint64(1) << i))
            names.push_back(m_filterNames.names()[size_t(i)]);
    }
    for (const int more : pair.moreFilters)
        names.push_back(m_filterNames.names()[size_t(more)]);
}

bool NetworkGraph::forEachNode(const NodeVisitor &visit) const
{
    for (const Node &node : m_nodes) {
        if (!visit(node))
            return false;
    }
    return true;
}

bool NetworkGraph::forEachDrawnEdge(const DrawnEdgeVisitor &visit) const
{
    // One DrawnEdge is reused for all edges, so a visitor must copy whatever it keeps.
    DrawnEdge drawn;
    for (const Edge &edge : m_edges) {
        const Pair &pair = m_pairs[size_t(edge.pair)];
        // Ends are given as node ids, not positions in m_nodes, matching the ids used when nodes
        // are listed.
        drawn.from = m_nodes[size_t(pair.from)].id;
        drawn.to = m_nodes[size_t(pair.to)].id;
        drawn.key = edge.key;
        if (!visit(drawn))
            return false;
    }
    return true;
}

bool NetworkGraph::forEachTypedEdge(const TypedEdgeVisitor &visit) const
{
    // One vector of filter names for every edge: the visitor reads it before the next edge refills it.
    std::vector<std::string> filters;
    GraphListing::TypedEdge listed;
    listed.filters = &filters;
    for (const TypedEdge &edge : m_typedEdges) {
        listed.from = m_nodes[size_t(edge.from)].id;
        listed.to = m_nodes[size_t(edge.to)].id;
        listed.kind = edge.kind;
        listed.weight = edge.weight;
        listed.firstTime = edge.firstTime;
        listed.lastTime = edge.lastTime;
        // Points into the stored edge, so it stays valid only while the graph is unchanged.
        listed.times = &edge.times;
        filtersOf(m_pairs[size_t(edge.pair)], filters);
        // A visitor returning false stops the listing, and the call then reports false.
        if (!visit(listed))
            return false;
    }
    return true;
}
