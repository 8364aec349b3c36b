// SPDX-License-Identifier: GPL-3.0-or-later
// The network export's core: a filter's rows through the graph tables into the graph (arrays,
// repeats, cross products, self-loops, Filter Label, NULL ends, the include kind), colours, the DOT
// text and its reading by graphviz, GEXF and GraphML read back, and the layout.
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "exports/DotGraphWriter.h"
#include "exports/GraphFileWriter.h"
#include "exports/NetworkGraph.h"
#include "exports/NetworkLayout.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"
#include "WorkingDatabaseFixture.h"

namespace {

const QString kNodes = QStringLiteral("graphView_Nodes");
const QString kEdges = QStringLiteral("graphView_Edges");

// Each node as "label colour", in the graph's node order.
QStringList describeNodes(const NetworkGraph &graph)
{
    QStringList out;
    for (const NetworkGraph::Node &node : graph.nodes())
        out << QString::fromStdString(node.label + ' ' + node.color);
    return out;
}

// Each edge as "from->to" (directed) or "from--to#key", by the ends' labels.
QStringList describeEdges(const NetworkGraph &graph)
{
    QStringList out;
    for (const NetworkGraph::Edge &edge : graph.edges()) {
        const NetworkGraph::Pair &pair = graph.pairs()[size_t(edge.pair)];
        const QString from = QString::fromStdString(graph.nodes()[size_t(pair.from)].label);
        const QString to = QString::fromStdString(graph.nodes()[size_t(pair.to)].label);
        out << (graph.directed() ? from + QStringLiteral("->") + to
                                 : from + QStringLiteral("--") + to + QLatin1Char('#') + QString::number(edge.key));
    }
    return out;
}

QByteArray dotText(const NetworkGraph &graph)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!DotGraphWriter::write(graph, buffer))
        qFatal("DOT text not written");
    return buffer.data();
}

std::vector<GraphNodeEntry> numberedEntries(int n)
{
    std::vector<GraphNodeEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({CellValue::fromInteger(i), CellValue::fromInteger(i), {}});
    return entries;
}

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
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringRef name = xml.name();
        if (name == QLatin1String("graph"))
            graph.direction = attributes.hasAttribute(QStringLiteral("defaultedgetype"))
                                  ? attributes.value(QStringLiteral("defaultedgetype")).toString()
                                  : attributes.value(QStringLiteral("edgedefault")).toString();
        if (name == QLatin1String("node")) {
            ++graph.nodes;
            if (attributes.hasAttribute(QStringLiteral("label")))
                graph.labels << attributes.value(QStringLiteral("label")).toString();
        }
        if (name == QLatin1String("edge") && attributes.hasAttribute(QStringLiteral("weight")))
            graph.weightSum += attributes.value(QStringLiteral("weight")).toDouble();
        if (name == QLatin1String("attvalue") && attributes.value(QStringLiteral("for")) == QLatin1String("0"))
            graph.attributeValues << attributes.value(QStringLiteral("value")).toString();
        if (name == QLatin1String("data")) {
            dataKey = attributes.value(QStringLiteral("key")).toString();
            const QString text = xml.readElementText();
            if (dataKey == QLatin1String("label"))
                graph.labels << text;
            else if (dataKey == QLatin1String("weight"))
                graph.weightSum += text.toDouble();
            else if (dataKey == QLatin1String("a0"))
                graph.attributeValues << text;
        }
    }
    if (xml.hasError())
        qFatal("%s does not read back: %s", qPrintable(path), qPrintable(xml.errorString()));
    return graph;
}

} // namespace

class TestGraphExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;

    // input: user, mention, place. One panel on `column` keeps every row with a value there.
    std::unique_ptr<FilterFactory> panel(const QList<QVariantList> &rows, const QString &column = QStringLiteral("user"))
    {
        m_work->fillInput({QStringLiteral("user"), QStringLiteral("mention"), QStringLiteral("place")}, rows);
        auto factory = std::make_unique<FilterFactory>(m_db, column);
        if (!factory->create_unique_table(false))
            qFatal("filter table not created");
        factory->populate_filter_table({}, QString(), QStringLiteral("OR"), true);
        return factory;
    }

    bool createTables(const QString &target, bool sourceLabel = false,
                      const QStringList &attributes = {})
    {
        return m_db->createGraphTables(kNodes, kEdges, {QStringLiteral("user")}, {target}, attributes, {sourceLabel},
                                       {false});
    }

    NetworkGraph build(bool multi)
    {
        return NetworkGraph::fromTables(*m_db, m_db->graphTables(),
                                        multi ? NetworkGraph::Kind::UndirectedMulti : NetworkGraph::Kind::Directed);
    }

private slots:
    void init()
    {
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
        const QList<QVariantList> repeated{{"u1", "m1", "p"}, {"u1", "m1", "p"}, {"u2", "m1", "p"}};
        // Grouped cells in the database's order (m1, u1, u2), each once; three colours.
        const QStringList threeNodes{"m1 #ff0000", "u1 #00ff00", "u2 #0000ff"};
        QTest::newRow("repeated pair stays one directed edge")
            << repeated << mention << false << false << threeNodes << QStringList{"u1->m1", "u2->m1"}
            << "strict digraph {";
        QTest::newRow("duplicate edges allowed: parallel edges with keys")
            << repeated << mention << false << true << threeNodes
            << QStringList{"u1--m1#0", "u1--m1#1", "u2--m1#0"} << "graph {";
        QTest::newRow("array with repeats")
            << QList<QVariantList>{{R"(["a", "b", "a"])", "x", "p"}} << mention << false << false
            << QStringList{"a #ff0000", "b #00ff00", "x #0000ff"} << QStringList{"a->x", "b->x"}
            << "strict digraph {";
        QTest::newRow("arrays at both ends: cross product")
            << QList<QVariantList>{{R"(["a", "b"])", R"(["x", "y"])", "p"}} << mention << false << false
            << QStringList{"a #ff0000", "b #7fff00", "x #00ffff", "y #7f00ff"}
            << QStringList{"a->x", "a->y", "b->x", "b->y"} << "strict digraph {";
        QTest::newRow("source and target one column: self-loops")
            << QList<QVariantList>{{"u1", "m", "p"}, {"u2", "m", "p"}} << QStringLiteral("user") << false << false
            << QStringList{"u1 #ff0000", "u2 #00ffff"} << QStringList{"u1->u1", "u2->u2"} << "digraph {";
        QTest::newRow("Filter Label on the source")
            << repeated << mention << true << false << QStringList{"m1 #ff0000", "Group A #00ff00", "Group A #0000ff"}
            << QStringList{"Group A->m1", "Group A->m1"} << "strict digraph {";
        QTest::newRow("NULL ends leave no node and no edge")
            << QList<QVariantList>{{"u1", QVariant(), "p"}, {"u2", "m1", "p"}} << mention << false << false
            << QStringList{"m1 #ff0000", "u1 #00ff00", "u2 #0000ff"} << QStringList{"u2->m1"} << "strict digraph {";
        QTest::newRow("nested items become nodes by their JSON text")
            << QList<QVariantList>{{R"(["a", ["b"], {"c": 1}, null])", "x", "p"}} << mention << false << false
            << QStringList{"a #ff0000", R"(["b"] #cbff00)", R"({"c": 1} #00ff66)", "null #0066ff", "x #cc00ff"}
            << QStringList{"a->x", R"(["b"]->x)", R"({"c": 1}->x)", "null->x"} << "strict digraph {";
        // The integer 12 and the text 12 are one node: its id is the later entry's, and so is its colour.
        QTest::newRow("JSON text read as its value")
            << QList<QVariantList>{{"12", 12, "p"}, {R"("quoted")", "x", "p"}} << mention << false << false
            << QStringList{"12 #00ffff", "quoted #7fff00", "x #7f00ff"} << QStringList{"12->12", "quoted->x"}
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
        QVERIFY(factory->output_graph_results(QStringLiteral("Group A")));
        const NetworkGraph graph = build(multi);
        QTEST(describeNodes(graph), "nodes");
        QTEST(describeEdges(graph), "edges");
        QTEST(QString::fromUtf8(dotText(graph).split('\n').first()), "opening");
    }

    // The graph of a group comes from the panel asked, here a SubFilter's filter table: rows that
    // the other panel kept do not count.
    void onlyThePanelAskedCounts()
    {
        const auto first = panel({{"u1", "m1", "p"}, {"u2", "m2", "q"}});
        auto second = std::make_unique<FilterFactory>(m_db, QStringLiteral("place"));
        QVERIFY(second->create_unique_table(false));
        RegexSearches builder;
        builder.setSearchParameters(true, false, false, QStringLiteral("q"));
        QVERIFY(builder.createRegexSearchStrings());
        second->populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), "OR", false);
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(second->output_graph_results(QStringLiteral("F")));
        QCOMPARE(describeEdges(build(false)), QStringList{"u2->m2"});
    }

    void includeKindWritesOnlyIncludedRows()
    {
        const auto factory = panel({{"u1", "m1", "p"}, {"u2", "m2", "p"}, {"u3", "m3", "p"}});
        QVERIFY(factory->createUniqIncludeTableName(false));
        factory->populateTableViewIncluded({QStringLiteral("u1"), QStringLiteral("u3")}, false);
        QVERIFY(createTables(QStringLiteral("mention")));
        QVERIFY(factory->output_graph_results_included(QStringLiteral("F")));
        QCOMPARE(describeEdges(build(false)), (QStringList{"u1->m1", "u3->m3"}));
    }

    // A label array of another length than its node array: items past it take the row's label text.
    void labelArrays()
    {
        panel({});
        QVERIFY(createTables(QStringLiteral("mention")));
        m_db->executeQuery(QStringLiteral("INSERT INTO \"graphView_Nodes\" VALUES (?, ?)"),
                           {R"(["a", "b", "c"])", R"(["x", "x", "y"])"});
        const std::vector<GraphNodeEntry> nodes = m_db->getGraphNodes();
        QStringList labels;
        for (const GraphNodeEntry &entry : nodes)
            labels << QString::fromStdString(entry.node.text + '=' + entry.label.text);
        QCOMPARE(labels, (QStringList{"a=x", "b=y", R"(c=["x", "x", "y"])"}));
    }

    void failingStatementFailsTheOutput()
    {
        const auto factory = panel({{"u1", "m1", "p"}});
        QVERIFY(createTables(QStringLiteral("no such column")));
        QVERIFY(!factory->output_graph_results(QStringLiteral("F")));
    }

    void colours()
    {
        QCOMPARE(NetworkGraph::hexColours(3), (QStringList{"#ff0000", "#00ff00", "#0000ff"}));
        QCOMPARE(NetworkGraph::hexColours(), (QStringList{"#ff0000", "#cbff00", "#00ff66", "#0066ff", "#cc00ff"}));
        const NetworkGraph coloured = NetworkGraph::fromLists(numberedEntries(99), {}, NetworkGraph::Kind::Directed);
        QSet<QString> ninetyNine;
        for (const NetworkGraph::Node &node : coloured.nodes())
            ninetyNine << QString::fromStdString(node.color);
        QCOMPARE(ninetyNine.size(), 99);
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
        QCOMPARE(dotText(NetworkGraph()), QByteArray("strict digraph {\n}\n"));
    }

    // graphviz's own parser reads every label back as written, whatever it holds.
    void dotReadByGraphviz()
    {
        const QString dot = QStandardPaths::findExecutable(QStringLiteral("dot"));
        if (dot.isEmpty())
            QSKIP("graphviz is not installed");
        const QStringList labels{"plain",     "with blank", "a\"quote", "colon:here", "line\nfeed", "carriage\rreturn",
                                 "graph",     "Node",       "STRICT",   "12",         "-1.5",       "1e5",
                                 "trailing\\", "café",      "",         "{}[];=,"};
        std::vector<GraphNodeEntry> entries;
        for (int i = 0; i < labels.size(); ++i)
            entries.push_back({CellValue::fromInteger(i), CellValue::fromText(labels.at(i).toStdString()), {}});
        const NetworkGraph graph = NetworkGraph::fromLists(entries, {{CellValue::fromInteger(0), CellValue::fromInteger(1), "F"}},
                                                           NetworkGraph::Kind::Directed);
        const QString path = m_work->filePath(QStringLiteral("hostile.gv"));
        QVERIFY(GraphFileWriter::write(graph, path));
        QProcess process;
        process.start(dot, {QStringLiteral("-Tcanon"), path});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString canon = QString::fromUtf8(process.readAllStandardOutput());
        // graphviz keeps escapes in labels as written; only \" stands for the quote itself.
        for (int i = 0; i < labels.size(); ++i) {
            QString escaped = labels.at(i);
            escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                .replace(QStringLiteral("\""), QStringLiteral("\\\""))
                .replace(QStringLiteral("\n"), QStringLiteral("\\n"))
                .replace(QStringLiteral("\r"), QStringLiteral("\\r"));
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
        const auto factory = panel({{"u1", "m1", "Zürich <&>"}, {"u1", "m1", "Zürich <&>"}, {"u2", "m1", "x\x01y"}});
        QVERIFY(m_db->createGraphTables(kNodes, kEdges, {"user", "mention"}, {"mention", "user"}, {"place"},
                                        {false, false}, {false, false}));
        QVERIFY(factory->output_graph_results(QStringLiteral("F")));
        const NetworkGraph graph = build(multi);
        QCOMPARE(int(graph.pairs().size()), pairs);
        const QString path = m_work->filePath(file);
        QVERIFY(GraphFileWriter::write(graph, path));
        const XmlGraph read = readXmlGraph(path);
        QCOMPARE(read.nodes, 3);
        QCOMPARE(read.labels, (QStringList{"m1", "u1", "u2"}));
        QCOMPARE(read.weightSum, 6.0);
        QCOMPARE(read.direction, multi ? QStringLiteral("undirected") : QStringLiteral("directed"));
        QVERIFY(read.attributeValues.contains(QStringLiteral("Zürich <&>")));
        QVERIFY(read.attributeValues.contains(QStringLiteral("x\uFFFDy")));
    }

    void unwritableFileFails()
    {
        QString error;
        QVERIFY(!GraphFileWriter::write(NetworkGraph(), m_work->filePath(QStringLiteral("missing/dir/net.gv")), &error));
        QVERIFY(!error.isEmpty());
    }

    void layout_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::newRow("exact variant") << 30;
        QTest::newRow("grid variant") << NetworkLayout::GridThreshold + 50;
    }

    // Every node gets a finite position, and two layouts start from different random positions.
    void layout()
    {
        QFETCH(int, nodes);
        std::vector<int> ends;
        for (int i = 0; i + 1 < nodes; ++i)
            ends.insert(ends.end(), {i, i + 1});
        const std::vector<QPointF> first = NetworkLayout::fruchtermanReingold(nodes, ends, true, 50);
        const std::vector<QPointF> second = NetworkLayout::fruchtermanReingold(nodes, ends, true, 50);
        QCOMPARE(int(first.size()), nodes);
        for (const QPointF &p : first)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        QVERIFY(first != second);
        QVERIFY(NetworkLayout::fruchtermanReingold(0, {}, true, 50).empty());
    }
};

QTEST_MAIN(TestGraphExport)
#include "tst_GraphExport.moc"
