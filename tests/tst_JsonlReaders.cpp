// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonlDocumentReader.h"
#include "JsonlLineReader.h"
#include "JsonlRowReader.h"

#include <QtTest>

#include <simdjson.h>

namespace {

// The environment variable wins when it is set, otherwise the build-time default is used. The
// tests that need these files skip when the files are absent.
QString corpusDir()
{
    const QString env = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return env.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : env;
}

// Each cell's kind is prefixed, so an expected string tells integer 1 from real 1 or text "1".
// Reals use 17 significant digits, which is enough to print a double exactly.
QString cellText(const CellValue &c)
{
    switch (c.kind) {
    case CellValue::Kind::Null: return QStringLiteral("NULL");
    case CellValue::Kind::Integer: return QStringLiteral("int:%1").arg(c.integer);
    case CellValue::Kind::Real: return QStringLiteral("real:%1").arg(c.real, 0, 'g', 17);
    case CellValue::Kind::Text: return QStringLiteral("text:") + QString::fromStdString(c.text);
    }
    // Reached only if kind holds a value outside the four enumerators.
    return {};
}

// Reads the whole file, one word per line: the cells of a row joined by ",", or "skip".
QString readAll(JsonlRowReader &reader, const QString &path)
{
    // An open failure is returned in place of rows, so the comparison fails with the reader's
    // message.
    if (!reader.open(path))
        return QStringLiteral("cannot open: ") + reader.errorString();
    QStringList out;
    CellRow row;
    for (;;) {
        // next fills row and returns a status. Row and Skipped go on reading, End ends the list,
        // and Error ends it with "error" after the rows read so far.
        switch (reader.next(row)) {
        case RowReader::Status::Row: {
            QStringList cells;
            for (const CellValue &c : row)
                cells << cellText(c);
            out << cells.join(QLatin1Char(','));
            break;
        }
        case RowReader::Status::Skipped: out << QStringLiteral("skip"); break;
        case RowReader::Status::End: return out.join(QLatin1String(" | "));
        case RowReader::Status::Error: return out.join(QLatin1String(" | ")) + QStringLiteral(" | error");
        }
    }
}

} // namespace

class TestJsonlReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void linesAcrossBlocks();
    void rows_data();
    void rows();
    void blankLinesAreNotRows();
    void openFailures();
    void corpusCases_data();
    void corpusCases();
    void documentsOfTweetFiles_data();
    void documentsOfTweetFiles();

private:
    // Writes the bytes to a new numbered file in the temporary directory and returns its path.
    // qFatal stops the whole run, because no test can go on without its input.
    QString write(const QByteArray &bytes);

    QTemporaryDir m_dir;
    // Counter that gives each call to write its own file name, so data rows never share a file.
    int m_files = 0;
};

void TestJsonlReaders::initTestCase()
{
    // Every write needs this directory, so the run stops here if it could not be made.
    QVERIFY(m_dir.isValid());
}

QString TestJsonlReaders::write(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("f%1.jsonl").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The rows show that LF, CR and CR LF each end one line, and a final break adds no empty line. A
// CR followed by CR LF leaves an empty line between them. A BOM is dropped only at the very start
// of the file. NUL and multi-byte sequences stay inside their line.
void TestJsonlReaders::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"};
    QTest::newRow("no final line end") << QByteArray("a\nb") << QByteArrayList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArrayList{"a", "b"};
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("mixed and blank") << QByteArray("a\r\n\rb\n\nc") << QByteArrayList{"a", "", "b", "", "c"};
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArrayList{"a", "", "b"};
    QTest::newRow("CR at the end") << QByteArray("a\r") << QByteArrayList{"a"};
    QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBF{}\n{}") << QByteArrayList{"{}", "{}"};
    QTest::newRow("BOM only at the start") << QByteArray("x\n\xEF\xBB\xBFy")
                                           << QByteArrayList{"x", "\xEF\xBB\xBFy"};
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QByteArrayList{};
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
    // A single LF gives one empty line, not two.
    QTest::newRow("one line feed") << QByteArray("\n") << QByteArrayList{""};
    QTest::newRow("two bytes") << QByteArray("ab") << QByteArrayList{"ab"};
    QTest::newRow("line separator is no break") << QByteArray("a\xe2\x80\xa8z\n") << QByteArrayList{"a\xe2\x80\xa8z"};
    QTest::newRow("NUL kept") << QByteArray("a\0b\n", 4) << QByteArrayList{QByteArray("a\0b", 3)};
}

