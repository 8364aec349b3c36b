// SPDX-License-Identifier: GPL-3.0-or-later
// Field discovery: merging records into one structure, the scan limit, BSON input and bad files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <bson/bson.h>

#include "loading/JsonFieldTree.h"

namespace {

// Uses TAVRICK_CORPUS_DIR when it is set and not empty, otherwise the compile-time default; the
// corpus tests skip if the folder is missing.
QString corpusDir()
{
    const QString env = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : env;
}

// One BSON document made by libbson from relaxed extended JSON.
QByteArray bsonOf(const char *json)
{
    bson_error_t error;
    // A length of -1 makes libbson read up to the NUL terminator. A JSON fixture that does not
    // parse aborts the whole run, not just one test.
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(json), -1, &error);
    if (!doc)
        qFatal("bad BSON fixture: %s", error.message);
    // Copies the complete document, including its length prefix, before the bson_t is freed.
    // Joining several results gives the back-to-back document stream that a .bson file holds.
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), int(doc->len));
    bson_destroy(doc);
    return bytes;
}

// Numbered lines {"<key>": n}, with chosen keys at chosen 1-based line numbers.
QByteArray jsonLines(int count, const QByteArray &key, const QMap<int, QByteArray> &special = {})
{
    // Line n is {"key": n} unless special maps n to another key. For example, jsonLines(3, "k",
    // {{2, "x"}}) gives {"k": 1}, {"x": 2} and {"k": 3}, each followed by a newline.
    QByteArray text;
    for (int line = 1; line <= count; ++line)
        text += "{\"" + special.value(line, key) + "\": " + QByteArray::number(line) + "}\n";
    return text;
}

} // namespace

