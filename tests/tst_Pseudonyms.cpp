// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudonymised exports: names replaced in the data, network and map files, the same name the same
// pseudonym everywhere, another working database other pseudonyms, nothing out in the clear.
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

#include "WorkingDatabaseFixture.h"
#include "database/DBHelper.h"
#include "database/groups/GraphTables.h"
#include "exports/DataExporter.h"
#include "exports/FilterReport.h"
#include "exports/GeoExporter.h"
#include "exports/GraphFileWriter.h"
#include "exports/GraphPseudonyms.h"
#include "exports/NetworkGraph.h"
#include "exports/Pseudonymiser.h"
#include "search/FilterFactory.h"

namespace {

// Columns of the fixture's input table, in the order the rows below give their cells.
const QStringList kColumns{QStringLiteral("user"), QStringLiteral("mention"), QStringLiteral("text"),
                           QStringLiteral("lat"), QStringLiteral("lon")};
// The settings are switched on, with user and mention as account columns; text is the third list's
// single entry.
const PseudonymSettings kSettings{true, {QStringLiteral("user"), QStringLiteral("mention")}, {QStringLiteral("text")}};
// Every name of the fixture, in any letter case, as a word of its own.
const QRegularExpression kNames(QStringLiteral("(?<![\\w])(ann|bob|carla|émile)(?![\\w])"),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

} // namespace

class TestPseudonyms : public QObject
{
    Q_OBJECT

private:
    // A fresh working database per test slot, built in init and dropped in cleanup.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    // Borrowed from m_work. It is cleared before m_work is reset, so it never outlives the
    // fixture.
    DBHelper *m_db = nullptr;

    // The rows mix letter cases, a JSON array of mentions, an e-mail address containing "@", and a
    // full-width "@" (U+FF20) before a capitalised accented name. Each of these is a case the
    // pseudonymiser must handle.
    void fill(WorkingDatabaseFixture &work)
    {
        work.fillInput(kColumns,
                       {{"Ann", R"(["bob", "Carla"])", "RT @Bob: hi @carla, from @ANN. x@dave.org", 10.5, 20.5},
                        {"bob", R"(["ann"])", "@Ann thanks", 11, 21},
                        {QStringLiteral("\u00c9mile"), R"(["\u00e9mile", "ann"])", QStringLiteral("\uff20\u00c9mile bonjour"), 12, 22}});
    }

    // A failed export only warns. It still returns the path, and the caller's non-empty check on
    // the file then reports the failure with the path.
    QString exportData(const QString &name, const QStringList &columns)
    {
        DataExporter exporter(m_db->database(), QStringLiteral("input"));
        exporter.setPseudonymise(true);
        const QString path = m_work->filePath(name);
        const ExportResult result = exporter.exportFile(columns, path);
        if (!result.ok || !result.pseudonymised)
            qWarning("data export failed: %s", qPrintable(result.message));
        return path;
    }

    QString exportNetwork(const QString &name)
    {
        // A user filter with no terms, combined with "OR", selects every row as the base for the
        // graph tables.
        FilterFactory panel(m_db, QStringLiteral("user"));
        if (!panel.create_unique_table(false))
            qFatal("filter table not created");
        panel.populate_filter_table({}, QString(), QStringLiteral("OR"), true);
        GraphRelationship relationship;
        relationship.source = QStringLiteral("user");
        relationship.target = QStringLiteral("mention");
        // The graph is built with one user-to-mention relationship and the text column as an
        // attribute.
        if (!m_db->graphTables().create(*m_db, QStringLiteral("graphNodes"), QStringLiteral("graphEdges"),
                                        {relationship}, {QStringLiteral("text")}, QString())
            || !panel.output_graph_results(QStringLiteral("F")))
            qFatal("graph tables not written");
        NetworkGraph graph = NetworkGraph::fromTables(*m_db, m_db->graphTables(), NetworkGraph::Kind::Directed);
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        // Pseudonyms are applied to the graph in memory and its tables before any file is written.
        if (!GraphPseudonyms::apply(*m_db, m_db->graphTables(), pseudonyms, graph))
            qFatal("network not pseudonymised");
        const QString path = m_work->filePath(name);
        QString error;
        if (!GraphFileWriter::write(graph, path, &error))
            qWarning("network not written: %s", qPrintable(error));
        return path;
    }

    QString exportMap(const QString &name, const QString &labelColumn)
    {
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        const QString path = m_work->filePath(name);
        GeoExporter exporter(path, DataExporter::extensionOf(path));
        // The label column's role decides how each label is rewritten. As account names, user
        // labels are replaced whole; text labels only have their mentions replaced.
        exporter.setPseudonyms(&pseudonyms, pseudonyms.roleOf(labelColumn));
        if (!exporter.open())
            qFatal("map file not opened");
        QSqlQuery rows = m_db->executeQuery(
            QStringLiteral("SELECT lat, lon, \"%1\", key FROM input ORDER BY key").arg(labelColumn));
        while (rows.next()) {
            GeoPoint point;
            point.lat = CellValue::fromReal(rows.value(0).toDouble());
            point.lon = CellValue::fromReal(rows.value(1).toDouble());
            point.label = CellValue::fromText(rows.value(2).toString().toStdString());
            point.key = rows.value(3).toLongLong();
            exporter.addPoint("F", point);
        }
        const ExportResult result = exporter.finish();
        if (!result.ok || !result.pseudonymised)
            qWarning("map export failed: %s", qPrintable(result.message));
        return path;
    }

