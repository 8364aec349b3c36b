// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonFieldPicker.h"
#include "JsonFlatten.h"
#include "JsonTextWriter.h"
#include "JsonlDocumentReader.h"

#include <QtTest>

#include <simdjson.h>

#include <functional>
#include <random>
#include <set>

namespace {

// Renders each entry as key=JSON text in the map's own entry order, joined by " | ", so a whole
// flattening can be compared as one string; for example {"a":{"b":1}} becomes "a_b=1". An empty
// map gives an empty string.
QString describe(const FlatMap &map)
{
    QStringList parts;
    for (const auto &[key, value] : map.entries()) {
        std::string json;
        value.appendJson(json);
        parts << QString::fromStdString(key) + QLatin1Char('=') + QString::fromStdString(json);
    }
    return parts.join(QLatin1String(" | "));
}

// Tags each cell with its kind, so integer 1 and text "1" print differently and a kind mismatch
// shows in a failure message. Reals use 17 significant digits, which is enough to tell any two
// doubles apart.
QString describe(const CellRow &row)
{
    QStringList parts;
    for (const CellValue &c : row) {
        switch (c.kind) {
        case CellValue::Kind::Null: parts << QStringLiteral("NULL"); break;
        case CellValue::Kind::Integer: parts << QStringLiteral("int:%1").arg(c.integer); break;
        case CellValue::Kind::Real: parts << QStringLiteral("real:%1").arg(c.real, 0, 'g', 17); break;
        case CellValue::Kind::Text: parts << QStringLiteral("text:") + QString::fromStdString(c.text); break;
        }
    }
    return parts.join(QLatin1String(" | "));
}

// The environment variable overrides the built-in corpus directory. qEnvironmentVariable returns
// an empty string both when the variable is unset and when it is set to nothing, so both fall back
// to the default.
QString corpusDir()
{
    const QString env = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : env;
}

// Every key of the flat and of the folded record, with every prefix of them: headers that hit,
// headers that only start a key, and headers that name a key the folding removed.
std::vector<std::string> probingHeaders(const FlatMap &flat, const FlatMap &folded)
{
    // A std::set removes duplicate prefixes shared by flat and folded keys and sorts them, so the
    // returned vector is in byte order with no repeats.
    std::set<std::string> headers;
    for (const FlatMap *map : {&flat, &folded}) {
        for (const auto &entry : map->entries()) {
            const std::string &key = entry.first;
            // n runs up to key.size() inclusive, so both the empty prefix and the whole key are
            // included; "a_b" yields "", "a", "a_" and "a_b".
            for (size_t n = 0; n <= key.size(); ++n)
                headers.insert(key.substr(0, n));
        }
    }
    return {headers.begin(), headers.end()};
}

} // namespace

// Checks flatten_json and conflate_expanded_list_entries against fixed expected strings, then
// checks that JsonFieldPicker fills a row exactly as the reference pipeline does: flatten, fold,
// then cellsForHeaders.
class TestJsonFlatten : public QObject
{
    Q_OBJECT

private slots:
    void flatten_data();
    void flatten();
    void conflate_data();
    void conflate();
    void pickerEqualsReference_data();
    void pickerEqualsReference();
    void pickerRepeatedAndMissingHeaders();
    void pickerEqualsReferenceOnTweets_data();
    void pickerEqualsReferenceOnTweets();
    void pickerEqualsReferenceOnGeneratedRecords();

private:
    // Every call reuses m_parser, so by simdjson's rules an element from an earlier parse must not
    // be used after the next one. Each test uses a document only before it parses the next.
    simdjson::dom::element parse(const QByteArray &json);
    void compareWithReference(const simdjson::dom::element &doc, const std::vector<std::string> &headers,
                              const QString &what);

    // Shared by every parse call; it keeps its buffers between test functions.
    simdjson::dom::parser m_parser;
};

simdjson::dom::element TestJsonFlatten::parse(const QByteArray &json)
{
    simdjson::dom::element doc;
    const auto error = m_parser.parse(json.constData(), size_t(json.size())).get(doc);
    // qFatal ends the whole test run, not just the current test function, so every fixture here
    // must be valid JSON.
    if (error)
        qFatal("test document does not parse: %s", json.constData());
    return doc;
}

