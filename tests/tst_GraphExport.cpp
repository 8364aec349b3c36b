// SPDX-License-Identifier: GPL-3.0-or-later
// The network export's core: a filter's rows through the graph tables into the graph (arrays,
// repeats, cross products, self-loops, Filter Label, NULL ends, the include kind), colours, the DOT
// text and its reading by graphviz, GEXF and GraphML read back, the attributes' declared types, a
// listing or a device failing mid-file, and the layout.
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "database/DBHelper.h"
#include "exports/DotGraphWriter.h"
#include "exports/GexfGraphWriter.h"
#include "exports/GraphFileWriter.h"
#include "exports/GraphMLGraphWriter.h"
#include "exports/GraphPresets.h"
#include "exports/NetworkGraph.h"
#include "exports/NetworkLayout.h"
#include "exports/NetworkPreview.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"
#include "WorkingDatabaseFixture.h"

namespace {

// The node and edge table names passed to every graphTables().create call; init builds a new
// fixture database for each test function, so reusing the names never mixes rows from two tests.
const QString kNodes = QStringLiteral("graphView_Nodes");
const QString kEdges = QStringLiteral("graphView_Edges");

// Each node as "label colour", in the graph's node order.
QStringList describeNodes(const NetworkGraph &graph)
{
    QStringList out;
    // Nodes come out in the graph's own order, so each expected list fixes both the order and the
    // colours. For example, the grouped cells m1, u1 and u2 give "m1 #ff0000", "u1 #00ff00" and
    // "u2 #0000ff".
    for (const NetworkGraph::Node &node : graph.nodes())
        out << QString::fromStdString(node.label + ' ' + node.color);
    return out;
}

// Each edge as "from->to" (directed) or "from--to#key", by the ends' labels.
QStringList describeEdges(const NetworkGraph &graph)
{
    QStringList out;
    for (const NetworkGraph::Edge &edge : graph.edges()) {
        // An edge refers to its ends through an index into pairs(). Parallel edges of a multigraph
        // share one pair and differ only by key, which is why the undirected form appends #key:
        // two u1-m1 rows give u1--m1#0 and u1--m1#1.
        const NetworkGraph::Pair &pair = graph.pairs()[size_t(edge.pair)];
        const QString from = QString::fromStdString(graph.nodes()[size_t(pair.from)].label);
        const QString to = QString::fromStdString(graph.nodes()[size_t(pair.to)].label);
        // The directed form leaves the key out, because a simple directed graph keeps one edge per
        // pair.
        out << (graph.directed() ? from + QStringLiteral("->") + to
                                 : from + QStringLiteral("--") + to + QLatin1Char('#') + QString::number(edge.key));
    }
    return out;
}

QByteArray dotText(const NetworkGraph &graph)
{
    // The writer takes any QIODevice, so an in-memory buffer opened for writing yields the whole
    // DOT text without touching a file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // qFatal ends the whole run rather than failing one test, because QVERIFY cannot be used in a
    // helper that returns a value.
    if (!DotGraphWriter::write(graph, buffer))
        qFatal("DOT text not written");
    return buffer.data();
}

std::vector<GraphNodeEntry> numberedEntries(int n)
{
    // Node and label are both the integer i and there are no attributes, so n entries make n
    // distinct nodes labelled 0 to n-1.
    std::vector<GraphNodeEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({CellValue::fromInteger(i), CellValue::fromInteger(i), {}});
    return entries;
}


// A graph listed through another: counts what it hands over and, when asked, stops reading after
// the first node or edge as a listing that could not be read whole.
class BrokenListing : public GraphListing
{
public:
    // Nodes stops forEachNode after its first node, and Edges stops either edge listing after its
    // first edge. None lets every listing run to its end, still counting.
    enum class Break { None, Nodes, Edges };

    // Holds the graph by reference, so the graph must outlive the listing. Every property is
    // forwarded unchanged; only the three forEach listings are wrapped by counted.
    BrokenListing(const NetworkGraph &graph, Break where)
        : m_graph(graph)
        , m_break(where)
    {
    }

    bool directed() const override { return m_graph.directed(); }
    bool multi() const override { return m_graph.multi(); }
    bool timed() const override { return m_graph.timed(); }
    bool hasSelfLoop() const override { return m_graph.hasSelfLoop(); }
    QStringList attributeNames() const override { return m_graph.attributeNames(); }
    const std::vector<std::string> &kindNames() const override { return m_graph.kindNames(); }
    qint64 nodeCount() const override { return m_graph.nodeCount(); }
    qint64 drawnEdgeCount() const override { return m_graph.drawnEdgeCount(); }
    qint64 typedEdgeCount() const override { return m_graph.typedEdgeCount(); }
    qint64 edgeRowsLeftOut() const override { return m_graph.edgeRowsLeftOut(); }
    qint64 undatedEdgeRows() const override { return m_graph.undatedEdgeRows(); }
    bool forEachNode(const NodeVisitor &visit) const override
    {
        return m_graph.forEachNode(counted(visit, Break::Nodes));
    }
    bool forEachDrawnEdge(const DrawnEdgeVisitor &visit) const override
    {
        return m_graph.forEachDrawnEdge(counted(visit, Break::Edges));
    }
    bool forEachTypedEdge(const TypedEdgeVisitor &visit) const override
    {
        return m_graph.forEachTypedEdge(counted(visit, Break::Edges));
    }
    // The number of items handed to any visitor so far, summed over all three listings;
    // refusedWriteEndsTheListing compares it with the node count.
    qint64 visited() const { return m_visited; }

private:
    // The visitor, counted; a broken listing ends after its first item and so returns false.
    template <class Item>
    std::function<bool(const Item &)> counted(const std::function<bool(const Item &)> &visit, Break here) const
    {
        // Captures this, so the returned visitor may only be called while the listing lives. Each
        // item is counted before the real visitor sees it, so an item the visitor refuses still
        // counts. The listing goes on only while the real visitor agrees and this is not the break
        // point, so Break::Nodes over five nodes counts exactly one.
        return [this, visit, here](const Item &item) {
            ++m_visited;
            return visit(item) && m_break != here;
        };
    }