class TestJsonFieldTree : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the fixtures f1, f2 and so on, so files written within one run never overwrite each
    // other.
    int m_fileCount = 0;

    QString write(const QByteArray &bytes, const QString &suffix = QStringLiteral(".jsonl"))
    {
        QFile f(m_dir.filePath(QStringLiteral("f%1%2").arg(++m_fileCount).arg(suffix)));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return f.fileName();
    }

    // Paths come back in the same order as the contents, and the scan-limit tests rely on that
    // because files are read in list order.
    QStringList writeAll(const QByteArrayList &contents, const QString &suffix = QStringLiteral(".jsonl"))
    {
        QStringList paths;
        for (const QByteArray &bytes : contents)
            paths << write(bytes, suffix);
        return paths;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void mergedPaths_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("paths");
        // Leaf paths are key chains joined by the separator. Objects inside a list add their keys
        // under the list's own key, giving e_f and e_g.
        QTest::newRow("objects, lists of numbers and lists of objects")
            << QByteArray("{\"a\": 1, \"b\": {\"c\": \"x\"}}\n"
                          "{\"b\": {\"d\": [1, 2]}, \"e\": [{\"f\": 1}, {\"g\": 2}]}\n")
            << QStringList{"a", "b_c", "b_d", "e_f", "e_g"};
        // Sorting is by code point: "Zeta" (0x5A) comes before "alpha" (0x61), and "été" (0xE9)
        // comes last.
        QTest::newRow("keys in code point order, upper case first")
            << QByteArray("{\"alpha\": 1, \"\xc3\xa9t\xc3\xa9\": 2, \"Zeta\": 3, \"zeta\": 4}")
            << QStringList{"Zeta", "alpha", "zeta", QStringLiteral("\u00e9t\u00e9")};
        // A key seen first as null and later as an object ends up with only the object's leaves,
        // so k itself is not listed.
        QTest::newRow("null, then an object") << QByteArray("{\"k\": null}\n{\"k\": {\"x\": 1, \"w\": 2}}")
                                              << QStringList{"k_w", "k_x"};
        // Once a key has children, a later scalar value for it does not turn it back into a leaf.
        QTest::newRow("an object, then a scalar") << QByteArray("{\"k\": {\"x\": 1}}\n{\"k\": \"flat\"}")
                                                  << QStringList{"k_x"};
        QTest::newRow("a blank last line changes nothing") << QByteArray("{\"a\": {\"b\": 1}}\n\n")
                                                           << QStringList{"a_b"};
        QTest::newRow("empty containers and lists of scalars are leaves")
            << QByteArray("{\"o\": {}, \"l\": [], \"s\": [1, \"x\", null]}") << QStringList{"l", "o", "s"};
        QTest::newRow("nested lists gather under the outer key")
            << QByteArray("{\"m\": [[{\"x\": 1}], [{\"y\": 2}, [{\"z\": 3}]]]}") << QStringList{"m_x", "m_y", "m_z"};
        // The incomplete "{\"b\":" line and "not json" are dropped without marking the file as
        // failed, and the line ending in CRLF still parses.
        QTest::newRow("broken lines are skipped") << QByteArray("{\"a\": 1}\n{\"b\":\nnot json\n{\"c\": 1}\r\n")
                                                  << QStringList{"a", "c"};
        QTest::newRow("a list at the top level merges its objects") << QByteArray("[{\"a\": 1}, {\"b\": 2}]")
                                                                    << QStringList{"a", "b"};
        QTest::newRow("scalars at the top level add nothing") << QByteArray("5\n\"x\"\nnull") << QStringList{};
        // Two values under the same key in one object are merged, so neither one replaces the
        // other.
        QTest::newRow("a repeated key merges both values")
            << QByteArray("{\"a\": {\"x\": 1}, \"a\": {\"y\": 1}}") << QStringList{"a_x", "a_y"};
        QTest::newRow("underscores inside keys stay") << QByteArray("{\"user\": {\"screen_name\": \"n\"}}")
                                                      << QStringList{"user_screen_name"};
    }

    void mergedPaths()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, paths);
        JsonFieldTree tree;
        tree.readJsonFiles({write(lines)});
        QCOMPARE(tree.leafPaths(QStringLiteral("_")), paths);
        QVERIFY(tree.failedFiles().isEmpty());
    }

    void nestedStructureKeepsTheLevels()
    {
        JsonFieldTree tree;
        tree.readJsonFiles({write("{\"b\": {\"d\": [1], \"c\": {\"x\": 1}}}")});
        // The children are kept in a sorted std map, so begin() gives "c" before "d".
        const auto &top = tree.mergedJson().children;
        QCOMPARE(top.size(), size_t(1));
        const auto &b = top.at("b").children;
        QCOMPARE(b.size(), size_t(2));
        QCOMPARE(b.begin()->first, std::string("c"));
        // A list of scalars adds no children, so d stays a leaf.
        QVERIFY(b.at("d").children.empty());
        QVERIFY(b.at("c").children.count("x"));
    }

    void scanLimit_data()
    {
        QTest::addColumn<int>("scanSize");
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QStringList>("paths");
        // The limit counts lines across files in list order. The 8000 lines of the first file plus
        // 2000 of the second reach it, so line2000 is kept while line2001, line2002 and the third
        // file are never read.
        QTest::newRow("8000 + 8000 lines: the first file and 2000 lines of the second")
            << int(JsonFieldTree::DefaultScanSize)
            << QByteArrayList{jsonLines(8000, "one", {{8000, "one_last"}}),
                              jsonLines(8000, "two", {{2000, "line2000"}, {2001, "line2001"}, {2002, "line2002"}}),
                              jsonLines(1, "three")}
            << QStringList{"line2000", "one", "one_last", "two"};
        // With a limit of 3, the "a" line, the blank line and "broken" use up all three, so "b"
        // and the next file's "c" are never read.
        QTest::newRow("blank and broken lines use up the limit")
            << 3 << QByteArrayList{"{\"a\": 1}\n\nbroken\n{\"b\": 1}\n", "{\"c\": 1}\n"} << QStringList{"a"};
        // An empty file adds no lines, so a and b from the next file fit within the limit of 2 and
        // c falls outside it.
        QTest::newRow("an empty file uses nothing") << 2 << QByteArrayList{"", "{\"a\": 1}\n{\"b\": 1}\n{\"c\": 1}"}
                                                    << QStringList{"a", "b"};
    }

    void scanLimit()
    {
        QFETCH(int, scanSize);
        QFETCH(QByteArrayList, files);
        QFETCH(QStringList, paths);
        JsonFieldTree tree(scanSize);
        tree.readJsonFiles(writeAll(files));
        QCOMPARE(tree.leafPaths(QStringLiteral("_")), paths);
    }

    // Each readJsonFiles call starts a fresh count, so a limit of 1 lets in the first line of each
    // call: a, then c. The tree keeps what earlier calls merged.
    void limitIsCountedPerScan()
    {
        JsonFieldTree tree(1);
        tree.readJsonFiles({write("{\"a\": 1}\n{\"b\": 1}")});
        tree.readJsonFiles({write("{\"c\": 1}\n{\"d\": 1}")});
        QCOMPARE(tree.leafPaths(QStringLiteral("_")), (QStringList{"a", "c"}));
    }

    void bsonPathsUseTheLoadersSeparator()
    {
        JsonFieldTree tree;
        tree.readBsonFiles({write(bsonOf(R"({"a": 1, "b": {"c": "x"}})")
                                      + bsonOf(R"({"b": {"d": [1, 2]}, "e": [{"f": 1}, {"g": [{"h": null}]}]})"),
                                  QStringLiteral(".bson"))});
        // The separator comes from the leafPaths argument. Here "~" turns a list of objects inside
        // a list of objects into e~g~h.
        QCOMPARE(tree.leafPaths(QStringLiteral("~")), (QStringList{"a", "b~c", "b~d", "e~f", "e~g~h"}));
    }

    void bsonLimitCountsDocuments()
    {
        // The BSON limit counts documents across files: "a" from the first file and "b" from the
        // second fit, and "c" is never read.
        JsonFieldTree tree(2);
        tree.readBsonFiles(writeAll({bsonOf(R"({"a": 1})"), bsonOf(R"({"b": 1})") + bsonOf(R"({"c": 1})")},
                                    QStringLiteral(".bson")));
        QCOMPARE(tree.leafPaths(QStringLiteral("~")), (QStringList{"a", "b"}));
    }

    void unreadableFilesAreSkippedAndNamed_data()
    {
        QTest::addColumn<bool>("bson");
        QTest::newRow("JSON Lines") << false;
        QTest::newRow("BSON") << true;
    }

    void unreadableFilesAreSkippedAndNamed()
    {
        QFETCH(bool, bson);
        const QString missing = m_dir.filePath(QStringLiteral("missing.data"));
        const QString folder = m_dir.filePath(QStringLiteral("folder.data"));
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
        QStringList files{missing, folder};
        JsonFieldTree tree;
        if (bson) {
            // A whole document, then one whose length runs past the end of the file.
            QByteArray cut = bsonOf(R"({"kept": 1})") + bsonOf(R"({"lost": 1})");
            // Dropping the last 3 bytes leaves the second document's length prefix claiming more
            // bytes than the file holds.
            cut.chop(3);
            files << write(cut, QStringLiteral(".bson")) << write(bsonOf(R"({"later": 1})"), QStringLiteral(".bson"));
            tree.readBsonFiles(files);
        } else {
            files << write("{\"kept\": 1}\n") << write("{\"later\": 1}\n");
            tree.readJsonFiles(files);
        }
        QCOMPARE(tree.leafPaths(QStringLiteral("_")), (QStringList{"kept", "later"}));
        // A truncated BSON file is reported as failed, although its whole first document still
        // counts. In JSON Lines a bad line is only skipped, so only the missing path and the
        // folder are reported.
        const QStringList failed = bson ? QStringList{missing, folder, files.at(2)} : QStringList{missing, folder};
        QCOMPARE(tree.failedFiles(), failed);
    }

    void corpusTweets()
    {
        const QString dir = corpusDir() + QStringLiteral("/tweets");
        if (!QFileInfo::exists(dir))
            QSKIP("corpus folder not present");
        JsonFieldTree tree;
        tree.readJsonFiles({dir + QStringLiteral("/v1.1/python-twitter_streaming_lines.jsonl"),
                            dir + QStringLiteral("/v2/twarc-csv_streaming_output_with_error.jsonl")});
        const QStringList paths = tree.leafPaths(QStringLiteral("_"));
        // Objects nested in objects and in lists are flattened, so user and coordinates themselves
        // must not appear as leaves.
        for (const char *path : {"user_screen_name", "entities_hashtags_text", "extended_tweet_full_text",
                                 "coordinates_coordinates", "coordinates_type", "matching_rules_tag"})
            QVERIFY2(paths.contains(QLatin1String(path)), path);
        QVERIFY(!paths.contains(QStringLiteral("user")));
        QVERIFY(!paths.contains(QStringLiteral("coordinates")));
        // The cut-off last record of the stream is a skipped line, not a failed file.
        QVERIFY(tree.failedFiles().isEmpty());
    }

    void corpusBson()
    {
        const QString dir = corpusDir() + QStringLiteral("/bson/mongo-tools");
        if (!QFileInfo::exists(dir))
            QSKIP("corpus folder not present");
        JsonFieldTree whole;
        whole.readBsonFiles({dir + QStringLiteral("/sample.bson")});
        QCOMPARE(whole.leafPaths(QStringLiteral("~")), (QStringList{"_id", "a", "b", "c~key", "d"}));

        // Not BSON at all, then two whole documents before a cut-off one.
        JsonFieldTree broken;
        // The random bytes give no fields and fail. The partial file gives its whole documents and
        // is still reported as failed, so the list matches both paths in order.
        const QStringList files{dir + QStringLiteral("/random_bytes.bson"), dir + QStringLiteral("/partial_file.bson")};
        broken.readBsonFiles(files);
        QCOMPARE(broken.failedFiles(), files);
        QCOMPARE(broken.leafPaths(QStringLiteral("~")), (QStringList{"_id", "a", "b", "c", "d"}));

        JsonFieldTree deep;
        deep.readBsonFiles({dir + QStringLiteral("/deep_nested.bson")});
        const QStringList deepPaths = deep.leafPaths(QStringLiteral("~"));
        // The nested file gives _id and one chain of 500 "sub" keys, so the expected path proves
        // that no level is cut off.
        QCOMPARE(deepPaths.size(), 2);
        QCOMPARE(deepPaths.first(), QStringLiteral("_id"));
        QStringList levels;
        for (int level = 0; level < 500; ++level)
            levels << QStringLiteral("sub");
        QCOMPARE(deepPaths.last(), levels.join(QLatin1Char('~')));
    }
};

QTEST_GUILESS_MAIN(TestJsonFieldTree)
#include "tst_JsonFieldTree.moc"