void TestJsonFlatten::compareWithReference(const simdjson::dom::element &doc, const std::vector<std::string> &headers,
                                           const QString &what)
{
    // Reference result: flatten, fold list entries in place, then map each header to its cell.
    FlatMap folded = flatten_json(doc);
    conflate_expanded_list_entries(folded);
    const CellRow expected = cellsForHeaders(folded, headers);
    JsonFieldPicker picker(headers);
    // The row starts with two unrelated cells, so a picker that appends to the row or leaves stale
    // cells fails. It must reset the row to one cell per header.
    CellRow row = {CellValue::fromText("stale"), CellValue::fromInteger(7)};
    picker.pick(doc, row);
    // Fast path; the loop below only runs to name the first differing header.
    if (row == expected)
        return;
    // QFAIL returns from this function, so only the first header whose cells differ is reported.
    for (size_t i = 0; i < headers.size(); ++i) {
        if (!(row[i] == expected[i])) {
            QFAIL(qPrintable(QStringLiteral("%1: header \"%2\": picked %3, reference %4")
                                 .arg(what, QString::fromStdString(headers[i]), describe(CellRow{row[i]}),
                                      describe(CellRow{expected[i]}))));
        }
    }
    // Reached only when every compared cell matched but the rows still differ as a whole.
    QFAIL(qPrintable(what + QStringLiteral(": row length differs")));
}

void TestJsonFlatten::flatten_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("flat");
    // The "_" join of nested keys and array indexes shows here: a.c[0] becomes a_c_0.
    QTest::newRow("nested") << QByteArray(R"({"a":{"b":1,"c":[true,null]},"d":"x"})")
                            << "a_b=1 | a_c_0=true | a_c_1=null | d=\"x\"";
    // Empty arrays and objects, including an object inside an array, contribute no entry at all.
    QTest::newRow("empty containers add nothing") << QByteArray(R"({"a":[],"b":{},"c":[{}],"d":1.5})")
                                                   << "d=1.5";
    // The nested a.b produces "a_b" again. The later value wins but keeps the first key's
    // position, so a_b stays ahead of x.
    QTest::newRow("later key wins in place") << QByteArray(R"({"a_b":1,"x":0,"a":{"b":2}})") << "a_b=2 | x=0";
    QTest::newRow("repeated member") << QByteArray(R"({"a":1,"b":2,"a":3})") << "a=3 | b=2";
    // A top-level scalar gets the empty key, printed as "=5".
    QTest::newRow("top-level scalar") << QByteArray("5") << "=5";
    QTest::newRow("top-level array") << QByteArray(R"([1,[2]])") << "0=1 | 1_0=2";
    // Empty member names are still joined with "_", so two empty levels give the key "_".
    QTest::newRow("empty key") << QByteArray(R"({"":{"":7}})") << "_=7";
    // An integer -0 prints as 0 while the real -0.0 keeps its sign. 1E2 is read as a real and
    // printed as 100.0, and the largest unsigned 64-bit value stays exact.
    QTest::newRow("numbers") << QByteArray(R"({"i":-0,"u":18446744073709551615,"r":-0.0,"e":1E2})")
                             << "i=0 | u=18446744073709551615 | r=-0.0 | e=100.0";
}

void TestJsonFlatten::flatten()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, flat);
    // Each data row parses anew, so the previous row's document is never reused.
    QCOMPARE(describe(flatten_json(parse(json))), flat);
}

