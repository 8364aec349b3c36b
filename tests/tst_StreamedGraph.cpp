// SPDX-License-Identifier: GPL-3.0-or-later
// A network too large for memory is built in a scratch database and listed from it: its DOT, GEXF
// and GraphML files must be the very bytes the in-memory network writes from the same graph tables.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "database/SqlConnection.h"
#include "exports/GraphFileWriter.h"
#include "exports/GraphPseudonyms.h"
#include "exports/NetworkGraph.h"
#include "exports/NetworkSave.h"
#include "exports/Pseudonymiser.h"
#include "exports/StreamedGraph.h"
#include "WorkingDatabaseFixture.h"

namespace {

const QStringList kColumns{"user", "mention", "tags", "place", "time", "text"};
const QString kAll = QStringLiteral("SELECT * FROM \"input\"");

// Lists at both ends, repeats, a number and its text, an empty and a NULL end, a self-loop, an
// undated and an unreadable time, a place per row; #e and #f first meet in the order opposite to
// their nodes' places.
QList<QVariantList> postRows()
{
    // The first row gives u1 to m1 twice, so repeats within one list are covered, and the seventh
    // row, u4 naming itself, is the self-loop that saveChoosesByBudget's DOT check relies on.
    return {{"u1", R"(["m1", "m2", "m1"])", R"(["#a", "#b", "#c"])", "Zürich <&>", "2020-01-01T10:00:00Z", "hi @m1"},
            {"u1", "m1", R"(["#a"])", "Bern", "2020-01-03T10:00:00Z", "again @m1"},
            {"u2", R"(["u1"])", R"(["#b", "#a"])", "x\x01y", "2020-01-02T08:30:00.250Z", "to @u1"},
            {"12", 12, R"([])", 3.5, "2020-01-05T00:00:00Z", "numbers"},
            {"u3", "", R"(["#c"])", QVariant(), "not a date", "empty"},
            {"u3", QVariant(), R"(["#f"])", 7, QVariant(), "null"},
            {"u4", "u4", R"(["#d", "#d"])", "Genève", "2020-01-04T12:00:00Z", "me @u4"},
            {"m1", R"(["u2", "12"])", R"(["#g", "#e", "#f"])", "Bern", "2020-01-06T12:00:00Z", "back"}};
}

// Many nodes: from 100 node entries on, every node is black.
QList<QVariantList> manyRows()
{
    // 150 users u0 to u149, each naming one of seven mentions m0 to m6, give 157 node entries,
    // past the hundred at which nodes turn black; tags and time are NULL, and place holds the
    // row's number.
    QList<QVariantList> rows;
    for (int i = 0; i < 150; ++i)
        rows.append({QStringLiteral("u%1").arg(i), QStringLiteral("m%1").arg(i % 7), QVariant(), i, QVariant(), "t"});
    return rows;
}

// One data row of sameFilesAsInMemory; request() turns it into the NetworkRequest that both graphs
// are built from.
struct NetworkCase {
    QList<QVariantList> rows;
    QList<GraphRelationship> relationships;
    QStringList attributes;
    QString timeColumn;
    // Copied into request.duplicates, which also decides the graph kind through
    // NetworkGraph::kindFor.
    bool duplicates = false;
    // Copied into the request's options as entryTimes.
    bool spells = false;
    /// Each filter's rows (a WHERE clause, empty for all) and its name.
    QList<std::pair<QString, QString>> filters{{QString(), QStringLiteral("F")}};
    // When set, pseudonym settings are saved for the user and mention columns, and both graphs get
    // the same Pseudonymiser.
    bool pseudonymise = false;
    /// A statement run on the filled tables, to make them disagree.
    QString afterFill;
};

// Leaves the time column empty, duplicates, spells and pseudonymise off, and the single unfiltered
// filter "F".
NetworkCase networkOf(const QList<QVariantList> &rows, const QList<GraphRelationship> &relationships,
                      const QStringList &attributes = {})
{
    NetworkCase network;
    network.rows = rows;
    network.relationships = relationships;
    network.attributes = attributes;
    return network;
}

// Passes sourceLabel third, a fixed false fourth, and the name (empty by default) last.
GraphRelationship relationship(const QString &source, const QString &target, const QString &name = QString(),
                               bool sourceLabel = false)
{
    return GraphRelationship{source, target, sourceLabel, false, name};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields the marker "(missing)" rather than an empty array, so it
    // cannot match a real file; sameFilesAsInMemory also rejects the marker for the in-memory
    // side.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a NetworkCase as a data column.
Q_DECLARE_METATYPE(NetworkCase)

class TestStreamedGraph : public QObject
{
    Q_OBJECT

private:
    // Made in init and destroyed in cleanup, so each test function has its own working database;
    // m_db points into it and is only valid between the two.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    DBHelper *m_db = nullptr;

    // Both graphs read the fixed tables graphView_Nodes and graphView_Edges, the same ones
    // afterFill writes into; a filter such as {"\"place\" = 'Bern'", "Bern"} becomes SELECT * FROM
    // "input" WHERE "place" = 'Bern', named Bern.
    NetworkRequest request(const NetworkCase &network) const
    {
        NetworkRequest request;
        request.nodeTable = QStringLiteral("graphView_Nodes");
        request.edgeTable = QStringLiteral("graphView_Edges");
        request.relationships = network.relationships;
        request.attributeColumns = network.attributes;
        request.timeColumn = network.timeColumn;
        for (const auto &[where, name] : network.filters)
            request.sources.append({where.isEmpty() ? kAll : kAll + QStringLiteral(" WHERE ") + where, name});
        request.duplicates = network.duplicates;
        request.options.entryTimes = network.spells;
        return request;
    }

    // Runs `work` as the save's job runs it: on a connection of its own.
    void runJob(const std::function<void(JobContext &)> &work) const
    {
        // The connection is closed when runJob returns, and callers read whatever `work` stored
        // right after the call.
        SqlConnection connection(m_db->databasePath(), QStringLiteral("streamed-graph-test"));
        JobRunner::runHere(connection.name(), work);
    }

    // The three files of `listing`, keyed by their extension.
    QMap<QString, QByteArray> files(const GraphListing &listing, const QString &stem) const
    {
        QMap<QString, QByteArray> written;
        // Both graphs are written under the same three extensions, so the expected and actual maps
        // have the same keys.
        for (const QString &extension : {QStringLiteral("gv"), QStringLiteral("gexf"), QStringLiteral("graphml")}) {
            const QString path = m_work->filePath(stem + QLatin1Char('.') + extension);
            QString error;
            // A failed write only warns; contents then finds no file and returns "(missing)",
            // which the later comparison catches.
            if (!GraphFileWriter::write(listing, path, &error))
                qWarning("%s not written: %s", qPrintable(path), qPrintable(error));
            written.insert(extension, contents(path));
        }
        return written;
    }

    // Files beside the working database other than its own.
    QStringList scratchFiles() const
    {
        const QFileInfo working(m_db->databasePath());
        // Matches hidden files whose names contain "network" in the directory of the working
        // database, which is where the streamed build's scratch database would be left.
        return working.absoluteDir().entryList({QStringLiteral(".*network*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void init()
    {
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
    }

    void cleanup()
    {
        // The memory row budget is a static setting that saveChoosesByBudget and stopGivesNothing
        // change; without this reset a later test would keep their budget of 3 or 0.
        NetworkSave::setMemoryRows(NetworkSave::DefaultMemoryRows);
        m_work.reset();
    }

    void sameFilesAsInMemory_data()
    {
        QTest::addColumn<NetworkCase>("network");
        const QStringList place{QStringLiteral("place"), QStringLiteral("text")};
        NetworkCase directed = networkOf(postRows(), {relationship("user", "mention")}, place);
        QTest::newRow("directed, lists at the target, attributes") << directed;

        // Two named relationships in opposite directions, and three filters that overlap: every
        // row, the rows of u1 and m1, and the two Bern rows.
        NetworkCase kinds = directed;
        kinds.relationships = {relationship("user", "mention", "mention"), relationship("mention", "user", "reply")};
        kinds.filters = {{QString(), "all"}, {"\"user\" IN ('u1', 'm1')", "some"}, {"\"place\" = 'Bern'", "Bern"}};
        QTest::newRow("two kinds from three filters") << kinds;

        // The same column at both ends, so tags that share a row are linked without direction.
        NetworkCase tags = networkOf(postRows(), {relationship("tags", "tags")});
        QTest::newRow("co-occurrence, undirected") << tags;

        NetworkCase parallel = directed;
        parallel.duplicates = true;
        // The u1 filter repeats rows the "all" filter already holds, so the same pair gets edges
        // from both filters.
        parallel.filters = {{QString(), "all"}, {"\"user\" = 'u1'", "u1"}};
        QTest::newRow("parallel edges with keys") << parallel;

        // Built on the two-kind, three-filter case; its time column holds undated and unreadable
        // values, which undatedEdgeRows must count alike in both graphs.
        NetworkCase timed = kinds;
        timed.timeColumn = QStringLiteral("time");
        timed.spells = true;
        QTest::newRow("timed, with spells") << timed;

        NetworkCase labelled = networkOf(postRows(), {relationship("user", "mention", QString(), true)}, place);
        QTest::newRow("filter label on the source") << labelled;

        NetworkCase many = networkOf(manyRows(), {relationship("user", "mention")}, {QStringLiteral("place")});
        QTest::newRow("over a hundred entries: black nodes") << many;

        NetworkCase pseudonymised = directed;
        pseudonymised.pseudonymise = true;
        QTest::newRow("pseudonymised") << pseudonymised;

        NetworkCase disagreeing = directed;
        // Adds an edge row whose source has no node entry and one whose target list names only
        // unknown ends, both under the filter name "F".
        disagreeing.afterFill = QStringLiteral("INSERT INTO \"graphView_Edges\" VALUES ('ghost', 'm1', 'F', 0, NULL), "
                                               "('u1', '[\"ghost\", \"spook\"]', 'F', 0, NULL)");
        QTest::newRow("edge ends without a node entry") << disagreeing;
    }

    void sameFilesAsInMemory()
    {
        QFETCH(NetworkCase, network);
        m_work->fillInput(kColumns, network.rows);
        NetworkRequest asked = request(network);
        if (network.pseudonymise) {
            QVERIFY(Pseudonymiser::saveSettings(
                *m_db, PseudonymSettings{true, {QStringLiteral("user"), QStringLiteral("mention")}, {QStringLiteral("text")}}));
            // One shared Pseudonymiser, so the in-memory and the streamed graph use the same
            // mapping.
            asked.pseudonyms = std::make_shared<Pseudonymiser>(Pseudonymiser::fromDatabase(m_db->database()));
            QVERIFY(asked.pseudonyms->isActive());
        }
        GraphTables tables;
        // The tables are filled as the save's job fills them, on the job's own connection.
        runJob([&](JobContext &job) { QVERIFY(NetworkGraph::fillTables(*m_db, asked, job, tables)); });
        // Runs after filling and before either graph reads the tables, so both see the same
        // disagreement.
        if (!network.afterFill.isEmpty())
            QVERIFY(m_db->executeQuery(network.afterFill).isActive());
        // The job's connection ended with runJob, so the tables stop naming it before the two
        // graphs read them.
        tables.setConnection(QString());
        const NetworkGraph::Kind kind = NetworkGraph::kindFor(asked.duplicates, asked.relationships);

        // The in-memory graph gets its pseudonyms applied afterwards, while the streamed one takes
        // them in build; the files must still match.
        NetworkGraph inMemory = NetworkGraph::fromTables(*m_db, tables, kind, asked.options);
        if (asked.pseudonyms)
            QVERIFY(GraphPseudonyms::apply(*m_db, tables, *asked.pseudonyms, inMemory));
        const std::unique_ptr<StreamedGraph> streamed =
            StreamedGraph::build(*m_db, tables, kind, asked.options, asked.pseudonyms);
        QVERIFY(streamed);
        // Guards against two near-empty graphs matching trivially.
        QVERIFY(inMemory.nodeCount() > 2);

        // Counts are compared before the bytes, so a mismatch shows which tally differs.
        QCOMPARE(streamed->nodeCount(), inMemory.nodeCount());
        QCOMPARE(streamed->drawnEdgeCount(), inMemory.drawnEdgeCount());
        QCOMPARE(streamed->typedEdgeCount(), inMemory.typedEdgeCount());
        QCOMPARE(streamed->edgeRowsLeftOut(), inMemory.edgeRowsLeftOut());
        QCOMPARE(streamed->undatedEdgeRows(), inMemory.undatedEdgeRows());
        const QMap<QString, QByteArray> expected = files(inMemory, QStringLiteral("memory"));
        const QMap<QString, QByteArray> actual = files(*streamed, QStringLiteral("streamed"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(!it.value().isEmpty() && it.value() != "(missing)", qPrintable(it.key()));
            // Compared as text so that a failure prints readable file contents.
            QCOMPARE(QString::fromUtf8(actual.value(it.key())), QString::fromUtf8(it.value()));
        }
    }

    // The save picks memory up to its budget and the scratch file past it, and leaves no scratch file.
    void saveChoosesByBudget_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("streamed");
        // The default budget holds these eight rows in memory; a budget of 3 forces the scratch
        // database.
        QTest::newRow("within the budget: in memory") << NetworkSave::DefaultMemoryRows << false;
        QTest::newRow("past the budget: streamed") << qint64(3) << true;
    }

    void saveChoosesByBudget()
    {
        QFETCH(qint64, budget);
        QFETCH(bool, streamed);
        m_work->fillInput(kColumns, postRows());
        NetworkSave::setMemoryRows(budget);
        const NetworkRequest asked = request(networkOf(postRows(), {relationship("user", "mention")}));
        QByteArray dot;
        runJob([&](JobContext &job) {
            const std::unique_ptr<GraphListing> listing = NetworkSave::build(*m_db, asked, job);
            QVERIFY(listing);
            // Only the streamed build returns a StreamedGraph, so the cast shows which path the
            // save chose.
            QCOMPARE(dynamic_cast<const StreamedGraph *>(listing.get()) != nullptr, streamed);
            // The files are written inside the job, while the listing still exists.
            dot = files(*listing, QStringLiteral("saved")).value(QStringLiteral("gv"));
        });
        QVERIFY2(dot.startsWith("digraph {\n"), dot.constData()); // u4 mentions itself
        QVERIFY(dot.contains("[color=grey]"));
        // Once the listing is gone, no scratch database may remain beside the working one.
        QVERIFY(scratchFiles().isEmpty());
    }

    // The preview holds the whole network: past its limit it builds none and says why.
    void previewRefusesPastItsLimit()
    {
        m_work->fillInput(kColumns, postRows());
        const NetworkRequest asked = request(networkOf(postRows(), {relationship("user", "mention")}));
        QString error;
        // Both flags start at the value that fails the test, so a job that never ran cannot pass.
        bool within = false;
        bool past = true;
        runJob([&](JobContext &job) {
            // A limit of 1000 holds the network and needs no error text; a limit of 3 must refuse
            // it and explain why in `error`.
            within = NetworkGraph::build(*m_db, asked, job, nullptr, 1000).has_value();
            past = NetworkGraph::build(*m_db, asked, job, &error, 3).has_value();
        });
        QVERIFY(within);
        QVERIFY(!past);
        QVERIFY2(error.contains(QStringLiteral("too large to preview")), qPrintable(error));
    }

    // A raised stop gives no network and leaves no scratch file behind.
    void stopGivesNothing()
    {
        m_work->fillInput(kColumns, manyRows());
        // Reset to the default by cleanup.
        NetworkSave::setMemoryRows(0);
        const NetworkRequest asked = request(networkOf(manyRows(), {relationship("user", "mention")}));
        // The stop is raised before the build starts, so the build must give up and return null.
        std::atomic<bool> stop{true};
        GraphTables tables;
        runJob([&](JobContext &job) { QVERIFY(NetworkGraph::fillTables(*m_db, asked, job, tables)); });
        tables.setConnection(QString());
        QVERIFY(!StreamedGraph::build(*m_db, tables, NetworkGraph::Kind::Directed, {}, {}, &stop));
        QVERIFY(scratchFiles().isEmpty());
    }
};

QTEST_MAIN(TestStreamedGraph)
#include "tst_StreamedGraph.moc"