void TestJsonlReaders::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    JsonlLineReader reader;
    QVERIFY(reader.open(write(bytes)));
    QByteArrayList got;
    std::string_view line;
    // The loop ends when next returns false; hasError then tells an error stop from the end of the
    // file.
    while (reader.next(line))
        got << QByteArray(line.data(), int(line.size()));
    QVERIFY(!reader.hasError());
    QCOMPARE(got, lines);
}

// Lines longer than a read block, and a CR LF split between two blocks (the block is 1 MiB).
void TestJsonlReaders::linesAcrossBlocks()
{
    // The first line has block - 1 bytes of 'a', so its CR is the last byte of the first block and
    // its LF the first of the second. The reader must still see one CR LF break and no empty line.
    const int block = 1 << 20;
    QByteArray bytes(block - 1, 'a');
    bytes += "\r\n";
    // The second line spans more than three blocks, so the line must be gathered across several
    // reads.
    bytes += QByteArray(3 * block, 'b');
    // The final "c" ends with a lone CR at the end of the file, which must give "c" and no extra
    // empty line.
    bytes += "\nc\r";
    JsonlLineReader reader;
    QVERIFY(reader.open(write(bytes)));
    std::string_view line;
    QVERIFY(reader.next(line));
    QCOMPARE(line.size(), size_t(block - 1));
    QVERIFY(reader.next(line));
    QCOMPARE(line.size(), size_t(3 * block));
    // No byte of the first line or of its break may leak into the second.
    QVERIFY(line.find('a') == std::string_view::npos && line.find('\n') == std::string_view::npos);
    QVERIFY(reader.next(line));
    QCOMPARE(QByteArray(line.data(), int(line.size())), QByteArray("c"));
    QVERIFY(!reader.next(line));
    QVERIFY(!reader.hasError());
}