    // Returns an empty string when the file cannot be opened, which the callers treat as a failed
    // export.
    static QString contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void init()
    {
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
        fill(*m_work);
        // Saving the settings gives this database its key; without it no pseudonymiser would be
        // active.
        QVERIFY(Pseudonymiser::saveSettings(*m_db, kSettings));
    }

    void cleanup()
    {
        m_db = nullptr;
        m_work.reset();
    }

    // The filter report names no one: a names search on an account column, "@name" in a panel's
    // name and in a text search's terms all become the pseudonyms the exports use.
    void theReportNamesNoOne()
    {
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        QVERIFY(pseudonyms.isActive());
        FilterReport::Panel names;
        names.name = QStringLiteral("posts of @ann");
        names.column = QStringLiteral("user");
        names.settings = {{QStringLiteral("terms"), QStringLiteral("ann, Bob")}, {QStringLiteral("case"), QStringLiteral("off")}};
        FilterReport::Panel text;
        text.name = QStringLiteral("mentions");
        text.column = QStringLiteral("text");
        text.settings = {{QStringLiteral("terms"), QStringLiteral("@carla, hello")}};
        QList<FilterReport::Panel> panels{names, text};
        // Panels are rewritten in place: names in account-column terms, and "@name" in panel names
        // and text terms. Separators, other words and non-search settings such as "off" stay as
        // they are.
        FilterReport::pseudonymise(panels, pseudonyms);
        for (const FilterReport::Panel &panel : std::as_const(panels)) {
            QVERIFY2(!kNames.match(panel.name).hasMatch(), qPrintable(panel.name));
            for (const auto &[label, value] : panel.settings)
                QVERIFY2(!kNames.match(value).hasMatch(), qPrintable(label + QLatin1Char('=') + value));
        }
        // Worked case: "posts of @ann" keeps "posts of @" and replaces "ann" with its pseudonym.
        QCOMPARE(panels[0].name, QStringLiteral("posts of @") + pseudonyms.pseudonym(QStringLiteral("ann")));
        QCOMPARE(panels[0].settings[0].second,
                 pseudonyms.pseudonym(QStringLiteral("ann")) + QStringLiteral(", ") + pseudonyms.pseudonym(QStringLiteral("Bob")));
        QCOMPARE(panels[0].settings[1].second, QStringLiteral("off"));
        // In the text panel only the "@carla" term changes, and "hello" is kept.
        QCOMPARE(panels[1].settings[0].second, QStringLiteral("@") + pseudonyms.pseudonym(QStringLiteral("carla")) + QStringLiteral(", hello"));
    }

    // Each export names ann and bob only by their pseudonyms, which are the same in every file;
    // "@name" inside a text column is replaced too, and the working data keeps its names.
    void everyExportUsesThePseudonyms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("mentionsInText"); // the file holds the text column

        QTest::newRow("data CSV") << "data" << "out.csv" << true;
        QTest::newRow("data JSON Lines") << "data" << "out.jsonl" << true;
        QTest::newRow("data text") << "data" << "out.txt" << true;
        QTest::newRow("network GEXF") << "network" << "out.gexf" << true;
        QTest::newRow("network GraphML") << "network" << "out.graphml" << true;
        QTest::newRow("network DOT") << "network" << "out.dot" << false;
        QTest::newRow("map table, account labels") << "map-user" << "map.tsv" << false;
        QTest::newRow("map GeoJSON, text labels") << "map-text" << "map.geojson" << true;
    }