    const NetworkGraph &m_graph;
    Break m_break;
    // mutable because the counting happens inside the const forEach overrides.
    mutable qint64 m_visited = 0;
};

// A device that refuses every byte, as a full disk does.
class RefusingDevice : public QIODevice
{
protected:
    // Both return -1, the error result, so every write through this device fails while the device
    // still reports itself open.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

using DeviceWriter = bool (*)(const GraphListing &, QIODevice &);

// Holds the node count, the labels in document order, the sum of the edge weights, the declared
// default direction, and the values of the attribute with id 0 (GEXF) or key a0 (GraphML).
struct XmlGraph {
    int nodes = 0;
    QStringList labels;
    double weightSum = 0;
    QString direction;
    QStringList attributeValues;
};

// What a GEXF or GraphML file says, read with a plain XML reader.
XmlGraph readXmlGraph(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no file %s", qPrintable(path));
    XmlGraph graph;
    QXmlStreamReader xml(&file);
    QString dataKey;
    // A single pass over start elements serves both formats. GEXF gives the direction in
    // defaultedgetype and labels and weights as attributes. GraphML gives the direction in
    // edgedefault and puts labels, weights and attributes in data elements keyed label, weight and
    // a0.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringRef name = xml.name();
        // When the graph element carries neither attribute, the direction is left as an empty
        // string.
        if (name == QLatin1String("graph"))
            graph.direction = attributes.hasAttribute(QStringLiteral("defaultedgetype"))
                                  ? attributes.value(QStringLiteral("defaultedgetype")).toString()
                                  : attributes.value(QStringLiteral("edgedefault")).toString();
        if (name == QLatin1String("node")) {
            ++graph.nodes;
            if (attributes.hasAttribute(QStringLiteral("label")))
                graph.labels << attributes.value(QStringLiteral("label")).toString();
        }
        // An edge without a weight attribute adds nothing, so weightSum counts only the weights
        // that were written.
        if (name == QLatin1String("edge") && attributes.hasAttribute(QStringLiteral("weight")))
            graph.weightSum += attributes.value(QStringLiteral("weight")).toDouble();
        // Only the attribute declared with id 0 is collected; xmlReadBack declares a single
        // attribute, place.
        if (name == QLatin1String("attvalue") && attributes.value(QStringLiteral("for")) == QLatin1String("0"))
            graph.attributeValues << attributes.value(QStringLiteral("value")).toString();
        if (name == QLatin1String("data")) {
            dataKey = attributes.value(QStringLiteral("key")).toString();
            // readElementText consumes the element up to its end tag, so the loop resumes after
            // the data element. The key is read from the copied attributes before this call.
            const QString text = xml.readElementText();
            if (dataKey == QLatin1String("label"))
                graph.labels << text;
            else if (dataKey == QLatin1String("weight"))
                graph.weightSum += text.toDouble();
            else if (dataKey == QLatin1String("a0"))
                graph.attributeValues << text;
        }
    }
    // Malformed XML stops the loop through atEnd, so the error is checked once, after the loop.
    if (xml.hasError())
        qFatal("%s does not read back: %s", qPrintable(path), qPrintable(xml.errorString()));
    return graph;
}

// Each typed edge as "from->to kind weight" (directed) or "a--b kind weight" with the ends in
// alphabetical order (undirected), sorted.
QStringList describeTypedEdges(const NetworkGraph &graph)
{
    QStringList out;
    for (const NetworkGraph::TypedEdge &edge : graph.typedEdges()) {
        QString from = QString::fromStdString(graph.nodes()[size_t(edge.from)].label);
        QString to = QString::fromStdString(graph.nodes()[size_t(edge.to)].label);
        // The ends of an undirected edge are put in label order, so a--b reads the same whichever
        // end the graph stored first. Sorting the whole list then makes the comparison independent
        // of edge order.
        if (!graph.directed() && to < from)
            std::swap(from, to);
        // The first arg fills %1 to %4 from four strings, and the second fills %5 with the weight.
        out << QStringLiteral("%1%2%3 %4 %5")
                   .arg(from, graph.directed() ? QStringLiteral("->") : QStringLiteral("--"), to,
                        QString::fromStdString(graph.kindNames()[size_t(edge.kind)]))
                   .arg(edge.weight);
    }
    out.sort();
    return out;
}

// These are the column names the presets look up. GraphPresets::relationship fails when a needed
// one is absent, as presetMissingColumn shows with kV2Columns.
const QStringList kV1Columns{"id", "user_screen_name", "retweeted_status_user_screen_name",
                             "quoted_status_user_screen_name", "in_reply_to_screen_name",
                             "entities_user_mentions_screen_name", "entities_hashtags_text", "created_at"};
// Three v1.1 posts as loaded: list columns hold JSON arrays, the last post has empty lists and a
// date that does not read.
const QList<QVariantList> kV1Rows{
    {"1", "alice", "bob", QVariant(), QVariant(), R"(["bob", "carol"])", R"(["a", "b", "a"])",
     "Wed Oct 10 20:19:24 +0000 2018"},
    {"2", "alice", QVariant(), "carol", "bob", R"(["bob"])", R"(["b", "a", "c"])", "Wed Oct 10 21:00:00 +0000 2018"},
    {"3", "dave", "bob", QVariant(), QVariant(), "[]", "[]", "not a date"},
};
// The v2 layout identifies accounts by numeric ids and gives no retweet or quote columns.
const QStringList kV2Columns{"id", "author_id", "in_reply_to_user_id", "entities_mentions_id",
                             "entities_hashtags_tag", "created_at"};
// Author 10 mentions 20 and 30 and uses x and y. Author 20 replies to 10, mentions 10 and repeats
// y. Both dates are in ISO 8601.
const QList<QVariantList> kV2Rows{
    {"1", "10", QVariant(), R"(["20", "30"])", R"(["x", "y"])", "2020-04-13T14:14:01.000Z"},
    {"2", "20", "10", R"(["10"])", R"(["y", "x", "y"])", "2020-04-13T15:00:00.000Z"},
};

// The interpreter with networkx: Debian's first (the one the tests are meant for), else any.
QString pythonWithNetworkx()
{
    // The absolute path is tried before a PATH lookup. The first interpreter that imports networkx
    // and exits with code 0 within 60 seconds is returned; an empty string means none did, and
    // readByNetworkx then skips.
    const QStringList candidates{QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")};
    for (const QString &candidate : candidates) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import networkx")});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

} // namespace

class TestGraphExport : public QObject
{
    Q_OBJECT

private:
    // A new working database for each test function: init builds it and cleanup destroys it. m_db
    // points into it and must not be used after cleanup.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;

    // input: user, mention, place. One panel on `column` keeps every row with a value there.
    std::unique_ptr<FilterFactory> panel(const QList<QVariantList> &rows, const QString &column = QStringLiteral("user"))
    {
        // The input gets three columns, user, mention and place, and each test row gives its cells
        // in that order.
        m_work->fillInput({QStringLiteral("user"), QStringLiteral("mention"), QStringLiteral("place")}, rows);
        auto factory = std::make_unique<FilterFactory>(m_db, column);
        // qFatal rather than QVERIFY, since this helper returns the factory.
        if (!factory->create_unique_table(false))
            qFatal("filter table not created");
        // No patterns, OR and true. Per the comment above, this keeps every row with a value in
        // the column, and those kept rows are what output_graph_results later writes from.
        factory->populate_filter_table({}, QString(), QStringLiteral("OR"), true);
        return factory;
    }

    // A panel on `id` keeping every row of `columns`/`rows`, through preset `preset`'s relationship.
    std::unique_ptr<FilterFactory> presetPanel(const QStringList &columns, const QList<QVariantList> &rows,
                                               const QString &preset, const QString &timeColumn = QString())
    {
        // Unlike panel, this also builds the graph tables from the preset's relationship and
        // writes the kept rows under label F, so callers go straight to NetworkGraph::fromTables.
        m_work->fillInput(columns, rows);
        auto factory = std::make_unique<FilterFactory>(m_db, QStringLiteral("id"));
        if (!factory->create_unique_table(false))
            qFatal("filter table not created");
        factory->populate_filter_table({}, QString(), QStringLiteral("OR"), true);
        GraphRelationship relationship;
        // Returns null when the preset needs a column that is not in `columns`; the caller's
        // QVERIFY(factory) turns that into a failure.
        if (!GraphPresets::relationship(preset, columns, relationship))
            return {};
        // An empty timeColumn builds the tables without times. readByNetworkx passes created_at.
        if (!m_db->graphTables().create(*m_db, kNodes, kEdges, {relationship}, {}, timeColumn)
            || !factory->output_graph_results(QStringLiteral("F")))
            qFatal("graph tables not written");
        return factory;
    }

    bool createTables(const QString &target, bool sourceLabel = false,
                      const QStringList &attributes = {})
    {
        // Builds one relationship from the user column to `target`. With sourceLabel true, the
        // source end takes the label passed to output_graph_results, as the Filter Label row shows
        // with "Group A".
        return m_db->graphTables().create(*m_db, kNodes, kEdges,
                                          {GraphRelationship{QStringLiteral("user"), target, sourceLabel, false, {}}},
                                          attributes);
    }

    NetworkGraph build(bool multi)
    {
        // A simple build uses Directed and a multi build uses UndirectedMulti; this helper never
        // asks for a directed multigraph.
        return NetworkGraph::fromTables(*m_db, m_db->graphTables(),
                                        multi ? NetworkGraph::Kind::UndirectedMulti : NetworkGraph::Kind::Directed);
    }

private slots:
    void init()
    {
        // QtTest calls init before each test function and cleanup after it, so every test starts
        // from an empty input.
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
    }

    void cleanup() { m_work.reset(); }

    void network_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("sourceLabel");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("edges");
        QTest::addColumn<QString>("opening");

        const QString mention = QStringLiteral("mention");
        // Two identical u1-m1 rows and one u2-m1 row. A simple directed graph keeps one u1->m1
        // edge, while a multigraph gives that pair two keyed parallel edges.
        const QList<QVariantList> repeated{{"u1", "m1", "p"}, {"u1", "m1", "p"}, {"u2", "m1", "p"}};
        // Grouped cells in the database's order (m1, u1, u2), each once; three colours.
        const QStringList threeNodes{"m1 #ff0000", "u1 #00ff00", "u2 #0000ff"};
        // The last column is the DOT text's first line: strict digraph for the simple directed
        // graph, graph for the undirected multigraph.
        QTest::newRow("repeated pair stays one directed edge")
            << repeated << mention << false << false << threeNodes << QStringList{"u1->m1", "u2->m1"}
            << "strict digraph {";
        QTest::newRow("duplicate edges allowed: parallel edges with keys")
            << repeated << mention << false << true << threeNodes
            << QStringList{"u1--m1#0", "u1--m1#1", "u2--m1#0"} << "graph {";
        // A repeated item within one cell names one node and one edge, so a, b, a towards x gives
        // two edges.
        QTest::newRow("array with repeats")
            << QList<QVariantList>{{R"(["a", "b", "a"])", "x", "p"}} << mention << false << false
            << QStringList{"a #ff0000", "b #00ff00", "x #0000ff"} << QStringList{"a->x", "b->x"}
            << "strict digraph {";
        // Each source item pairs with each target item, giving 2 x 2 = 4 edges. The four nodes
        // take colours a quarter turn apart on the hue circle.
        QTest::newRow("arrays at both ends: cross product")
            << QList<QVariantList>{{R"(["a", "b"])", R"(["x", "y"])", "p"}} << mention << false << false
            << QStringList{"a #ff0000", "b #7fff00", "x #00ffff", "y #7f00ff"}
            << QStringList{"a->x", "a->y", "b->x", "b->y"} << "strict digraph {";
        // The target is the user column itself, so each row links a user to itself. With a
        // self-loop present the text opens as digraph rather than strict digraph, and two nodes
        // take red and cyan.
        QTest::newRow("source and target one column: self-loops")
            << QList<QVariantList>{{"u1", "m", "p"}, {"u2", "m", "p"}} << QStringLiteral("user") << false << false
            << QStringList{"u1 #ff0000", "u2 #00ffff"} << QStringList{"u1->u1", "u2->u2"} << "digraph {";
        // Each source shows the label Group A, yet u1 and u2 stay two nodes, so two Group A->m1
        // edges remain. u1's repeated row still adds only one.
        QTest::newRow("Filter Label on the source")
            << repeated << mention << true << false << QStringList{"m1 #ff0000", "Group A #00ff00", "Group A #0000ff"}
            << QStringList{"Group A->m1", "Group A->m1"} << "strict digraph {";
        // A NULL target still leaves u1 as a node, because its source cell has a value, but it
        // adds no edge.
        QTest::newRow("NULL ends leave no node and no edge")
            << QList<QVariantList>{{"u1", QVariant(), "p"}, {"u2", "m1", "p"}} << mention << false << false
            << QStringList{"m1 #ff0000", "u1 #00ff00", "u2 #0000ff"} << QStringList{"u2->m1"} << "strict digraph {";
        // Array items that are arrays or objects become nodes named by their JSON text. A JSON
        // null item becomes a node named null.
        QTest::newRow("nested items become nodes by their JSON text")
            << QList<QVariantList>{{R"(["a", ["b"], {"c": 1}, null])", "x", "p"}} << mention << false << false
            << QStringList{"a #ff0000", R"(["b"] #cbff00)", R"({"c": 1} #00ff66)", "null #0066ff", "x #cc00ff"}
            << QStringList{"a->x", R"(["b"]->x)", R"({"c": 1}->x)", "null->x"} << "strict digraph {";
        // The integer 12 and the text 12 are one node: its id is the later entry's, and so is its colour.
        // A label keeps the cell's text as stored, quotes and all.
        QTest::newRow("JSON text read as its value")
            << QList<QVariantList>{{"12", 12, "p"}, {R"("quoted")", "x", "p"}} << mention << false << false
            << QStringList{"12 #00ffff", R"("quoted" #7fff00)", "x #7f00ff"} << QStringList{"12->12", R"("quoted"->x)"}
            << "digraph {";
    }

    void network()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QString, target);
        QFETCH(bool, sourceLabel);
        QFETCH(bool, multi);
        // The panel's own column holds its kept item per row, so it is neither end here.
        const auto factory = panel(rows, QStringLiteral("place"));
        QVERIFY(createTables(target, sourceLabel));
        // Group A is the text that a source takes when sourceLabel is set; otherwise it does not
        // show in the graph.
        QVERIFY(factory->output_graph_results(QStringLiteral("Group A")));
        const NetworkGraph graph = build(multi);
        QTEST(describeNodes(graph), "nodes");
        QTEST(describeEdges(graph), "edges");
        // Only the opening statement is compared, which is where strict and digraph or graph are
        // decided.
        QTEST(QString::fromUtf8(dotText(graph).split('\n').first()), "opening");
    }

    // The graph of a group comes from the panel asked, here a SubFilter's filter table: rows that
    // the other panel kept do not count.
    void onlyThePanelAskedCounts()
    {
        // panel loads both rows into the input and builds a first panel that keeps both. The
        // second panel is built on place over the same input.
        const auto first = panel({{"u1", "m1", "p"}, {"u2", "m2", "q"}});
        auto second = std::make_unique<FilterFactory>(m_db, QStringLiteral("place"));
        QVERIFY(second->create_unique_table(false));
        RegexSearches builder;
        builder.setSearchParameters(true, false, false, QStringLiteral("q"));
        QVERIFY(builder.createRegexSearchStrings());
        second->populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), "OR", false);
        QVERIFY(createTables(QStringLiteral("mention")));
        // Only the row whose place matches q is in the second panel's table, so only u2->m2
        // reaches the graph although the first panel kept both rows.
        QVERIFY(second->output_graph_results(QStringLiteral("F")));
        QCOMPARE(describeEdges(build(false)), QStringList{"u2->m2"});
    }

    void includeKindWritesOnlyIncludedRows()
    {
        const auto factory = panel({{"u1", "m1", "p"}, {"u2", "m2", "p"}, {"u3", "m3", "p"}});
        QVERIFY(factory->createUniqIncludeTableName(false));
        // The include table names u1 and u3, so only their rows are written and u2->m2 is absent.
        factory->populateTableViewIncluded({QStringLiteral("u1"), QStringLiteral("u3")}, false);
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(factory->output_graph_results_included(QStringLiteral("F")));
        QCOMPARE(describeEdges(build(false)), (QStringList{"u1->m1", "u3->m3"}));
    }

    // A label array of another length than its node array: items past it take the row's label text.
    void labelArrays()
    {
        // panel with no rows only prepares an empty input and filter table, so the graph tables
        // can be created; the node row is then inserted by hand.
        panel({});
        QVERIFY(createTables(QStringLiteral("mention")));
        // One node row whose node and label cells are both JSON arrays of three items.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"graphView_Nodes\" (\"node\", \"label\") VALUES (?, ?)"),
                           {R"(["a", "b", "c"])", R"(["x", "x", "y"])"});
        const std::vector<GraphNodeEntry> nodes = m_db->graphTables().nodes(*m_db);
        QStringList labels;
        for (const GraphNodeEntry &entry : nodes)
            labels << QString::fromStdString(entry.node.text + '=' + entry.label.text);
        // The expected list pairs a with x and b with y, while c takes the label cell's whole
        // text.
        QCOMPARE(labels, (QStringList{"a=x", "b=y", R"(c=["x", "x", "y"])"}));
    }

    void failingStatementFailsTheOutput()
    {
        const auto factory = panel({{"u1", "m1", "p"}});
        // A target column that does not exist still lets the table definitions be created. The
        // failure only shows when output_graph_results runs its statements and returns false.
        QVERIFY(createTables(QStringLiteral("no such column")));
        QVERIFY(!factory->output_graph_results(QStringLiteral("F")));
    }

    void presets_data()
    {
        QTest::addColumn<bool>("v2");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("edges");
        // Rows 1 and 3 retweet bob, so alice->bob and dave->bob each get weight 1; row 2 has no
        // retweet.
        QTest::newRow("v1.1 retweet") << false << "retweet" << QStringList{"alice->bob retweet 1", "dave->bob retweet 1"};
        QTest::newRow("v1.1 quote") << false << "quote" << QStringList{"alice->carol quote 1"};
        // Only row 2 replies, from alice to bob.
        QTest::newRow("v1.1 reply") << false << "reply" << QStringList{"alice->bob reply 1"};
        // Row 1 mentions bob and carol and row 2 mentions bob, so alice->bob gets 2 and
        // alice->carol 1. Row 3's empty list adds nothing.
        QTest::newRow("v1.1 mention") << false << "mention"
                                      << QStringList{"alice->bob mention 2", "alice->carol mention 1"};
        // Repeats in a row count once, the order of a row's items does not matter, no item pairs with itself.
        QTest::newRow("v1.1 co-hashtag") << false << "cohashtag"
                                         << QStringList{"a--b cohashtag 2", "a--c cohashtag 1", "b--c cohashtag 1"};
        // Co-hashtag: row 1's a, b, a gives the pair a-b once, and row 2's b, a, c gives a-b, a-c
        // and b-c, hence a--b 2. Author to hashtag: alice uses a and b in both rows and c in one,
        // giving 2, 2 and 1.
        QTest::newRow("v1.1 author to hashtag")
            << false << "hashtag" << QStringList{"alice->a hashtag 2", "alice->b hashtag 2", "alice->c hashtag 1"};
        // Row 1's author 10 mentions 20 and 30, and row 2's author 20 mentions 10.
        QTest::newRow("v2 mention") << true << "mention"
                                    << QStringList{"10->20 mention 1", "10->30 mention 1", "20->10 mention 1"};
        QTest::newRow("v2 reply") << true << "reply" << QStringList{"20->10 reply 1"};
        // Row 1 has x and y, and row 2 has y, x, y with y counted once, so the pair x-y gets 2.
        QTest::newRow("v2 co-hashtag") << true << "cohashtag" << QStringList{"x--y cohashtag 2"};
        // Each author's hashtags count once per row, so every author-tag edge has weight 1.
        QTest::newRow("v2 author to hashtag")
            << true << "hashtag" << QStringList{"10->x hashtag 1", "10->y hashtag 1", "20->x hashtag 1", "20->y hashtag 1"};
    }

    void presets()
    {
        QFETCH(bool, v2);
        QFETCH(QString, preset);
        const QStringList &columns = v2 ? kV2Columns : kV1Columns;
        const auto factory = presetPanel(columns, v2 ? kV2Rows : kV1Rows, preset);
        QVERIFY(factory);
        GraphRelationship relationship;
        QVERIFY(GraphPresets::relationship(preset, columns, relationship));
        // kindFor picks the graph kind from the relationship. The a--b form in the expected lists
        // shows that co-hashtag gives an undirected graph and the other presets give directed
        // ones.
        const NetworkGraph graph = NetworkGraph::fromTables(*m_db, m_db->graphTables(),
                                                            NetworkGraph::kindFor(false, {relationship}));
        QTEST(describeTypedEdges(graph), "edges");
    }

    // A preset whose columns are not loaded names the one that is missing.
    void presetMissingColumn()
    {
        GraphRelationship relationship;
        QString missing;
        // The optional last argument receives one missing column. For retweet, neither needed
        // column is in kV2Columns, and user_screen_name is the one reported.
        QVERIFY(!GraphPresets::relationship(QStringLiteral("retweet"), kV2Columns, relationship, &missing));
        QCOMPARE(missing, QStringLiteral("user_screen_name"));
        QVERIFY(!GraphPresets::relationship(QStringLiteral("quote"), {"user_screen_name"}, relationship, &missing));
        QCOMPARE(missing, QStringLiteral("quoted_status_user_screen_name"));
    }

    // Two relationships between the same accounts stay two edges of two kinds, each with its weight.
    void kindsStayApart()
    {
        // Row 1 both retweets and mentions bob, and row 2 only mentions bob.
        m_work->fillInput({"id", "user_screen_name", "retweeted_status_user_screen_name",
                           "entities_user_mentions_screen_name"},
                          {{"1", "alice", "bob", R"(["bob"])"}, {"2", "alice", QVariant(), R"(["bob"])"}});
        FilterFactory factory(m_db, QStringLiteral("id"));
        QVERIFY(factory.create_unique_table(false));
        factory.populate_filter_table({}, QString(), QStringLiteral("OR"), true);
        const QStringList columns = m_db->getInputTableColumns();
        GraphRelationship retweet;
        GraphRelationship mention;
        QVERIFY(GraphPresets::relationship(QStringLiteral("retweet"), columns, retweet));
        QVERIFY(GraphPresets::relationship(QStringLiteral("mention"), columns, mention));
        // Both relationships go into one set of tables, and each edge row keeps its kind.
        QVERIFY(m_db->graphTables().create(*m_db, kNodes, kEdges, {retweet, mention}, {}, QString()));
        QVERIFY(factory.output_graph_results(QStringLiteral("F")));
        const NetworkGraph graph = build(false);
        QCOMPARE(describeTypedEdges(graph), (QStringList{"alice->bob mention 2", "alice->bob retweet 1"}));
        // Both kinds share the single alice-bob pair, so pairs() holds one entry while the typed
        // edges keep retweet 1 and mention 2 apart.
        QCOMPARE(int(graph.pairs().size()), 1);
    }

    void labelsAsStored_data()
    {
        QTest::addColumn<QString>("cell");
        // Each cell's text differs from how its parsed value would usually be printed, for example
        // 12.50 against 12.5, so the label shows whether the stored text was kept.
        QTest::newRow("trailing zero") << "12.50";
        QTest::newRow("exponent") << "1e3";
        QTest::newRow("negative zero") << "-0";
        QTest::newRow("quoted text") << R"("q")";
    }

    // The node is the parsed value, its label the cell's text as stored.
    void labelsAsStored()
    {
        QFETCH(QString, cell);
        const auto factory = panel({{cell, "m", "p"}}, QStringLiteral("place"));
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        // The first described node is expected to be the cell's own, and its first space-separated
        // field is its label.
        QCOMPARE(describeNodes(build(false)).first().section(QLatin1Char(' '), 0, 0), cell);
    }

    // An empty text cell (as CSV stores a missing value), an empty list and an empty item name no node;
    // their rows are counted as left out.
    void emptyTextIsNoValue()
    {
        // Rows 1, 3 and 4 give no edge (an empty target, an empty source and an empty list), yet
        // their non-empty ends are still nodes. In row 5 the empty item is skipped while m3 still
        // pairs with u4.
        const auto factory = panel({{"u1", "", "p"}, {"u2", "m1", "p"}, {"", "m2", "p"}, {"u3", "[]", "p"},
                                    {"u4", R"(["", "m3"])", "p"}},
                                   QStringLiteral("place"));
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        const NetworkGraph graph = build(false);
        QStringList labels;
        for (const NetworkGraph::Node &node : graph.nodes())
            labels << QString::fromStdString(node.label);
        labels.sort();
        QCOMPARE(labels, (QStringList{"m1", "m2", "m3", "u1", "u2", "u3", "u4"}));
        QCOMPARE(describeEdges(graph), (QStringList{"u2->m1", "u4->m3"}));
        // The three rows without an edge are u1's, the row with the empty user, and u3's. u4's row
        // is drawn because one of its items survived.
        QCOMPARE(graph.edgeRowsLeftOut(), qint64(3));
    }

    // A node takes attributes only from rows where it is the source: "Twitter", only ever mentioned,
    // does not borrow the place of the account that mentioned it, and u1 keeps its own place.
    void attributesFromSourceRowsOnly()
    {
        const auto factory = panel({{"u1", "Twitter", "Las Condes, Chile"}, {"u2", "u1", "Paris"}},
                                   QStringLiteral("place"));
        // place is declared as the nodes' single attribute, so attributes.at(0) is its value.
        QVERIFY(createTables(QStringLiteral("mention"), false, {QStringLiteral("place")}));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        QMap<QString, QString> places;
        const NetworkGraph graph = build(false);
        for (const NetworkGraph::Node &node : graph.nodes())
            places[QString::fromStdString(node.label)] =
                node.attributes.at(0).isNull() ? QStringLiteral("(none)") : QString::fromStdString(node.attributes.at(0).text);
        QCOMPARE(places.value("Twitter"), QStringLiteral("(none)"));
        QCOMPARE(places.value("u1"), QStringLiteral("Las Condes, Chile"));
        QCOMPARE(places.value("u2"), QStringLiteral("Paris"));
    }

    void readByNetworkx_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("spells");
        QTest::newRow("GEXF") << "net.gexf" << false;
        QTest::newRow("GEXF with spells") << "spells.gexf" << true;
        QTest::newRow("GraphML") << "net.graphml" << false;
    }

    // networkx (the reader a researcher's script uses) opens the file whole, with each edge's kind,
    // weight and first and last time, and each node's first time.
    void readByNetworkx()
    {
        QFETCH(QString, file);
        QFETCH(bool, spells);
        const QString python = pythonWithNetworkx();
        if (python.isEmpty())
            QSKIP("networkx is not installed (Debian package python3-networkx)");
        // created_at becomes the edges' time column. Row 3's unreadable date does not count as
        // undated, because that row has no mention.
        const auto factory = presetPanel(kV1Columns, kV1Rows, QStringLiteral("mention"), QStringLiteral("created_at"));
        QVERIFY(factory);
        NetworkGraph::Options options;
        // With entryTimes set, each edge also carries one spell per dated row: two for alice-bob
        // and one for alice-carol.
        options.entryTimes = spells;
        const NetworkGraph graph =
            NetworkGraph::fromTables(*m_db, m_db->graphTables(), NetworkGraph::Kind::Directed, options);
        QCOMPARE(graph.undatedEdgeRows(), qint64(0)); // the undated row has no mention
        const QString path = m_work->filePath(file);
        QVERIFY(GraphFileWriter::write(graph, path));
        // The script reads the file with networkx's own GEXF or GraphML reader, chosen by
        // extension. It prints one line per edge (labels, kind, weight, first and last time, spell
        // count), then one line per node with its first time. It accepts either GEXF's start and
        // end or GraphML's first_time and last_time.
        const QString script = QStringLiteral(R"(
import sys, networkx as nx
path = sys.argv[1]
g = nx.read_gexf(path) if path.endswith('.gexf') else nx.read_graphml(path)
label = lambda n: g.nodes[n].get('label', n)
for u, v, d in sorted(g.edges(data=True), key=lambda e: (label(e[0]), label(e[1]))):
    first = d.get('start', d.get('first_time'))
    last = d.get('end', d.get('last_time'))
    print(label(u), label(v), d.get('kind'), int(float(d.get('weight'))), first, last, len(d.get('spells', [])))
for n in sorted(g.nodes, key=label):
    print(label(n), g.nodes[n].get('start', g.nodes[n].get('first_time')))
)");
        QProcess process;
        // The script runs through -c, and the file path follows as sys.argv[1].
        process.start(python, {QStringLiteral("-c"), script, path});
        QVERIFY(process.waitForFinished(60000));
        // On failure, the reader's stderr becomes the test's message.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString spellCount = spells ? QStringLiteral("2") : QStringLiteral("0");
        // alice-bob comes from row 1 at 20:19:24 and row 2 at 21:00:00, giving weight 2 with those
        // ends. alice-carol comes from row 1 only, so its first and last times are equal.
        QCOMPARE(lines, (QStringList{
                            "alice bob mention 2 2018-10-10T20:19:24 2018-10-10T21:00:00 " + spellCount,
                            "alice carol mention 1 2018-10-10T20:19:24 2018-10-10T20:19:24 "
                                + (spells ? QStringLiteral("1") : QStringLiteral("0")),
                            "alice 2018-10-10T20:19:24",
                            "bob 2018-10-10T20:19:24",
                            "carol 2018-10-10T20:19:24",
                            "dave None", // a source whose only post mentions no one
                        }));
    }

    void colours()
    {
        // Colours are spread evenly from red: three give red, green and blue, and the default of
        // five steps a fifth of the hue circle each time.
        QCOMPARE(NetworkGraph::hexColours(3), (QStringList{"#ff0000", "#00ff00", "#0000ff"}));
        QCOMPARE(NetworkGraph::hexColours(), (QStringList{"#ff0000", "#cbff00", "#00ff66", "#0066ff", "#cc00ff"}));
        // 99 nodes get 99 distinct colours.
        const NetworkGraph coloured = NetworkGraph::fromLists(numberedEntries(99), {}, NetworkGraph::Kind::Directed);
        QSet<QString> ninetyNine;
        for (const NetworkGraph::Node &node : coloured.nodes())
            ninetyNine << QString::fromStdString(node.color);
        QCOMPARE(ninetyNine.size(), 99);
        // At 100 nodes every node is drawn black instead.
        const NetworkGraph black = NetworkGraph::fromLists(numberedEntries(100), {}, NetworkGraph::Kind::Directed);
        QCOMPARE(int(black.nodes().size()), 100);
        for (const NetworkGraph::Node &node : black.nodes())
            QCOMPARE(node.color, std::string("black"));
    }

    void dotStatements()
    {
        const auto factory = panel({{"u1", "m1", "p"}, {"u1", "m1", "p"}});
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        // Ids are indices in node order, so m1 is 0, u1 is 1 and the edge reads 1 -> 0. The strict
        // directed text keeps one edge for the two rows, while the undirected multigraph writes
        // two statements keyed 0 and 1.
        QCOMPARE(dotText(build(false)), QByteArray("strict digraph {\n"
                                                   "0 [color=\"#ff0000\", label=m1, size=50];\n"
                                                   "1 [color=\"#00ffff\", label=u1, size=50];\n"
                                                   "1 -> 0 [color=grey];\n"
                                                   "}\n"));
        QCOMPARE(dotText(build(true)), QByteArray("graph {\n"
                                                  "0 [color=\"#ff0000\", label=m1, size=50];\n"
                                                  "1 [color=\"#00ffff\", label=u1, size=50];\n"
                                                  "1 -- 0 [color=grey, key=0];\n"
                                                  "1 -- 0 [color=grey, key=1];\n"
                                                  "}\n"));
        // A default NetworkGraph has no nodes and writes just the strict digraph braces.
        QCOMPARE(dotText(NetworkGraph()), QByteArray("strict digraph {\n}\n"));
    }

    // graphviz's own parser reads every label back as written, whatever it holds.
    void dotReadByGraphviz()
    {
        const QString dot = QStandardPaths::findExecutable(QStringLiteral("dot"));
        if (dot.isEmpty())
            QSKIP("graphviz is not installed");
        // These labels test quoting: blanks, quotes, separators, DOT keywords in any case,
        // numerals, a trailing backslash, non-ASCII text, the empty string and DOT punctuation.
        const QStringList labels{"plain",     "with blank", "a\"quote", "colon:here", "line\nfeed", "carriage\rreturn",
                                 "graph",     "Node",       "STRICT",   "12",         "-1.5",       "1e5",
                                 "trailing\\", "café",      "",         "{}[];=,"};
        std::vector<GraphNodeEntry> entries;
        for (int i = 0; i < labels.size(); ++i)
            entries.push_back({CellValue::fromInteger(i), CellValue::fromText(labels.at(i).toStdString()), {}});
        // One edge from 0 to 1 lets the test also check that edges survive the round trip.
        const NetworkGraph graph = NetworkGraph::fromLists(entries, {{CellValue::fromInteger(0), CellValue::fromInteger(1), "F"}},
                                                           NetworkGraph::Kind::Directed);
        const QString path = m_work->filePath(QStringLiteral("hostile.gv"));
        QVERIFY(GraphFileWriter::write(graph, path));
        QProcess process;
        // -Tcanon makes dot parse the file and print it back in canonical form, and the checks
        // search that output.
        process.start(dot, {QStringLiteral("-Tcanon"), path});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString canon = QString::fromUtf8(process.readAllStandardOutput());
        // graphviz keeps escapes in labels as written; only \" stands for the quote itself.
        for (int i = 0; i < labels.size(); ++i) {
            // Builds how each label appears in the canonical output: backslashes doubled, quotes
            // escaped, and newline and carriage return written as \n and \r. For example, a"quote
            // becomes a\"quote.
            QString escaped = labels.at(i);
            escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                .replace(QStringLiteral("\""), QStringLiteral("\\\""))
                .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
                .replace(QStringLiteral("\r"), QStringLiteral("\\r"));
            // Node i's statement must carry a colour (quoted or a bare word), then the label
            // (quoted or not), then size=50. QRegularExpression::escape makes the label's own
            // characters match literally.
            const QRegularExpression statement(QStringLiteral("\\n\\s*%1\\s*\\[color=(\"[^\"]*\"|\\w+),\\s*label=\"?%2\"?,\\s*size=50\\]")
                                                   .arg(i)
                                                   .arg(QRegularExpression::escape(escaped)));
            QVERIFY2(statement.match(canon).hasMatch(), qPrintable(labels.at(i) + QStringLiteral(" in:\n") + canon));
        }
        QVERIFY(canon.contains(QStringLiteral("0 -> 1")));
    }

    void xmlReadBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("pairs");
        // The expected pair counts are explained in the comment above xmlReadBack.
        QTest::newRow("GEXF, directed") << "net.gexf" << false << 4;
        QTest::newRow("GEXF, undirected") << "net.gexf" << true << 2;
        QTest::newRow("GraphML, directed") << "net.graphml" << false << 4;
        QTest::newRow("GraphML, undirected") << "net.GraphML" << true << 2;
    }

    // Each distinct pair once, its weight the number of its edge entries: (u1, m1) twice and (u2, m1)
    // once through each of two relationships, the second reversed: four ordered pairs, two unordered.
    void xmlReadBack()
    {
        QFETCH(QString, file);
        QFETCH(bool, multi);
        QFETCH(int, pairs);
        // The place cells hold XML markup characters and the control character \x01, so the
        // writer's escaping and its handling of characters XML cannot hold are both read back.
        const auto factory = panel({{"u1", "m1", "Zürich <&>"}, {"u1", "m1", "Zürich <&>"}, {"u2", "m1", "x\x01y"}});
        // The second relationship reverses the first, so every row yields an edge in each
        // direction.
        QVERIFY(m_db->graphTables().create(
            *m_db, kNodes, kEdges,
            {GraphRelationship{"user", "mention", false, false, {}}, GraphRelationship{"mention", "user", false, false, {}}},
            {"place"}));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        const NetworkGraph graph = build(multi);
        QCOMPARE(int(graph.pairs().size()), pairs);
        const QString path = m_work->filePath(file);
        QVERIFY(GraphFileWriter::write(graph, path));
        const XmlGraph read = readXmlGraph(path);
        QCOMPARE(read.nodes, 3);
        QCOMPARE(read.labels, (QStringList{"m1", "u1", "u2"}));
        // Weights add up to the six edge entries in either kind: 2+2+1+1 directed, 4+2 undirected.
        QCOMPARE(read.weightSum, 6.0);
        QCOMPARE(read.direction, multi ? QStringLiteral("undirected") : QStringLiteral("directed"));
        QVERIFY(read.attributeValues.contains(QStringLiteral("Zürich <&>")));
        // \x01 cannot appear in XML 1.0, and it reads back as U+FFFD while the other characters
        // return unchanged.
        QVERIFY(read.attributeValues.contains(QStringLiteral("x\uFFFDy")));
    }

    void attributeTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("textFirst");
        // Each format is run with both attribute tables.
        for (const char *file : {"types.gexf", "types.graphml"}) {
            QTest::addRow("%s, mixed", file) << QString::fromLatin1(file) << false;
            QTest::addRow("%s, text first", file) << QString::fromLatin1(file) << true;
        }
    }

    // Every attribute's type from its present values, found in one pass: integers alone are long, a
    // real among them makes double, any text string, no value at all string; a node whose row is
    // short has no value past its end. Once every attribute is text the rest of the nodes cannot
    // change a type, and the file is still written whole.
    void attributeTypes()
    {
        QFETCH(QString, file);
        QFETCH(bool, textFirst);
        const CellValue none;
        const auto integer = CellValue::fromInteger;
        const auto real = CellValue::fromReal;
        const auto text = [](const char *value) { return CellValue::fromText(value); };
        QStringList names;
        std::vector<GraphNodeEntry> entries;
        QMap<QString, QString> expected;
        if (textFirst) {
            names = QStringList{"only"};
            // Text comes first, then an integer and a real. Text wins whatever follows, so only is
            // declared string.
            entries = {{integer(0), text("a"), {text("x")}}, {integer(1), text("b"), {integer(1)}},
                       {integer(2), text("c"), {real(2.5)}}};
            expected = {{"only", "string"}};
        } else {
            names = QStringList{"ints", "numbers", "texts", "none", "partly"};
            // ints holds 1, 2 and none, giving long. numbers holds 1, 2.5 and 3, giving double.
            // texts holds 1.5, 2 and x, giving string. none has no values, giving string. partly
            // holds 7 and 8, and node c's four-item row has no value for it, so it stays long.
            entries = {{integer(0), text("a"), {integer(1), integer(1), real(1.5), none, integer(7)}},
                       {integer(1), text("b"), {integer(2), real(2.5), integer(2), none, integer(8)}},
                       {integer(2), text("c"), {none, integer(3), text("x"), none}}};
            expected = {{"ints", "long"}, {"numbers", "double"}, {"texts", "string"}, {"none", "string"}, {"partly", "long"}};
        }
        const NetworkGraph graph = NetworkGraph::fromLists(
            entries, {{integer(0), integer(1), "F"}}, NetworkGraph::Kind::Directed, names);
        const QString path = m_work->filePath(file);
        QVERIFY(GraphFileWriter::write(graph, path));
        // readXmlGraph fails the run on malformed XML, so three nodes read back also shows the
        // file was written whole.
        QCOMPARE(readXmlGraph(path).nodes, 3);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&written);
        QMap<QString, QString> declared;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            // GEXF declares <attribute title type>, GraphML <key attr.name attr.type>.
            const QString name = attributes.value(xml.name() == QLatin1String("key") ? "attr.name" : "title").toString();
            const QString type = attributes.value(xml.name() == QLatin1String("key") ? "attr.type" : "type").toString();
            // Only names from this case's list are recorded, so declared must match expected
            // exactly.
            if (names.contains(name))
                declared.insert(name, type);
        }
        QCOMPARE(declared, expected);
    }

    void listingFailureKeepsTheFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("where");
        // Each format is broken once during the node listing and once during the edge listing.
        for (const char *file : {"net.gv", "net.gexf", "net.graphml"}) {
            QTest::addRow("%s, nodes", file) << QString::fromLatin1(file) << int(BrokenListing::Break::Nodes);
            QTest::addRow("%s, edges", file) << QString::fromLatin1(file) << int(BrokenListing::Break::Edges);
        }
    }

    // A listing that cannot be read whole fails the file with a reason and leaves the file already
    // there as it was; the same graph read whole replaces it.
    void listingFailureKeepsTheFile()
    {
        QFETCH(QString, file);
        QFETCH(int, where);
        const NetworkGraph graph = NetworkGraph::fromLists(
            numberedEntries(5), {{CellValue::fromInteger(0), CellValue::fromInteger(1), "F"},
                                 {CellValue::fromInteger(1), CellValue::fromInteger(2), "F"}},
            NetworkGraph::Kind::Directed);
        const QString path = m_work->filePath(file);
        {
            // Puts four known bytes at the path, so the test can see whether a failed write
            // touched them.
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("kept");
        }
        QString error;
        // where is stored as an int in the data table and cast back to the enum here.
        QVERIFY(!GraphFileWriter::write(BrokenListing(graph, BrokenListing::Break(where)), path, &error));
        QVERIFY(!error.isEmpty());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        kept.close();
        QVERIFY(GraphFileWriter::write(BrokenListing(graph, BrokenListing::Break::None), path));
        // A complete write replaces the four bytes of "kept" with the whole graph, so the file
        // grows beyond 4 bytes.
        QCOMPARE(QFileInfo(path).size() > 4, true);
    }

    void refusedWriteEndsTheListing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("DOT") << "DOT";
        QTest::newRow("GEXF") << "GEXF";
        QTest::newRow("GraphML") << "GraphML";
    }

    // A device that refuses the text (a full disk) fails the writing and ends the listing, rather
    // than the writer formatting the rest of a large graph for nothing.
    void refusedWriteEndsTheListing()
    {
        QFETCH(QString, format);
        // All three writers share the DeviceWriter signature, so one test body drives each.
        const DeviceWriter writer = format == QLatin1String("DOT")   ? &DotGraphWriter::write
                                    : format == QLatin1String("GEXF") ? &GexfGraphWriter::write
                                                                      : &GraphMLGraphWriter::write;
        // Long labels: the DOT text reaches its first write well before the last node.
        std::vector<GraphNodeEntry> entries;
        // 30000 labels, each the index followed by 64 x's, give about 2 MB of text. That is enough
        // for the writer to reach the device long before the last node.
        const std::string padding(64, 'x');
        for (int i = 0; i < 30000; ++i)
            entries.push_back({CellValue::fromInteger(i), CellValue::fromText(std::to_string(i) + padding), {}});
        const NetworkGraph graph = NetworkGraph::fromLists(
            entries, {{CellValue::fromInteger(0), CellValue::fromInteger(1), "F"}}, NetworkGraph::Kind::Directed);
        const BrokenListing listing(graph, BrokenListing::Break::None);
        RefusingDevice device;
        QVERIFY(device.open(QIODevice::WriteOnly));
        // The refusing device must make the writer return false.
        QVERIFY(!writer(listing, device));
        // Fewer than 15000 of the 30000 nodes may have been listed; the failure message prints the
        // count reached.
        QVERIFY2(listing.visited() < graph.nodeCount() / 2, qPrintable(QString::number(listing.visited())));
    }

    void unwritableFileFails()
    {
        QString error;
        // The parent directory does not exist, so the file cannot be opened, and the call must
        // fail and give a reason.
        QVERIFY(!GraphFileWriter::write(NetworkGraph(), m_work->filePath(QStringLiteral("missing/dir/net.gv")), &error));
        QVERIFY(!error.isEmpty());
    }

    // A large network's preview: sizes by degree, 50 labels, the view on the largest component (a
    // star of 3,000 nodes, beside 100 lone nodes); the layout reports its steps and can be stopped.
    void largePreviewScene()
    {
        const int star = 3000;
        const int nodes = star + 100;
        std::vector<int> ends;
        // Leaves 1 to 2999 are each joined to hub 0 as flat end pairs, giving 2999 edges. Nodes
        // 3000 to 3099 have no edge.
        for (int leaf = 1; leaf < star; ++leaf)
            ends.insert(ends.end(), {0, leaf});
        int reports = 0;
        // The callback receives steps done and the total, and returning true lets the layout go
        // on. Here it always agrees, so reports counts every call.
        const NetworkPreviewScene scene = NetworkPreviewScene::make(nodes, ends, false, 20, [&reports](int done, int total) {
            ++reports;
            return done <= total;
        });
        QVERIFY(scene.complete && scene.large);
        // The layout is expected to report exactly ten times for this call.
        QCOMPARE(reports, 10);
        QCOMPARE(int(std::count(scene.labelled.begin(), scene.labelled.end(), true)), NetworkPreviewScene::LabelledNodes);
        QVERIFY(scene.labelled[0]);
        // Area grows with degree: hub 0 is the largest, and leaf 1 with one edge is larger than
        // lone node 3099.
        QCOMPARE(*std::max_element(scene.areas.begin(), scene.areas.end()), scene.areas[0]);
        QVERIFY(scene.areas[0] > scene.areas[1]);
        QVERIFY(scene.areas[1] > scene.areas[size_t(nodes - 1)]);
        // Every star node lies inside the frame, which shows the view is set on the largest
        // component.
        for (int node = 0; node < star; ++node)
            QVERIFY(scene.frame.contains(scene.positions[size_t(node)]));
        int largest = -1;
        // components gives a component id per node and sets largest. The hub's id is the largest
        // one, and the last lone node's is not.
        const std::vector<int> component = NetworkPreviewScene::components(nodes, ends, largest);
        QCOMPARE(component[0], largest);
        QVERIFY(component[size_t(nodes - 1)] != largest);

        // A callback that refuses at once leaves the scene incomplete.
        const NetworkPreviewScene stopped = NetworkPreviewScene::make(nodes, ends, false, 20, [](int, int) { return false; });
        QVERIFY(!stopped.complete);
        // A small network is drawn as it always was: every label, every node of area 50.
        const NetworkPreviewScene small = NetworkPreviewScene::make(3, {0, 1}, true, 50);
        QVERIFY(small.complete && !small.large);
        QCOMPARE(small.labelled, std::vector<bool>(3, true));
        QCOMPARE(small.areas, std::vector<double>(3, NetworkPreviewScene::NodeArea));
    }

    void layout_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::newRow("exact variant") << 30;
        // 50 above GridThreshold, so the second row takes the grid variant.
        QTest::newRow("grid variant") << NetworkLayout::GridThreshold + 50;
    }

    // Every node gets a finite position, and two layouts start from different random positions.
    void layout()
    {
        QFETCH(int, nodes);
        std::vector<int> ends;
        // The nodes form a chain 0-1-2-…, with nodes-1 edges written as flat end pairs.
        for (int i = 0; i + 1 < nodes; ++i)
            ends.insert(ends.end(), {i, i + 1});
        const std::vector<QPointF> first = NetworkLayout::fruchtermanReingold(nodes, ends, true, 50);
        // The same input twice; differing results show that each call starts from its own random
        // positions.
        const std::vector<QPointF> second = NetworkLayout::fruchtermanReingold(nodes, ends, true, 50);
        QCOMPARE(int(first.size()), nodes);
        for (const QPointF &p : first)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        QVERIFY(first != second);
        // Zero nodes give an empty layout rather than a failure.
        QVERIFY(NetworkLayout::fruchtermanReingold(0, {}, true, 50).empty());
    }
};

QTEST_MAIN(TestGraphExport)
#include "tst_GraphExport.moc"