void TestJsonFlatten::conflate_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("folded");
    // Both list items' text fields merge into one JSON-array text under a key without the index
    // segment. Indices from both items concatenate in order: [1, 2, 3, 4].
    QTest::newRow("hashtags") << QByteArray(R"({"entities":{"hashtags":[{"text":"a","indices":[1,2]},)"
                                            R"({"text":"b","indices":[3,4]}]}})")
                              << R"(entities_hashtags_text="[\"a\", \"b\"]" | )"
                                 R"(entities_hashtags_indices="[1, 2, 3, 4]")";
    // With no existing "place" entry, the folded entry appears after y even though place_2 came
    // first.
    QTest::newRow("place_2 folds") << QByteArray(R"({"place_2":"x","y":1})") << R"(y=1 | place="[\"x\"]")";
    // Only one index segment is folded here: m_0_0 and m_0_1 become m_0 and m_1_0 becomes m_1, so
    // the inner arrays stay separate.
    QTest::newRow("array of arrays") << QByteArray(R"({"m":[[1,2],[3]]})") << R"(m_0="[1, 2]" | m_1="[3]")";
    QTest::newRow("array in array in object") << QByteArray(R"({"a":[[{"b":1}]]})") << R"(a_0_b="[1]")";
    // The folded "a" takes the position of the earlier scalar "a" and replaces its value.
    QTest::newRow("folded key replaces scalar") << QByteArray(R"({"a":5,"b":0,"a_1":6})")
                                                << R"(a="[6]" | b=0)";
    QTest::newRow("digits after underscores at several levels")
        << QByteArray(R"({"x_1":{"y_2":{"z":3}},"k_10":{"v":[4]}})") << R"(x_y_z="[3]" | k_v="[4]")";
    // Per the expected keys, a_1_2_b keeps "_2_" (a_2_b) while c_1__2_d loses both index segments
    // (c__d).
    QTest::newRow("matches do not overlap") << QByteArray(R"({"a_1_2_b":1,"c_1__2_d":2})")
                                            << R"(a_2_b="[1]" | c__d="[2]")";
    QTest::newRow("trailing underscores removed") << QByteArray(R"({"t_1__":1,"u__2":2})")
                                                  << R"(t="[1]" | u_="[2]")";
    // Only c_1x changes: its key is kept and its value is wrapped as "[3]". a1 and b_x2 pass
    // through unchanged.
    QTest::newRow("digit not after underscore") << QByteArray(R"({"a1":1,"b_x2":2,"c_1x":3})")
                                                << R"(a1=1 | b_x2=2 | c_1x="[3]")";
    QTest::newRow("non-ASCII keys") << QByteArray("{\"\xc3\xa9_1\":\"x\",\"\xe6\x97\xa5\":{\"\xe8\xaa\x9e\":[1]}}")
                                    << QString::fromUtf8("\xc3\xa9=\"[\\\"x\\\"]\" | \xe6\x97\xa5_\xe8\xaa\x9e=\"[1]\"");
    // A non-ASCII decimal digit after an underscore folds just like an ASCII one.
    QTest::newRow("Arabic-Indic digit") << QByteArray("{\"a_\xd9\xa3\":1}") << R"(a="[1]")";
    QTest::newRow("line feed at the end of a key") << QByteArray(R"({"a_1\n":1})") << "a\n=\"[1]\"";
    QTest::newRow("values keep their JSON spelling")
        << QByteArray(R"({"t":[true,false,null],"r":[1.5,1e16,-0.0],"u":[18446744073709551615],)"
                      R"("s":["\u00e9","\ud83d\ude00"]})")
        << R"(t="[true, false, null]" | r="[1.5, 1e+16, -0.0]" | u="[18446744073709551615]" | )"
           R"(s="[\"\\u00e9\", \"\\ud83d\\ude00\"]")";
    // Flattening first lets a_0 overwrite a's first element in place; folding then yields [3, 2],
    // not [2, 3].
    QTest::newRow("repeated numbered key keeps first place")
        << QByteArray(R"({"a":[1,2],"a_0":3})") << R"(a="[3, 2]")";
    QTest::newRow("empty key under a list") << QByteArray(R"({"x":[{"":{"":5}}]})") << R"(x="[5]")";
}

void TestJsonFlatten::conflate()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, folded);
    FlatMap map = flatten_json(parse(json));
    FlatMap &result = conflate_expanded_list_entries(map);
    // The function returns its argument, which allows chained calls; the address comparison pins
    // that down.
    QCOMPARE(&result, &map);
    QCOMPARE(describe(map), folded);
}

void TestJsonFlatten::pickerEqualsReference_data()
{
    // Reuses conflate_data's columns and rows. The "folded" column is ignored by
    // pickerEqualsReference, so the extra row supplies an empty QString for it.
    conflate_data();
    // Digits that Qt's character tables (Unicode 13) do not know and the regular-expression
    // library's may: the picker must fold them exactly as the reference does.
    QTest::newRow("Tangsa digit") << QByteArray("{\"a_\xf0\x96\xab\x80\":1,\"b_\xf0\x96\xab\x89_c\":[2]}")
                                  << QString();
}

void TestJsonFlatten::pickerEqualsReference()
{
    QFETCH(QByteArray, json);
    const simdjson::dom::element doc = parse(json);
    FlatMap flat = flatten_json(doc);
    // A copy, because probingHeaders needs both the unfolded and the folded keys.
    FlatMap folded = flat;
    conflate_expanded_list_entries(folded);
    auto headers = probingHeaders(flat, folded);
    // A header with spaces, which no fixture key contains, checks a header that matches nothing.
    headers.push_back("no such field");
    compareWithReference(doc, headers, QString::fromUtf8(json));
    // One header at a time: the skipping of subtrees depends on which headers are chosen.
    for (const std::string &h : headers)
        compareWithReference(doc, {h}, QString::fromUtf8(json));
}