    void everyExportUsesThePseudonyms()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(bool, mentionsInText);
        QString path;
        // The kind column chooses the exporter; map kinds also choose whether user or text
        // supplies the point labels.
        if (kind == QLatin1String("data"))
            path = exportData(file, {QStringLiteral("user"), QStringLiteral("mention"), QStringLiteral("text")});
        else if (kind == QLatin1String("network"))
            path = exportNetwork(file);
        else
            path = exportMap(file, kind == QLatin1String("map-user") ? QStringLiteral("user") : QStringLiteral("text"));
        const QString written = contents(path);
        QVERIFY2(!written.isEmpty(), qPrintable(path));
        const QRegularExpressionMatch leak = kNames.match(written);
        // The leak message names the file and the first name found in clear.
        QVERIFY2(!leak.hasMatch(), qPrintable(QStringLiteral("%1 leaks %2").arg(file, leak.captured())));

        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        // The two account pseudonyms are only required where account names are written. The
        // text-labelled map is checked only through its mentions.
        if (kind != QLatin1String("map-text")) {
            QVERIFY(written.contains(pseudonyms.pseudonym(QStringLiteral("ann"))));
            QVERIFY(written.contains(pseudonyms.pseudonym(QStringLiteral("bob"))));
        }
        if (mentionsInText) {
            QVERIFY(written.contains(QStringLiteral("x@dave.org"))); // an e-mail address is no mention
            // "@Bob" maps to the same pseudonym as "bob", since the lookup ignores case.
            QVERIFY(written.contains(QLatin1Char('@') + pseudonyms.pseudonym(QStringLiteral("Bob"))));
            QVERIFY(written.contains(QStringLiteral("\uff20") + pseudonyms.pseudonym(QStringLiteral("\u00e9mile"))));
        }
        // The working data is not changed.
        QSqlQuery first = m_db->executeQuery(QStringLiteral("SELECT user, text FROM input ORDER BY key LIMIT 1"));
        QVERIFY(first.next());
        QCOMPARE(first.value(0).toString(), QStringLiteral("Ann"));
        QVERIFY(first.value(1).toString().startsWith(QStringLiteral("RT @Bob:")));
    }

    // A name is one pseudonym whatever its case or "@"; the same database gives it again, another
    // database another.
    void pseudonymsAreStablePerDatabase()
    {
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        QVERIFY(pseudonyms.isActive());
        const QString ann = pseudonyms.pseudonym(QStringLiteral("ann"));
        // A pseudonym is "u_" followed by twelve lowercase hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^u_[0-9a-f]{12}$")).match(ann).hasMatch());
        QCOMPARE(pseudonyms.pseudonym(QStringLiteral("ANN")), ann);
        // A leading "@" is kept, and only the name behind it is replaced.
        QCOMPARE(pseudonyms.pseudonym(QStringLiteral("@Ann")), QLatin1Char('@') + ann);
        // The empty name stays empty rather than getting a pseudonym.
        QCOMPARE(pseudonyms.pseudonym(QString()), QString());
        QVERIFY(pseudonyms.pseudonym(QStringLiteral("bob")) != ann);
        QCOMPARE(Pseudonymiser::fromDatabase(m_db->database()).pseudonym(QStringLiteral("ann")), ann);
        // Saving the settings again keeps the key.
        QVERIFY(Pseudonymiser::saveSettings(*m_db, kSettings));
        QCOMPARE(Pseudonymiser::fromDatabase(m_db->database()).pseudonym(QStringLiteral("ann")), ann);

        // A new load empties the working database: the next one gets a key of its own.
        m_db->dropTables();
        fill(*m_work);
        QVERIFY(Pseudonymiser::saveSettings(*m_db, kSettings));
        const QString other = Pseudonymiser::fromDatabase(m_db->database()).pseudonym(QStringLiteral("ann"));
        QVERIFY(other.startsWith(QStringLiteral("u_")));
        QVERIFY(other != ann);
    }

    void mentionsInTextAreReplaced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // {name} stands for the name's pseudonym

        QTest::newRow("retweet") << "RT @Bob: hi" << "RT @{bob}: hi";
        QTest::newRow("several, punctuation after") << "(@ann_1), @Carla!" << "(@{ann_1}), @{carla}!";
        QTest::newRow("e-mail address kept") << "mail x@dave.org" << "mail x@dave.org";
        QTest::newRow("lone marks kept") << "@ and @@ann" << "@ and @@{ann}";
        QTest::newRow("full-width mark, accented name") << QStringLiteral("\uff20\u00c9mile!")
                                                        << QStringLiteral("\uff20{\u00e9mile}!");
        QTest::newRow("no mention") << QStringLiteral("caf\u00e9 \uff21") << QStringLiteral("caf\u00e9 \uff21");
    }

    void mentionsInTextAreReplaced()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_db->database());
        static const QRegularExpression placeholder(QStringLiteral("\\{([^}]*)\\}"));
        QString want = expected;
        // Each pass re-searches from the start and replaces one "{name}" with that name's
        // pseudonym. The loop ends because pseudonyms contain no braces. Worked case: "(@{ann_1})"
        // becomes "(@" + pseudonym("ann_1") + ")".
        for (QRegularExpressionMatch m = placeholder.match(want); m.hasMatch(); m = placeholder.match(want))
            want.replace(m.capturedStart(), m.capturedLength(), pseudonyms.pseudonym(m.captured(1)));
        QCOMPARE(pseudonyms.rewriteText(text), want);
    }

    // An export asked to pseudonymise that cannot (settings off or no key) writes no file at all.
    void noKeyNoFile()
    {
        // Turning the settings off, with no text columns, makes the pseudonymiser unable to act
        // for this export.
        QVERIFY(Pseudonymiser::saveSettings(*m_db, PseudonymSettings{false, kSettings.accountColumns, {}}));
        DataExporter exporter(m_db->database(), QStringLiteral("input"));
        exporter.setPseudonymise(true);
        const QString path = m_work->filePath(QStringLiteral("refused.csv"));
        const ExportResult result = exporter.exportFile({QStringLiteral("user")}, path);
        QVERIFY(!result.ok);
        // A refused export must leave no file, not even an empty or partial one.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestPseudonyms)
#include "tst_Pseudonyms.moc"
