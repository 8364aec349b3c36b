// SPDX-License-Identifier: GPL-3.0-or-later
#include "BsonDocumentReader.h"
#include "BsonPathWalk.h"
#include "BsonRowReader.h"
#include "BsonValueText.h"

#include <QtTest>

#include <bson/bson.h>

#include <limits>

namespace {

// The directory of the shared test corpus: the TAVRICK_CORPUS_DIR environment variable when it is
// set and not empty, otherwise the path compiled in as TAVRICK_CORPUS_DEFAULT_DIR.
QString corpusDir()
{
    const QString env = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : env;
}

QString cellText(const CellValue &c)
{
    // Each kind gets its own prefix, so an integer 1, a real 1 and the text "1" compare as
    // different strings.
    switch (c.kind) {
    case CellValue::Kind::Null: return QStringLiteral("NULL");
    case CellValue::Kind::Integer: return QStringLiteral("int:%1").arg(c.integer);
    // Seventeen significant digits show the double exactly as stored, which is why 4.01 in the
    // sample corpus file reads as 4.0099999999999998.
    case CellValue::Kind::Real: return QStringLiteral("real:%1").arg(c.real, 0, 'g', 17);
    case CellValue::Kind::Text: return QStringLiteral("text:") + QString::fromStdString(c.text);
    }
    // Reached only if the kind holds a value outside the four enumerators; the cell then prints as
    // an empty string.
    return {};
}

// The bytes of a document written in extended JSON.
QByteArray bsonBytes(const QByteArray &json)
{
    bson_error_t error;
    // The JSON is parsed as extended JSON, so forms such as $numberLong and $date become real BSON
    // types rather than subdocuments.
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(json.constData()), json.size(), &error);
    // A malformed test document aborts the whole run, so a typo in a data row cannot turn into a
    // quietly passing comparison.
    if (!doc)
        qFatal("bad test document %s: %s", json.constData(), error.message);
    // The bytes are copied out before bson_destroy frees the document; doc->len is the document's
    // full length, including its own four-byte length prefix.
    const QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), int(doc->len));
    bson_destroy(doc);
    return bytes;
}

// Reads the whole file: the cells of each row joined by ",", rows by " | ", then "end" or
// "error".
QString readAll(BsonRowReader &reader, const QString &path)
{
    // A failed open gets its own text, so a comparison shows it instead of an empty or partial
    // result.
    if (!reader.open(path))
        return QStringLiteral("cannot open");
    QStringList out;
    CellRow row;
    // The loop ends only on End or Error, each of which is appended as the last entry; Row adds
    // one joined entry and Skipped adds "skip".
    for (;;) {
        switch (reader.next(row)) {
        case RowReader::Status::Row: {
            QStringList cells;
            for (const CellValue &c : row)
                cells << cellText(c);
            out << cells.join(QLatin1Char(','));
            break;
        }
        case RowReader::Status::Skipped: out << QStringLiteral("skip"); break;
        case RowReader::Status::End: out << QStringLiteral("end"); return out.join(QLatin1String(" | "));
        case RowReader::Status::Error: out << QStringLiteral("error"); return out.join(QLatin1String(" | "));
        }
    }
}

// A document of the given number of levels, {"a": {"a": ... 1}}, built without the JSON reader
// (which limits nesting).
QByteArray nestedBytes(int levels)
{
    // The innermost {"a":1} is built first, and each pass wraps the previous document in a new
    // outer one, so levels = 3 gives {"a":{"a":{"a":1}}}.
    bson_t *doc = bson_new();
    BSON_APPEND_INT32(doc, "a", 1);
    for (int i = 1; i < levels; ++i) {
        bson_t *outer = bson_new();
        BSON_APPEND_DOCUMENT(outer, "a", doc);
        // The appended bytes are copied into outer, so the inner document can be freed before the
        // next pass wraps outer in turn.
        bson_destroy(doc);
        doc = outer;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), int(doc->len));
    bson_destroy(doc);
    return bytes;
}

} // namespace

class TestBsonReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walk_data();
    void walk();
    void isoDateTime_data();
    void isoDateTime();
    void base64_data();
    void base64();
    void files_data();
    void files();
    void openFailure();
    void documentsForFieldDiscovery();
    void mongoToolsFiles_data();
    void mongoToolsFiles();
    void bsonCorpus_data();
    void bsonCorpus();

private:
    QString write(const QByteArray &bytes);

    // Holds every file that write() creates for the whole test run.
    QTemporaryDir m_dir;
    // The counter that gives each written file a new name: f1.bson, f2.bson and so on.
    int m_files = 0;
};

void TestBsonReaders::initTestCase()
{
    // Every file-based test writes into m_dir, so an unusable temporary directory fails here,
    // before the tests that depend on it.
    QVERIFY(m_dir.isValid());
}

QString TestBsonReaders::write(const QByteArray &bytes)
{
    // The pre-increment gives each call a fresh name, so no data row reads a file left behind by
    // an earlier row.
    const QString path = m_dir.filePath(QStringLiteral("f%1.bson").arg(++m_files));
    QFile f(path);
    // A short or failed write aborts the run rather than leaving a test to read a truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestBsonReaders::walk_data()
{
    // header is a path of keys joined by "~"; cell is the expected cellText of the value that the
    // walk finds at that path.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("cell");
    const QByteArray oid = R"({"$oid":"546511a34bf6e4cb017c52ff"})";
    QTest::newRow("string") << QByteArray(R"({"a":{"b":"x"}})") << "a~b" << "text:x";
    QTest::newRow("int32") << QByteArray(R"({"a":{"$numberInt":"-7"}})") << "a" << "int:-7";
    QTest::newRow("int64") << QByteArray(R"({"a":{"$numberLong":"1216071893151043585"}})") << "a"
                           << "int:1216071893151043585";
    QTest::newRow("double") << QByteArray(R"({"a":{"$numberDouble":"1.5"}})") << "a" << "real:1.5";
    QTest::newRow("true") << QByteArray(R"({"a":true})") << "a" << "int:1";
    QTest::newRow("false") << QByteArray(R"({"a":false})") << "a" << "int:0";
    QTest::newRow("null value") << QByteArray(R"({"a":null})") << "a" << "NULL";
    // A null met before the path is used up gives NULL, not the "not found" text that a missing
    // key gives.
    QTest::newRow("null on the way") << QByteArray(R"({"a":null})") << "a~b~c" << "NULL";
    QTest::newRow("missing first level") << QByteArray(R"({"b":1})") << "a" << R"(text:"not found")";
    QTest::newRow("missing deeper level") << QByteArray(R"({"a":{"c":1}})") << "a~b" << R"(text:"not found")";
    QTest::newRow("scalar on the way") << QByteArray(R"({"a":5})") << "a~b" << R"(text:"not found")";
    // When every element of an array on the way holds the next key, their values are listed as
    // JSON text.
    QTest::newRow("values of array elements") << QByteArray(R"({"a":[{"b":1},{"b":"\u00e9"}]})") << "a~b"
                                              << R"(text:[1, "\u00e9"])";
    // Read together with the next row, these expect the last element of the array to decide the
    // cell whenever only some elements hold the key.
    QTest::newRow("last element missing overrides") << QByteArray(R"({"a":[{"b":1},{"c":2}]})") << "a~b"
                                                    << R"(text:"not found")";
    QTest::newRow("last element found overrides") << QByteArray(R"({"a":[{"c":1},{"b":2}]})") << "a~b" << "int:2";
    // After an array only the next key is applied, so c is not followed and the b subdocuments
    // themselves are listed.
    QTest::newRow("levels after an array not followed")
        << QByteArray(R"({"a":[{"b":{"c":1}},{"b":{"c":2}}]})") << "a~b~c" << R"(text:[{"c": 1}, {"c": 2}])";
    // Inner arrays are searched as well, and the null element adds nothing to the list.
    QTest::newRow("nested arrays") << QByteArray(R"({"a":[[{"b":1}],[{"b":2},null]]})") << "a~b" << "text:[1, 2]";
    // An empty array met on the way gives NULL, while an empty array that is itself the value
    // gives the text [].
    QTest::newRow("empty array on the way") << QByteArray(R"({"a":[]})") << "a~b" << "NULL";
    QTest::newRow("empty array as the value") << QByteArray(R"({"a":[]})") << "a" << "text:[]";
    QTest::newRow("array as the value") << QByteArray(R"({"a":[1,{"$numberDouble":"2.0"},"x"]})") << "a"
                                        << R"(text:[1, 2.0, "x"])";
    QTest::newRow("document as the value") << QByteArray(R"({"a":{"b":{"c":1,"d":[true,null]}}})") << "a~b"
                                           << R"(text:{"c": 1, "d": [true, null]})";
    // The JSON holds the key twice; the expected cell takes the later value.
    QTest::newRow("repeated key: the last") << QByteArray(R"({"a":1,"a":2})") << "a" << "int:2";
    QTest::newRow("key holding an underscore") << QByteArray(R"({"user_name":{"x_1":3}})") << "user_name~x_1"
                                               << "int:3";
    // Dates print as UTC in ISO 8601 form with milliseconds and a trailing Z.
    QTest::newRow("date") << QByteArray(R"({"a":{"$date":{"$numberLong":"1614834367123"}}})") << "a"
                          << "text:2021-03-04T05:06:07.123Z";
    QTest::newRow("object id") << QByteArray("{\"a\":" + oid + "}") << "a" << "text:546511a34bf6e4cb017c52ff";
    QTest::newRow("binary") << QByteArray(R"({"a":{"$binary":{"base64":"SSBhbSBjb29s","subType":"00"}}})") << "a"
                            << "text:SSBhbSBjb29s";
    QTest::newRow("decimal128") << QByteArray(R"({"a":{"$numberDecimal":"1.0E+3"}})") << "a" << "text:1.0E+3";
    QTest::newRow("timestamp") << QByteArray(R"({"a":{"$timestamp":{"t":5,"i":6}}})") << "a"
                               << "text:Timestamp(5, 6)";
    QTest::newRow("regex") << QByteArray(R"({"a":{"$regularExpression":{"pattern":"[a-z]","options":"i"}}})")
                           << "a" << "text:/[a-z]/i";
    QTest::newRow("min key") << QByteArray(R"({"a":{"$minKey":1}})") << "a" << "text:MinKey";
    QTest::newRow("max key") << QByteArray(R"({"a":{"$maxKey":1}})") << "a" << "text:MaxKey";
    QTest::newRow("undefined") << QByteArray(R"({"a":{"$undefined":true}})") << "a" << "NULL";
    QTest::newRow("code") << QByteArray(R"({"a":{"$code":"x + 1"}})") << "a" << "text:x + 1";
    QTest::newRow("code with scope") << QByteArray(R"({"a":{"$code":"f","$scope":{"x":1}}})") << "a"
                                     << R"(text:{"$code": "f", "$scope": {"x": 1}})";
    QTest::newRow("symbol") << QByteArray(R"({"a":{"$symbol":"s"}})") << "a" << "text:s";
    QTest::newRow("db pointer") << QByteArray("{\"a\":{\"$dbPointer\":{\"$ref\":\"coll\",\"$id\":" + oid + "}}}") << "a"
                                << "text:DBPointer(coll, 546511a34bf6e4cb017c52ff)";
    // Inside a list, dates and object ids are quoted as strings, while the double -Infinity and
    // the integer -5 stay bare.
    QTest::newRow("special values in a list")
        << QByteArray("{\"a\":[{\"d\":{\"$date\":{\"$numberLong\":\"0\"}}},{\"d\":" + oid
                      + R"(},{"d":{"$numberDouble":"-Infinity"}},{"d":{"$numberLong":"-5"}}]})")
        << "a~d" << R"(text:["1970-01-01T00:00:00.000Z", "546511a34bf6e4cb017c52ff", -Infinity, -5])";
}

void TestBsonReaders::walk()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, header);
    QFETCH(QString, cell);
    // The second header "zz" is in no document, so every row must end with ",text:"not found"",
    // which checks that walking the first path leaves the next column unaffected.
    BsonRowReader reader({header, QStringLiteral("zz")});
    QCOMPARE(readAll(reader, write(bsonBytes(json))), cell + QStringLiteral(",text:\"not found\" | end"));
}