// The rows show how JsonlRowReader maps values. True and false become 1 and 0. Missing fields,
// empty lists, objects and non-object documents give NULL. Lists become JSON text. "user_name"
// reaches into a nested object. Integers beyond the signed 64-bit range become reals. Lines that
// fail to parse are Skipped and reading goes on.
void TestJsonlReaders::rows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("rows");
    const QStringList a = {QStringLiteral("a")};
    QTest::newRow("scalars") << QByteArray(R"({"a":"x"})" "\n" R"({"a":-3})" "\n" R"({"a":1.5})" "\n"
                                           R"({"a":true})" "\n" R"({"a":false})" "\n" R"({"a":null})")
                             << a << "text:x | int:-3 | real:1.5 | int:1 | int:0 | NULL";
    QTest::newRow("missing field and empty list") << QByteArray(R"({"b":1})" "\n" R"({"a":[]})" "\n" R"({"a":{}})")
                                                  << a << "NULL | NULL | NULL";
    QTest::newRow("list of three texts")
        << QByteArray(R"({"a":["caf\u00e9","b","\ud83d\ude00"]})") << a
        << R"(text:["caf\u00e9", "b", "\ud83d\ude00"])";
    QTest::newRow("header naming an object") << QByteArray(R"({"a":{"b":1}})") << a << "NULL";
    QTest::newRow("several headers")
        << QByteArray(R"({"user":{"name":"n","ids":[1,2]},"n":7})")
        << QStringList{"n", "user_name", "user_ids", "user"} << R"(int:7,text:n,text:[1, 2],NULL)";
    // Invalid UTF-8 makes only its own line Skipped, not an Error, so the line after it is still
    // read.
    QTest::newRow("invalid UTF-8 line skipped, reading goes on")
        << QByteArray("{\"a\":1}\n{\"a\":\"\xff\"}\n{\"a\":2}\n") << a << "int:1 | skip | int:2";
    QTest::newRow("cut last line") << QByteArray("{\"a\":1}\n{\"a\":") << a << "int:1 | skip";
    QTest::newRow("BOM before first line") << QByteArray("\xEF\xBB\xBF{\"a\":1}\r\n{\"a\":2}") << a << "int:1 | int:2";
    // Each line is parsed on its own, so a document spread over three lines gives three skips.
    QTest::newRow("pretty-printed document") << QByteArray("{\n\"a\": 1\n}\n") << a << "skip | skip | skip";
    // A scalar or array document is a row whose cells are all NULL, not a skip.
    QTest::newRow("scalar and array documents") << QByteArray("5\n[1]\n") << a << "NULL | NULL";
    QTest::newRow("integers beyond 64 bits as reals")
        << QByteArray(R"({"a":100000000000000000000})" "\n" R"({"a":[-123123123123123123123123123123, 1]})")
        << a << "real:1e+20 | text:[-1.2312312312312312e+29, 1]";
    // The largest unsigned 64-bit value is outside the signed range too, so it comes back as a
    // real.
    QTest::newRow("unsigned 64-bit integer") << QByteArray(R"({"a":18446744073709551615})") << a
                                             << "real:1.8446744073709552e+19";
    QTest::newRow("real beyond double range") << QByteArray(R"({"a":1.5e+9999})") << a << "skip";
    QTest::newRow("leading zeros stay wrong") << QByteArray(R"({"a":012345678901234567890123})") << a << "skip";
    // The string holding a big integer is not the problem here. The value of "b", outside the
    // double range, makes the whole line Skipped even though only "a" is asked for.
    QTest::newRow("big integer inside a string untouched")
        << QByteArray(R"({"a":"100000000000000000000","b":1e999})") << a << "skip";
    QTest::newRow("lone surrogate") << QByteArray(R"({"a":"\ud800"})") << a << "skip";
}

void TestJsonlReaders::rows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, headers);
    QFETCH(QString, rows);
    JsonlRowReader reader(headers);
    QCOMPARE(readAll(reader, write(bytes)), rows);
}

// Blank lines come after records 0, 100 and 249, so three are expected. Each must come back as
// Skipped and never as a Row. Comparing row[0] with the running row count proves that no record
// was lost or shifted.
void TestJsonlReaders::blankLinesAreNotRows()
{
    QByteArray bytes;
    for (int i = 0; i < 250; ++i) {
        bytes += QStringLiteral(R"({"id":%1,"text":"t%1"})").arg(i).toUtf8() + '\n';
        if (i == 0 || i == 100 || i == 249)
            bytes += '\n';
    }
    JsonlRowReader reader({QStringLiteral("id")});
    QVERIFY(reader.open(write(bytes)));
    int rows = 0;
    int skipped = 0;
    CellRow row;
    for (RowReader::Status s; (s = reader.next(row)) != RowReader::Status::End;) {
        QVERIFY(s != RowReader::Status::Error);
        if (s == RowReader::Status::Row) {
            QCOMPARE(row.size(), size_t(1));
            QCOMPARE(row[0].integer, qint64(rows));
            ++rows;
        } else {
            ++skipped;
        }
    }
    QCOMPARE(rows, 250);
    QCOMPARE(skipped, 3);
}

void TestJsonlReaders::openFailures()
{
    JsonlRowReader reader({QStringLiteral("a")});
    const QString missing = m_dir.filePath(QStringLiteral("missing.jsonl"));
    QVERIFY(!reader.open(missing));
    // The message must name the path and also give more than the path with two characters added,
    // such as a reason.
    QVERIFY(reader.errorString().contains(missing));
    QVERIFY(reader.errorString().size() > missing.size() + 2);
    // Opening a directory must fail as well and give a message.
    QVERIFY(!reader.open(m_dir.path()));
    QVERIFY(!reader.errorString().isEmpty());
    // A failed open leaves nothing to read.
    CellRow row;
    // A reader whose open failed must not produce a row.
    QVERIFY(reader.next(row) != RowReader::Status::Row);
}