void TestJsonFlatten::pickerRepeatedAndMissingHeaders()
{
    // Covers a list inside an object, a boolean, an empty array and a string in one record.
    const simdjson::dom::element doc = parse(R"({"a":{"b":[1,2]},"t":true,"e":[],"s":"x"})");
    // "t" appears twice and must fill two cells; "missing" matches no key.
    JsonFieldPicker picker({"t", "a_b", "missing", "t", "e", "s"});
    CellRow row;
    picker.pick(doc, row);
    // The expected cells show the picker's conversions: true becomes integer 1, the list a_b
    // becomes the folded text "[1, 2]", and the missing header and the empty array both give null.
    // The string keeps no quotes.
    const CellRow expected = {CellValue::fromInteger(1), CellValue::fromText("[1, 2]"), CellValue::null(),
                              CellValue::fromInteger(1), CellValue::null(),          CellValue::fromText("x")};
    // Comparing the rendered forms makes a failure print both rows readably.
    QCOMPARE(describe(row), describe(expected));
}

void TestJsonFlatten::pickerEqualsReferenceOnTweets_data()
{
    QTest::addColumn<QString>("file");
    // Only the v1.1 and v2 subfolders of the corpus's tweets folder are searched below.
    const QDir dir(corpusDir() + QStringLiteral("/tweets"));
    if (!dir.exists()) {
        // One row, so that the test runs and skips instead of asking for data that is not there.
        QTest::newRow("corpus absent") << QString();
        return;
    }
    for (const QString &sub : {QStringLiteral("v1.1"), QStringLiteral("v2")}) {
        // Lists regular files whose names match *.jsonl; a missing subfolder adds no rows.
        for (const QString &name : QDir(dir.filePath(sub)).entryList({QStringLiteral("*.jsonl")}, QDir::Files))
            QTest::newRow(qPrintable(sub + QLatin1Char('/') + name)) << dir.filePath(sub + QLatin1Char('/') + name);
    }
}

void TestJsonFlatten::pickerEqualsReferenceOnTweets()
{
    QFETCH(QString, file);
    // Also catches the "corpus absent" row, whose empty path never exists.
    if (!QFileInfo::exists(file))
        QSKIP("the shared corpus is not here");
    // Three fixed column sets shaped like typical exports. Some name whole branches (place,
    // entities, user) and many match nothing in a given record, which must still agree with the
    // reference.
    const std::vector<std::vector<std::string>> headerSets = {
        {"created_at", "id_str", "full_text", "lang", "retweet_count", "favorite_count", "in_reply_to_status_id",
         "user_screen_name", "user_followers_count", "user_location", "entities_hashtags_text",
         "coordinates_coordinates"},
        {"text", "extended_tweet_full_text", "extended_tweet_entities_hashtags_text", "place_bounding_box_coordinates",
         "retweeted_status_user_screen_name", "quoted_status_entities_urls_expanded_url", "entities_user_mentions_id",
         "entities_media_sizes_large_w", "place", "entities", "user", "timestamp_ms", "id"},
        {"data_id", "data_text", "data_entities_mentions_username", "includes_users_username",
         "includes_places_geo_bbox", "matching_rules_tag", "__twarc_url", "data_geo_place_id"},
    };
    JsonlDocumentReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.errorString()));
    simdjson::dom::element doc;
    // line counts every status other than End, so `what` gives the file's line number of each
    // document. documents counts only real records.
    int line = 0;
    int documents = 0;
    // The union of folded keys across the whole file, used by the second pass.
    std::set<std::string> allFolded;
    for (;;) {
        const auto status = reader.next(doc);
        if (status == JsonlDocumentReader::Status::End)
            break;
        // An Error status fails the test; any other non-document status is counted as a line and
        // skipped.
        QVERIFY(status != JsonlDocumentReader::Status::Error);
        ++line;
        if (status != JsonlDocumentReader::Status::Document)
            continue;
        ++documents;
        const QString what = QStringLiteral("%1 line %2").arg(QFileInfo(file).fileName()).arg(line);
        FlatMap flat = flatten_json(doc);
        FlatMap folded = flat;
        conflate_expanded_list_entries(folded);
        for (const auto &entry : folded.entries())
            allFolded.insert(entry.first);
        compareWithReference(doc, probingHeaders(flat, folded), what);
        for (const auto &headers : headerSets)
            compareWithReference(doc, headers, what);
    }
    // Guards against a file with no records passing without checking anything.
    QVERIFY(documents > 0);
    // The folded keys of the whole file, as a user ticking every field would choose them.
    QVERIFY(reader.open(file));
    // In this pass, most headers name keys that a given record lacks, so null cells are exercised
    // heavily.
    const std::vector<std::string> all(allFolded.begin(), allFolded.end());
    // Unlike the first pass, this loop ignores non-document statuses instead of checking for
    // Error.
    while (true) {
        const auto status = reader.next(doc);
        if (status == JsonlDocumentReader::Status::End)
            break;
        if (status == JsonlDocumentReader::Status::Document)
            compareWithReference(doc, all, QFileInfo(file).fileName());
    }
}