void TestBsonReaders::isoDateTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00.000Z";
    QTest::newRow("before epoch") << qint64(-1) << "1969-12-31T23:59:59.999Z";
    QTest::newRow("leap day") << qint64(951782400000) << "2000-02-29T00:00:00.000Z";
    QTest::newRow("last of 9999") << qint64(253402300799999) << "9999-12-31T23:59:59.999Z";
    // Years past 9999 take a sign and six digits, the expanded year form of ISO 8601, as do years
    // below zero in the following rows.
    QTest::newRow("year 10000") << qint64(253402300800000) << "+010000-01-01T00:00:00.000Z";
    QTest::newRow("year 0") << qint64(-62167219200000) << "0000-01-01T00:00:00.000Z";
    QTest::newRow("year -1") << qint64(-62167219200001) << "-000001-12-31T23:59:59.999Z";
    // Both qint64 extremes must still print a full date, so the conversion is expected to handle
    // them without overflowing.
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << "+292278994-08-17T07:12:55.807Z";
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-292275055-05-16T16:47:04.192Z";
}

void TestBsonReaders::isoDateTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(BsonValueText::isoDateTime(ms)), text);
}

void TestBsonReaders::base64_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << "";
    // One input byte pads with two "=" and two bytes with one; three bytes need no padding.
    QTest::newRow("one") << QByteArray("f") << "Zg==";
    QTest::newRow("two") << QByteArray("fo") << "Zm8=";
    QTest::newRow("three") << QByteArray("foo") << "Zm9v";
    QTest::newRow("four") << QByteArray("foob") << "Zm9vYg==";
    // The explicit length keeps the trailing zero byte, which the C-string constructor would drop.
    QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00", 3) << "//4A";
}