void TestJsonlReaders::corpusCases_data()
{
    // Each *.json file of the corpus becomes a data row. When none is found, one "absent" row with
    // an empty path makes the test skip instead of running with no data.
    QTest::addColumn<QString>("file");
    const QDir dir(corpusDir() + QStringLiteral("/json"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
    if (dir.isEmpty())
        QTest::newRow("absent") << QString();
}

// Each case of the JSON parsing suite read as a JSON Lines file: nothing may crash or loop; every
// accepted one-line case gives a row and no rejected case does.
void TestJsonlReaders::corpusCases()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        QSKIP("the shared corpus is not here");
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An empty header name beside "a" checks that an empty name does not upset the reader.
    JsonlRowReader reader({QString(), QStringLiteral("a")});
    QVERIFY(reader.open(file));
    QStringList statuses;
    CellRow row;
    // The cap of 1000 calls stops a reader that never reaches End from hanging the test.
    for (int n = 0; n < 1000; ++n) {
        const auto s = reader.next(row);
        if (s == RowReader::Status::End)
            break;
        // Malformed input must come back as Skipped and never as Error.
        QVERIFY(s != RowReader::Status::Error);
        statuses << (s == RowReader::Status::Row ? QStringLiteral("row") : QStringLiteral("skip"));
    }
    const QString name = QFileInfo(file).fileName();
    // A file counts as one line when, after trimming, it has no LF and has no CR anywhere.
    // Accepted cases spread over several lines can fail line by line, so only one-line ones must
    // give a row.
    const bool oneLine = !bytes.trimmed().contains('\n') && !bytes.contains('\r');
    if (name.startsWith(QLatin1String("y_")) && oneLine)
        QCOMPARE(statuses.value(0), QStringLiteral("row"));
    if (name.startsWith(QLatin1String("n_")))
        QVERIFY2(!statuses.contains(QStringLiteral("row")), qPrintable(statuses.join(QLatin1Char(' '))));
}

void TestJsonlReaders::documentsOfTweetFiles_data()
{
    // Expected counts of documents and skipped lines per corpus file; the file that was cut off
    // has exactly one skipped line.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("documents");
    QTest::addColumn<int>("skipped");
    const QString dir = corpusDir() + QStringLiteral("/tweets/");
    QTest::newRow("streaming lines") << dir + "v1.1/python-twitter_streaming_lines.jsonl" << 72 << 0;
    QTest::newRow("original format") << dir + "v1.1/tweet_parser_original_format_examples.jsonl" << 25 << 0;
    QTest::newRow("search statuses") << dir + "v1.1/python-twitter_search_statuses.jsonl" << 100 << 0;
    QTest::newRow("stream cut off") << dir + "v2/twarc-csv_streaming_output_with_error.jsonl" << 7 << 1;
}

void TestJsonlReaders::documentsOfTweetFiles()
{
    QFETCH(QString, file);
    QFETCH(int, documents);
    QFETCH(int, skipped);
    if (!QFileInfo::exists(file))
        QSKIP("the shared corpus is not here");
    JsonlDocumentReader reader;
    QVERIFY(reader.open(file));
    simdjson::dom::element doc;
    int docs = 0;
    int skips = 0;
    for (;;) {
        const auto s = reader.next(doc);
        if (s == JsonlDocumentReader::Status::End)
            break;
        QVERIFY(s != JsonlDocumentReader::Status::Error);
        if (s == JsonlDocumentReader::Status::Skipped) {
            ++skips;
            continue;
        }
        ++docs;
        // Every document in these files must be an object.
        QVERIFY(doc.is_object());
    }
    QCOMPARE(docs, documents);
    QCOMPARE(skips, skipped);
}

QTEST_GUILESS_MAIN(TestJsonlReaders)
#include "tst_JsonlReaders.moc"