// Records built from keys chosen to collide, fold and nest in every way; compared on every key
// they have and on their prefixes.
void TestJsonFlatten::pickerEqualsReferenceOnGeneratedRecords()
{
    // Keys such as "a_1", "a__3", "c_0_" and "12" look like folded list indexes or array positions
    // once joined, so generated members collide with keys produced by flattening.
    const std::vector<std::string> keys = {"a",  "b",   "_",    "1",      "0",           "_1",   "a_1",
                                           "b_2_", "",  "\n",   "x\n",    "\xd9\xa3",    "_\xd9\xa3",
                                           "\xc3\xa9", "12", "a__3", "a_1_b", "c_0_", "__"};
    // A fixed seed generates the same 3000 records on every run, so a failure reproduces.
    std::mt19937 random(4242);
    // Returns a value in [0, n); n must be positive.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Declared as std::function so the lambda can call itself for nested values. Each call writes
    // exactly one JSON value.
    std::function<void(JsonTextWriter &, int)> value = [&](JsonTextWriter &w, int depth) {
        // From depth 4 on only kinds 0 to 5, all scalars, are drawn, which bounds nesting. Below
        // that, kinds 6 and 7 make objects (2 in 9) and 8 makes arrays (1 in 9).
        const int kind = depth >= 4 ? pick(6) : pick(9);
        switch (kind) {
        case 0: w.integer(pick(100) - 50); break;
        // Multiples of 0.125 from 0 to 124.875 are exact in binary, so the written text reads back
        // as the same double.
        case 1: w.real(pick(1000) / 8.0); break;
        // One string needs escaping, the other is non-ASCII.
        case 2: w.string(pick(2) ? "t\xc3\xa9xt" : "\""); break;
        case 3: w.boolean(pick(2)); break;
        case 4: w.null(); break;
        // The largest unsigned 64-bit value, which does not fit a signed 64-bit integer.
        case 5: w.unsignedInteger(18446744073709551615ull); break;
        case 6:
        case 7: {
            w.beginObject();
            // Zero to three members; zero gives an empty object, which flattening drops.
            const int n = pick(4);
            for (int i = 0; i < n; ++i) {
                // Keys are drawn with replacement, so repeated members in one object occur often.
                w.key(keys[size_t(pick(int(keys.size())))]);
                value(w, depth + 1);
            }
            w.endObject();
            break;
        }
        default: {
            w.beginArray();
            const int n = pick(4);
            for (int i = 0; i < n; ++i)
                value(w, depth + 1);
            w.endArray();
            break;
        }
        }
    };
    for (int round = 0; round < 3000; ++round) {
        JsonTextWriter w;
        // Every fifth record starts at depth 3, which allows one level of containers holding only
        // scalars.
        value(w, round % 5 == 0 ? 3 : 0);
        const QByteArray json = QByteArray::fromStdString(w.text());
        const simdjson::dom::element doc = parse(json);
        FlatMap flat = flatten_json(doc);
        FlatMap folded = flat;
        conflate_expanded_list_entries(folded);
        const auto headers = probingHeaders(flat, folded);
        compareWithReference(doc, headers, QString::fromUtf8(json));
        // Records such as {} or [] flatten to nothing and give no headers, so the draw needs this
        // guard. The extra pick also advances the shared random sequence.
        if (!headers.empty())
            compareWithReference(doc, {headers[size_t(pick(int(headers.size())))]}, QString::fromUtf8(json));
    }
}

// The GUI-less main runs the tests with a core application. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestJsonFlatten)
#include "tst_JsonFlatten.moc"