void TestBsonReaders::base64()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    QCOMPARE(QString::fromStdString(BsonValueText::base64(data, size_t(bytes.size()))), text);
}

void TestBsonReaders::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rows");
    const QByteArray one = bsonBytes(R"({"a":1})");
    const QByteArray two = bsonBytes(R"({"a":"two","b":2})");
    QByteArray badType = two;
    // Byte 4 follows the four-byte length prefix and is the type byte of the first element; it is
    // set to a type code the reader has to refuse.
    badType[4] = char(0xAA);
    QByteArray badUtf8 = bsonBytes(R"({"a":"xy"})");
    // The 'x' of the string value becomes 0xFF, a byte that never appears in valid UTF-8.
    badUtf8[badUtf8.indexOf("xy")] = char(0xFF);
    QByteArray badLength = one;
    // A declared total length of 3 is below the five bytes that even an empty document takes.
    badLength[0] = char(3);
    QTest::newRow("two documents") << one + two << "int:1 | text:two | end";
    QTest::newRow("empty file") << QByteArray() << "end";
    // Only the first nine bytes of the third document are present: the two complete documents
    // still give rows, then the reader reports an error.
    QTest::newRow("cut in the middle") << one + two + two.left(9) << "int:1 | text:two | error";
    // Only two bytes of the next length prefix are present, fewer than the four it needs.
    QTest::newRow("cut in the length") << one + QByteArray("\x10\x00", 2) << "int:1 | error";
    // A newline after the last document is not skipped; it ends the file with an error.
    QTest::newRow("stray byte after the last") << one + "\n" << "int:1 | error";
    QTest::newRow("unknown type") << one + badType + one << "int:1 | error";
    QTest::newRow("invalid UTF-8") << one + badUtf8 << "int:1 | error";
    // The bad length comes first, so the error comes before any row and the valid document after
    // it is never reached.
    QTest::newRow("length too small") << badLength + one << "error";
    // Exactly MaxDepth levels are accepted; only the start of the expected text is given, and
    // files() checks the two ends separately.
    QTest::newRow("deep but accepted") << nestedBytes(BsonDocumentReader::MaxDepth) << "text:{\"a\": {\"a\": ";
    // One level beyond MaxDepth is refused, after the row of the document before it.
    QTest::newRow("too deep") << one + nestedBytes(BsonDocumentReader::MaxDepth + 1) << "int:1 | error";
}

void TestBsonReaders::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rows);
    BsonRowReader reader({QStringLiteral("a")});
    const QString got = readAll(reader, write(bytes));
    // The deeply nested row has text too long to spell out, so only its prefix and its closing "}}
    // | end" are checked.
    if (QByteArray(QTest::currentDataTag()) == "deep but accepted") {
        QVERIFY(got.startsWith(rows));
        QVERIFY(got.endsWith(QLatin1String("}} | end")));
        return;
    }
    QCOMPARE(got, rows);
    if (rows.endsWith(QLatin1String("error")))
        QVERIFY(reader.errorString().contains(QLatin1String("byte")));
}

void TestBsonReaders::openFailure()
{
    BsonRowReader reader({QStringLiteral("a")});
    const QString missing = m_dir.filePath(QStringLiteral("missing.bson"));
    QVERIFY(!reader.open(missing));
    QVERIFY(reader.errorString().contains(missing));
    // Opening a directory instead of a file must fail too and must leave some message.
    QVERIFY(!reader.open(m_dir.path()));
    QVERIFY(!reader.errorString().isEmpty());
}

// The field discovery walks the documents itself.
void TestBsonReaders::documentsForFieldDiscovery()
{
    // BsonDocumentReader hands out each whole document as a bson_t instead of cells, so the caller
    // iterates over the members itself.
    BsonDocumentReader reader;
    QVERIFY(reader.open(write(bsonBytes(R"({"a":1,"b":{"c":2}})") + bsonBytes(R"({"d":[1]})"))));
    QStringList keys;
    const bson_t *doc = nullptr;
    while (reader.next(doc) == BsonDocumentReader::Status::Document) {
        bson_iter_t it;
        QVERIFY(bson_iter_init(&it, doc));
        while (bson_iter_next(&it))
            keys << QString::fromUtf8(bson_iter_key(&it));
    }
    // Only top-level keys are listed, so the nested "c" is absent; the order is the file's order.
    QCOMPARE(keys, QStringList({"a", "b", "d"}));
    // Once the documents are used up, a further call keeps returning End.
    QCOMPARE(reader.next(doc), BsonDocumentReader::Status::End);
}

void TestBsonReaders::mongoToolsFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("rows");
    const QString dir = corpusDir() + QStringLiteral("/bson/mongo-tools/");
    // No document of the sample file has d.x, so the last column reads "not found" on every row.
    const QStringList sample = {"_id", "a", "c", "d~x"};
    const QString sampleRows = QStringLiteral(
        "text:546651e74bf6e4cb017c5312,real:1,text:Timestamp(1415991783, 1),"
        R"(text:"not found" | )"
        "text:546651f74bf6e4cb017c5313,real:2.5,text:Timestamp(1415991799, 1),"
        R"(text:"not found" | )"
        R"(text:546652084bf6e4cb017c5314,real:4,text:"not found",text:"not found" | )"
        R"(text:546652254bf6e4cb017c5315,real:4.0099999999999998,text:{"key": "value"},text:"not found")");
    QTest::newRow("sample") << dir + "sample.bson" << sample << sampleRows + " | end";
    // Two documents read whole before the file breaks off, so the error follows two rows.
    QTest::newRow("partial file") << dir + "partial_file.bson" << QStringList{"b"}
                                  << "text:I am a string | text:I am a string | error";
    QTest::newRow("random bytes") << dir + "random_bytes.bson" << QStringList{"a"} << "error";
    QTest::newRow("bad type") << dir + "bad_type.bson" << QStringList{"a"} << "error";
    QTest::newRow("bad cstring") << dir + "bad_cstring.bson" << QStringList{"a"} << "error";
}

void TestBsonReaders::mongoToolsFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, headers);
    QFETCH(QString, rows);
    if (!QFileInfo::exists(file))
        QSKIP("the shared corpus is not here");
    BsonRowReader reader(headers);
    QCOMPARE(readAll(reader, file), rows);
}

void TestBsonReaders::bsonCorpus_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");
    // Each suite file in the directory has a test_key, "valid" cases whose canonical_bson is hex,
    // and "decodeErrors" cases whose bson is hex.
    const QDir dir(corpusDir() + QStringLiteral("/bson/bson-corpus"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        // An unreadable suite file is passed over instead of failing the data function.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject suite = QJsonDocument::fromJson(f.readAll()).object();
        const QString key = suite.value(QStringLiteral("test_key")).toString();
        int n = 0;
        for (const QJsonValue &c : suite.value(QStringLiteral("valid")).toArray()) {
            const QJsonObject o = c.toObject();
            // Row names hold the suite's file name and the case's index, so a failing case can be
            // found in its file.
            QTest::addRow("%s valid %d", qPrintable(name), n++)
                << QByteArray::fromHex(o.value(QStringLiteral("canonical_bson")).toString().toLatin1()) << true << key;
        }
        n = 0;
        for (const QJsonValue &c : suite.value(QStringLiteral("decodeErrors")).toArray()) {
            const QJsonObject o = c.toObject();
            QTest::addRow("%s decode error %d", qPrintable(name), n++)
                << QByteArray::fromHex(o.value(QStringLiteral("bson")).toString().toLatin1()) << false << key;
        }
    }
    // With no suite files present, this single row carries empty bytes so that bsonCorpus reports
    // a skip.
    if (dir.isEmpty())
        QTest::newRow("absent") << QByteArray() << false << QString();
}

// Valid documents give a row whose cell holds the tested value (the document's first member);
// documents that a decoder must reject end the file with an error, never with a row of theirs.
void TestBsonReaders::bsonCorpus()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, key);
    // The empty bytes of the "absent" row lead here; any corpus case with empty bytes would be
    // skipped the same way.
    if (bytes.isEmpty())
        QSKIP("the shared corpus is not here");
    if (valid) {
        bson_t doc;
        bson_iter_t it;
        // bson_init_static reads the bytes in place without copying, which is why bytes stays
        // alive for as long as doc and it are used.
        QVERIFY(bson_init_static(&doc, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())));
        QVERIFY(bson_iter_init(&it, &doc));
        // For valid cases the header becomes the document's first key, replacing the suite's
        // test_key; an empty document keeps test_key.
        if (bson_iter_next(&it))
            key = QString::fromUtf8(bson_iter_key(&it));
    }
    // When neither source gives a key, "a" is used so the reader still has one column.
    BsonRowReader reader({key.isEmpty() ? QStringLiteral("a") : key});
    const QString got = readAll(reader, write(bytes));
    if (valid) {
        // Exactly one separator means one row followed by "end": a valid case yields one document
        // and nothing more.
        QVERIFY2(got.endsWith(QLatin1String(" | end")) && got.count(QLatin1String(" | ")) == 1, qPrintable(got));
        // With a known key the cell must hold the value found there, not the "not found" text.
        QVERIFY2(key.isEmpty() || !got.startsWith(QLatin1String("text:\"not found\"")), qPrintable(got));
    } else {
        QVERIFY2(got.endsWith(QLatin1String("error")), qPrintable(got));
        // A valid document followed by bytes that are none is the one case with a row before.
        QVERIFY2(got == QLatin1String("error") || got.count(QLatin1String(" | ")) == 1, qPrintable(got));
    }
}

QTEST_GUILESS_MAIN(TestBsonReaders)
#include "tst_BsonReaders.moc"
