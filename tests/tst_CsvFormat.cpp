// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvReader.h"
#include "CsvRecordCounter.h"
#include "CsvWriter.h"
#include "HeaderNames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using Records = QList<QStringList>;
// Registers the record list with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Records)

namespace {

// A one-field record marking a skipped record by its reason name, so expected records can mix
// skips with real ones.
QStringList skipped(CsvReader::SkipReason reason)
{
    return {QStringLiteral("<skipped %1>").arg(QLatin1String(CsvReader::skipReasonName(reason)))};
}

// Turns a row into strings, expecting every cell to be text. The check sits in a lambda because
// QCOMPARE returns from its enclosing function, which must return void; a failure is recorded and
// the loop goes on.
QStringList texts(const CellRow &row)
{
    QStringList out;
    for (const CellValue &cell : row) {
        [&] { QCOMPARE(cell.kind, CellValue::Kind::Text); }();
        // The bytes are decoded as UTF-8 with an explicit length, so an embedded NUL is kept.
        out << QString::fromUtf8(cell.text.data(), int(cell.text.size()));
    }
    return out;
}

/// Every record of a file as the reader gives it, skipped ones as a marker.
Records readAll(const QString &path, char delimiter, qint64 bufferSize = CsvReader::defaultBufferSize)
{
    CsvReader reader(delimiter, bufferSize);
    Records out;
    // An open failure becomes a marker record, so a comparison shows it rather than an empty list
    // that could pass for an empty file.
    if (!reader.open(path))
        return {{QStringLiteral("<open failed>")}};
    CellRow row;
    for (;;) {
        switch (reader.next(row)) {
        case RowReader::Status::Row:
            out << texts(row);
            break;
        case RowReader::Status::Skipped:
            out << skipped(reader.lastSkipReason());
            break;
        case RowReader::Status::End:
            return out;
        case RowReader::Status::Error:
            out << QStringList{QStringLiteral("<error>")};
            return out;
        }
    }
}

// The environment variable, when set and not empty, overrides the directory fixed at build time.
QString corpusDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : fromEnv;
}

} // namespace

// Each test function gets a new temporary directory from init; files written there go when it is
// replaced or destroyed.
class TestCsvFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void reader_data();
    void reader();
    void fieldLimit_data();
    void fieldLimit();
    void spectrum_data();
    void spectrum();
    void csvkitFiles_data();
    void csvkitFiles();
    void openMissingFile();

    void counterMatchesReader_data();
    void counterMatchesReader();
    void counterReportsFailures();

    void writer_data();
    void writer();
    void writerReportsFailedWrite();

    void cleanNames_data();
    void cleanNames();
    void numberDuplicates_data();
    void numberDuplicates();
    void csvHeaders_data();
    void csvHeaders();

private:
    // Writes bytes into the temporary directory and returns the path, or an empty string when the
    // file cannot be opened or not all bytes are written.
    QString writeFile(const QString &name, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCsvFormat::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestCsvFormat::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The rows expect: a leading byte-order mark dropped; CR, LF and CR LF each ending a record; line
// breaks inside quotes becoming LF; rows of any width and blanks kept; text after a closing quote
// appended literally; an unclosed quote running to end of file; and a record with invalid UTF-8
// becoming one skip marker while reading goes on.
void TestCsvFormat::reader_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<Records>("expected");
    const auto invalid = skipped(CsvReader::SkipReason::InvalidUtf8);

    QTest::newRow("empty file") << QByteArray() << ',' << Records{};
    // The literal is split so the hex escape ends before the letter a, which would otherwise be
    // read as a further hex digit.
    QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF" "a,b\n1,2\n") << ','
                                             << Records{{"a", "b"}, {"1", "2"}};
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << ',' << Records{};
    QTest::newRow("CR only") << QByteArray("a,b\r1,2\r") << ',' << Records{{"a", "b"}, {"1", "2"}};
    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << ',' << Records{{"a", "b"}, {"1", "2"}};
    QTest::newRow("no final line end") << QByteArray("a,b\n1,2") << ',' << Records{{"a", "b"}, {"1", "2"}};
    QTest::newRow("line breaks in quotes become LF")
        << QByteArray("\"x\r\ny\rz\n\",b\r\n") << ',' << Records{{"x\ny\nz\n", "b"}};
    QTest::newRow("ragged rows keep their width")
        << QByteArray("a,b,c\n1,2\n1,2,3,4\n") << ',' << Records{{"a", "b", "c"}, {"1", "2"}, {"1", "2", "3", "4"}};
    // A blank line, here CR LF, gives an empty record rather than being skipped.
    QTest::newRow("blank line is an empty record") << QByteArray("a\n\r\nb\n") << ',' << Records{{"a"}, {}, {"b"}};
    QTest::newRow("blanks after delimiter kept")
        << QByteArray("a, b,  c, \"q\"\n") << ',' << Records{{"a", " b", "  c", " \"q\""}};
    QTest::newRow("empty and numeric fields are text")
        << QByteArray("1,\"\",,2.5\n") << ',' << Records{{"1", "", "", "2.5"}};
    QTest::newRow("trailing delimiter") << QByteArray("a,b,") << ',' << Records{{"a", "b", ""}};
    QTest::newRow("doubled quotes") << QByteArray("\"a\"\"b\",\"\"\"\"\n") << ',' << Records{{"a\"b", "\""}};
    // Once the quote closes after ab, the rest of the field, a further quote included, is taken
    // literally.
    QTest::newRow("text after closing quote") << QByteArray("\"ab\"cd\"e,f\n") << ',' << Records{{"abcd\"e", "f"}};
    QTest::newRow("quote inside unquoted field") << QByteArray("ab\"cd,e\n") << ',' << Records{{"ab\"cd", "e"}};
    QTest::newRow("unbalanced quote runs to end of file")
        << QByteArray("h\na,\"bc\nde\n") << ',' << Records{{"h"}, {"a", "bc\nde\n"}};
    QTest::newRow("quote open at end of file") << QByteArray("a,\"") << ',' << Records{{"a", ""}};
    QTest::newRow("invalid UTF-8 record skipped")
        << QByteArray("a,b\n\xff,c\nd,\xc3\xa9\n") << ',' << Records{{"a", "b"}, invalid, {"d", "\u00e9"}};
    // The bad byte is on the second line of a quoted record, so the whole two-line record becomes
    // one skip marker.
    QTest::newRow("invalid UTF-8 in multi-line record")
        << QByteArray("\"x\n\xc3\",1\nok,2\n") << ',' << Records{invalid, {"ok", "2"}};
    // The length 6 is given so the literal does not end at its NUL.
    QTest::newRow("NUL is an ordinary character")
        << QByteArray("a\0b,c\n", 6) << ',' << Records{{QString::fromUtf8("a\0b", 3), "c"}};
    QTest::newRow("tab dialect") << QByteArray("a\tb,c\n\"x\ty\"\tz\n") << '\t'
                                 << Records{{"a", "b,c"}, {"x\ty", "z"}};
}

void TestCsvFormat::reader()
{
    QFETCH(QByteArray, input);
    QFETCH(char, delimiter);
    QFETCH(Records, expected);
    const QString path = writeFile(QStringLiteral("in.csv"), input);
    // Small buffers put every state of the parser on a read boundary.
    for (const qint64 bufferSize : {qint64(1), qint64(2), qint64(3), qint64(5), CsvReader::defaultBufferSize})
        QCOMPARE(readAll(path, delimiter, bufferSize), expected);
}

// limitE holds fieldLimit two-byte characters, twice as many bytes, and still fits, so the limit
// counts characters. The last row fills the limit inside an open quote; the line break that
// follows is one character too many, so the skip ends with that line.
void TestCsvFormat::fieldLimit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("fits");
    const QByteArray limitX(int(CsvReader::fieldLimit), 'x');
    QByteArray limitE;
    for (int i = 0; i < CsvReader::fieldLimit; ++i)
        limitE += "\xc3\xa9";
    QTest::newRow("quoted, at the limit") << '"' + limitX + '"' << true;
    QTest::newRow("two-byte characters at the limit") << '"' + limitE + '"' << true;
    QTest::newRow("quoted, one over") << '"' + limitX + "x\"" << false;
    QTest::newRow("unquoted, one over") << limitX + "x,y" << false;
    QTest::newRow("open quote passed by its line break") << '"' + limitX << false;
}

void TestCsvFormat::fieldLimit()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, fits);
    // A field that grows too long drops the rest of the line on which it passed the limit; reading
    // resumes on the next line.
    const QString path = writeFile(QStringLiteral("long.csv"), "h\n" + line + "\nrest,of line\nok,1\n");
    const Records got = readAll(path, ',');
    // Four records: the header, the long line or its skip marker, and the two lines after it.
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[0], QStringList{"h"});
    if (fits)
        QCOMPARE(got[1].first().size(), int(CsvReader::fieldLimit));
    else
        QCOMPARE(got[1], skipped(CsvReader::SkipReason::Malformed));
    QCOMPARE(got[2], (QStringList{"rest", "of line"}));
    QCOMPARE(got[3], (QStringList{"ok", "1"}));
    // The counter includes the skipped record, so it agrees with the reader's four.
    QCOMPARE(CsvRecordCounter::count(path, ',').records, qint64(4));
}

// One row per .csv file in the corpus's csvs folder, paired with the .json of the same base name
// in json; all rows are skipped when the corpus is absent.
void TestCsvFormat::spectrum_data()
{
    QTest::addColumn<QString>("csvPath");
    QTest::addColumn<QString>("jsonPath");
    const QDir dir(corpusDir() + QStringLiteral("/csv/csv-spectrum"));
    if (!dir.exists())
        QSKIP("csv-spectrum corpus not available");
    for (const QString &name : QDir(dir.filePath(QStringLiteral("csvs"))).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const QString base = name.chopped(4);
        QTest::newRow(qPrintable(base)) << dir.filePath(QStringLiteral("csvs/") + name)
                                        << dir.filePath(QStringLiteral("json/") + base + QStringLiteral(".json"));
    }
}

void TestCsvFormat::spectrum()
{
    QFETCH(QString, csvPath);
    QFETCH(QString, jsonPath);
    QFile json(jsonPath);
    QVERIFY(json.open(QIODevice::ReadOnly));
    // The JSON holds one object per data record, keyed by header name.
    const QJsonArray objects = QJsonDocument::fromJson(json.readAll()).array();

    const Records got = readAll(csvPath, ',');
    QVERIFY(!got.isEmpty());
    // The first record is taken as the header, so the reader should give one record more than
    // there are objects.
    const QStringList header = got.first();
    QCOMPARE(got.size() - 1, objects.size());
    for (int r = 0; r < objects.size(); ++r) {
        QStringList expected;
        for (const QString &key : header)
            // Line breaks inside quoted fields are stored as one LF whatever their form in the file.
            expected << objects[r].toObject().value(key).toString().replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(got[r + 1], expected);
    }
}

// Each row names a corpus file, its delimiter, the field count of each record read, and the first
// record. The empty file's single blank line counts as one empty record, and the third record of
// the latin1 file is expected to be skipped.
void TestCsvFormat::csvkitFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QList<int>>("widths"); // -1: a skipped record
    QTest::addColumn<QStringList>("firstRecord");
    QTest::newRow("mac_newlines") << "mac_newlines.csv" << ',' << QList<int>{3, 3, 3} << QStringList{"a", "b", "c"};
    QTest::newRow("utf8_bom") << "test_utf8_bom.csv" << ',' << QList<int>{3, 3, 3} << QStringList{"foo", "bar", "baz"};
    QTest::newRow("latin1") << "test_latin1.csv" << ',' << QList<int>{3, 3, -1} << QStringList{"a", "b", "c"};
    QTest::newRow("bad (ragged)") << "bad.csv" << ',' << QList<int>{3, 4, 2, 3}
                                  << QStringList{"column_a", "column_b", "column_c"};
    QTest::newRow("empty (one blank line)") << "empty.csv" << ',' << QList<int>{0} << QStringList{};
    QTest::newRow("header with line breaks") << "test_header_newline.csv" << ',' << QList<int>{3, 3}
                                             << QStringList{"\t\n\v\f\n start \t\n\v\f\n end \t\n\v\f\n", "b", "c"};
    QTest::newRow("tsv") << "dummy.tsv" << '\t' << QList<int>{3, 3} << QStringList{"a", "b", "c"};
}

void TestCsvFormat::csvkitFiles()
{
    QFETCH(QString, file);
    QFETCH(char, delimiter);
    QFETCH(QList<int>, widths);
    QFETCH(QStringList, firstRecord);
    const QString path = corpusDir() + QStringLiteral("/csv/csvkit/") + file;
    if (!QFile::exists(path))
        QSKIP("csvkit corpus not available");
    const Records got = readAll(path, delimiter);
    QList<int> gotWidths;
    // A single field starting with "<skipped" stands for a skip marker from readAll.
    for (const QStringList &record : got)
        gotWidths << (record.size() == 1 && record[0].startsWith(QLatin1String("<skipped")) ? -1 : int(record.size()));
    QCOMPARE(gotWidths, widths);
    QCOMPARE(got.first(), firstRecord);
    // The counter must find as many records as the reader, skipped ones included.
    QCOMPARE(CsvRecordCounter::count(path, delimiter).records, qint64(widths.size()));
}

void TestCsvFormat::openMissingFile()
{
    CsvReader reader;
    // Both reader and counter report the missing file as a failure; the reader also gives a
    // message.
    QVERIFY(!reader.open(m_dir->filePath(QStringLiteral("missing.csv"))));
    QVERIFY(!reader.errorString().isEmpty());
    const CsvRecordCounter::Result counted = CsvRecordCounter::count(m_dir->filePath(QStringLiteral("missing.csv")), ',');
    QVERIFY(!counted.ok);
}

// Inputs where the meaning of a quote or line end depends on what precedes it;
// counterMatchesReader expects the counter to find as many records as readAll for each.
void TestCsvFormat::counterMatchesReader_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<char>("delimiter");
    QTest::newRow("quote after delimiter opens") << QByteArray("a,\"b\nc\",d\ne\n") << ',';
    QTest::newRow("quote mid-field is literal") << QByteArray("a,b\"\nc\nd\"\n") << ',';
    QTest::newRow("closing quote then text") << QByteArray("\"a\"b\nc\n") << ',';
    QTest::newRow("doubled quote before line end") << QByteArray("\"a\"\"\nb\"\nc\n") << ',';
    QTest::newRow("CR LF pairs and lone CR") << QByteArray("a\r\n\r\rb\r\n\"c\r\nd\"\re") << ',';
    QTest::newRow("quote after tab") << QByteArray("a\t\"b\nc\"\nd\n") << '\t';
    QTest::newRow("comma does not open a quote in TSV") << QByteArray("a,\"b\nc\"\nd\n") << '\t';
    QTest::newRow("multi-byte characters") << QByteArray("\xc3\xa9,\xe2\x82\xac\n\"\xf0\x9f\x98\x80\n\"\n") << ',';

    // Seeded random text over the characters the scan cares about, so that quotes, delimiters
    // and line ends fall on every block and read boundary.
    QRandomGenerator random(20261216);
    // The fixed seed makes the random rows the same on every run; the quote is listed twice to be
    // drawn twice as often, and CR LF is one entry so pairs occur besides lone CR and LF.
    const QByteArray alphabet[] = {"a", ",", "\t", "\"", "\"", "\r", "\n", "\r\n", "\xc3\xa9", " "};
    for (int i = 0; i < 60; ++i) {
        QByteArray text;
        // Lengths run from 0 to 399 entries; odd rows are comma-separated, even rows
        // tab-separated.
        const int length = int(random.bounded(400));
        for (int k = 0; k < length; ++k)
            text += alphabet[random.bounded(int(std::size(alphabet)))];
        QTest::newRow(qPrintable(QStringLiteral("random %1").arg(i))) << text << (i % 2 ? ',' : '\t');
    }
    // Mostly well-formed records, where the counter takes its fast path, with now and then a
    // quote out of place.
    const QByteArray fields[] = {"plain", "", "\"quoted, with \"\"quotes\"\"\"", "\"line\r\nbreak\"", "\"cr\ronly\"",
                                 "\"\"", "x\xc3\xa9y", "\"ab\"cd", "ab\"cd", "\"tab\there\""};
    const QByteArray ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 30; ++i) {
        QByteArray text;
        const int records = 20 + int(random.bounded(200));
        // Only texts with i divisible by 3 keep picks 7 and 8, the two fields with a quote out of
        // place; the others turn them into plain.
        const bool irregular = i % 3 == 0;
        for (int r = 0; r < records; ++r) {
            const int width = 1 + int(random.bounded(8));
            for (int f = 0; f < width; ++f) {
                int pick = int(random.bounded(int(std::size(fields))));
                if (!irregular && (pick == 7 || pick == 8))
                    pick = 0;
                text += (f ? QByteArray(1, i % 2 ? ',' : '\t') : QByteArray()) + fields[pick];
            }
            // Texts with i divisible by 4 mix LF, CR LF and CR; the rest end each record with LF.
            text += ends[i % 4 == 0 ? random.bounded(3) : 0];
        }
        QTest::newRow(qPrintable(QStringLiteral("records %1").arg(i))) << text << (i % 2 ? ',' : '\t');
    }
    QByteArray large;
    // Two records are repeated until the text passes 3 MiB.
    while (large.size() < 3 * (1 << 20))
        large += "1,\"quoted, with \"\"quotes\"\"\r\nand a break\",x\xc3\xa9y,\"\"\n2,plain,\r\n";
    QTest::newRow("several default chunks") << large << ',';
}

void TestCsvFormat::counterMatchesReader()
{
    QFETCH(QByteArray, input);
    QFETCH(char, delimiter);
    const QString path = writeFile(QStringLiteral("count.csv"), input);
    // The reader's count, skip markers included, is the reference for every chunk size and
    // instruction set.
    const qint64 expected = readAll(path, delimiter).size();
    // On small inputs, chunks of 1 and 3 bytes, and of 64 and 65 that differ by one, are added so
    // quotes and line ends cross chunk boundaries.
    std::vector<qint64> chunks{1000, CsvRecordCounter::defaultChunkSize};
    if (input.size() < 100000) // tiny reads of a large file only cost time
        chunks.insert(chunks.begin(), {1, 3, 64, 65});
    using Instructions = CsvRecordCounter::Instructions;
    for (const Instructions instructions : {Instructions::Portable, Instructions::Avx2, Instructions::Avx512}) {
        // Instruction sets that available reports missing on this machine are skipped, not failed.
        if (!CsvRecordCounter::available(instructions))
            continue;
        for (const qint64 chunk : chunks) {
            // countClean returns an optional; every input here is expected to give a value equal
            // to the reader's count.
            const std::optional<qint64> clean = CsvRecordCounter::countClean(path, delimiter, chunk, instructions);
            QVERIFY2(clean.has_value(), "valid short records are counted by the block scan");
            QCOMPARE(*clean, expected);
        }
    }
}

void TestCsvFormat::counterReportsFailures()
{
    // Two of the four lines hold invalid UTF-8, as the two InvalidUtf8 reports below expect;
    // countClean then gives no value, while count still reads all four records.
    const QString path = writeFile(QStringLiteral("bad.csv"), QByteArray("h\n\xff\nok\n\"\xc0\"\n"));
    QVERIFY(!CsvRecordCounter::countClean(path, ',').has_value());
    QList<CsvReader::SkipReason> failures;
    const CsvRecordCounter::Result counted =
        CsvRecordCounter::count(path, ',', [&](CsvReader::SkipReason reason) { failures << reason; });
    QVERIFY(counted.ok);
    QCOMPARE(counted.records, qint64(4));
    QCOMPARE(counted.failedReads, qint64(2));
    QCOMPARE(failures, (QList<CsvReader::SkipReason>{CsvReader::SkipReason::InvalidUtf8, CsvReader::SkipReason::InvalidUtf8}));
    // The reason names are fixed strings that the skip markers in these tests are built from.
    QCOMPARE(CsvReader::skipReasonName(CsvReader::SkipReason::InvalidUtf8), "UnicodeDecodeError");
    QCOMPARE(CsvReader::skipReasonName(CsvReader::SkipReason::Malformed), "csv.Error");
}

// Every record ends with CR LF. A field is quoted when it holds the delimiter, a quote, CR or LF,
// and inner quotes are doubled; blanks alone do not quote. A lone empty field is written as "" so
// the line is not blank, while two empty fields need only the delimiter between them.
void TestCsvFormat::writer_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QStringList{"a", "1", "2.5"} << ',' << QByteArray("a,1,2.5\r\n");
    QTest::newRow("delimiter quoted") << QStringList{"a,b", "c"} << ',' << QByteArray("\"a,b\",c\r\n");
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << ',' << QByteArray("\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("LF quoted") << QStringList{"line\nbreak", "x"} << ',' << QByteArray("\"line\nbreak\",x\r\n");
    QTest::newRow("CR quoted") << QStringList{"a\rb"} << ',' << QByteArray("\"a\rb\"\r\n");
    QTest::newRow("blanks not quoted") << QStringList{" lead", "trail "} << ',' << QByteArray(" lead,trail \r\n");
    QTest::newRow("lone empty field") << QStringList{""} << ',' << QByteArray("\"\"\r\n");
    QTest::newRow("two empty fields") << QStringList{"", ""} << ',' << QByteArray(",\r\n");
    QTest::newRow("no fields") << QStringList{} << ',' << QByteArray("\r\n");
    QTest::newRow("tab quoted in TSV, comma not")
        << QStringList{"a\tb", "c,d"} << '\t' << QByteArray("\"a\tb\"\tc,d\r\n");
    QTest::newRow("non-ASCII as UTF-8") << QStringList{"caf\u00e9"} << ',' << QByteArray("caf\xc3\xa9\r\n");
}

void TestCsvFormat::writer()
{
    QFETCH(QStringList, fields);
    QFETCH(char, delimiter);
    QFETCH(QByteArray, expected);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        CsvWriter writer(&buffer, delimiter);
        QVERIFY(writer.writeRecord(fields));
        QVERIFY(writer.flush());
    }
    QCOMPARE(buffer.data(), expected);

    // The same record through a C stream, then read back.
    const QString path = m_dir->filePath(QStringLiteral("out.csv"));
    // Binary mode keeps CR LF exactly as written on every platform.
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    QVERIFY(file);
    {
        // toStdString encodes as UTF-8, which the std::string overload of writeRecord receives.
        std::vector<std::string> utf8;
        for (const QString &field : fields)
            utf8.push_back(field.toStdString());
        CsvWriter writer(file, delimiter);
        QVERIFY(writer.writeRecord(utf8));
        QVERIFY(writer.flush());
    }
    std::fclose(file);
    QStringList readBack = fields;
    // The reader turns every line break in a quoted field into LF, so a lone CR reads back as LF.
    readBack.replaceInStrings(QStringLiteral("\r"), QStringLiteral("\n"));
    QCOMPARE(readAll(path, delimiter), Records{readBack});
}

// Writes to /dev/full fail with no space left, while opening it works. writeRecord's result is not
// checked since the failure may only show when buffered data is written; flush must report it, and
// the Qt writer also sets hasError and a message.
void TestCsvFormat::writerReportsFailedWrite()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    QFile full(QStringLiteral("/dev/full"));
    QVERIFY(full.open(QIODevice::WriteOnly));
    CsvWriter writer(&full, ',');
    writer.writeRecord(QStringList{"a", "b"});
    QVERIFY(!writer.flush());
    QVERIFY(writer.hasError());
    QVERIFY(!writer.errorString().isEmpty());

    std::FILE *file = std::fopen("/dev/full", "wb");
    QVERIFY(file);
    {
        CsvWriter streamWriter(file, ',');
        streamWriter.writeRecord(QStringList{"a"});
        QVERIFY(!streamWriter.flush());
    }
    std::fclose(file);
}

// Both cleaners turn each run of white space, no-break and ideographic spaces included, into one
// underscore; the CSV cleaner also turns dots into underscores, the Excel cleaner keeps them, so "
// x. " becomes "_x__" and "_x._".
void TestCsvFormat::cleanNames_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("excel");
    QTest::newRow("blank") << "user name" << "user_name" << "user_name";
    QTest::newRow("dot") << "user.id" << "user_id" << "user.id";
    QTest::newRow("run of mixed white space") << "a \t\r\n b" << "a_b" << "a_b";
    QTest::newRow("leading and trailing") << " x. " << "_x__" << "_x._";
    QTest::newRow("no-break and ideographic spaces") << "a\u00a0b\u3000c" << "a_b_c" << "a_b_c";
    QTest::newRow("unchanged") << "caf\u00e9" << "caf\u00e9" << "caf\u00e9";
}

void TestCsvFormat::cleanNames()
{
    QFETCH(QString, raw);
    QFETCH(QString, csv);
    QFETCH(QString, excel);
    QCOMPARE(HeaderNames::cleanCsvName(raw), csv);
    QCOMPARE(HeaderNames::cleanExcelName(raw), excel);
}

// A repeated name gets _1; when that is taken too, another suffix goes on the taken name, so the
// third a becomes a_1_2, not a_2.
void TestCsvFormat::numberDuplicates_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("distinct") << QStringList{"a", "b"} << QStringList{"a", "b"};
    QTest::newRow("one repeat") << QStringList{"user_name", "user_id", "user_name"}
                                << QStringList{"user_name", "user_id", "user_name_1"};
    QTest::newRow("third copy") << QStringList{"a", "a", "a"} << QStringList{"a", "a_1", "a_1_2"};
    QTest::newRow("taken numbered name") << QStringList{"a", "a_1", "a"} << QStringList{"a", "a_1", "a_1_2"};
}

void TestCsvFormat::numberDuplicates()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QCOMPARE(HeaderNames::numberDuplicates(names), expected);
}

// Each file's names are cleaned and numbered on their own, then merged in order of first
// appearance, adding only names not yet present. The second file's b, c, a, a become b, c, a, a_1,
// of which only c is new. An empty file adds no names but is counted, and one unreadable header
// fails the whole call.
void TestCsvFormat::csvHeaders_data()
{
    QTest::addColumn<QList<QByteArray>>("files"); // the first byte of each names its extension: c (.csv) or t (.tsv)
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("emptyFiles");
    QTest::newRow("spec example") << QList<QByteArray>{"cuser name,user.id,user name\n1,2,3\n"} << true
                                  << QStringList{"user_name", "user_id", "user_name_1"} << 0;
    QTest::newRow("union in order of first appearance")
        << QList<QByteArray>{"ca,b,a\n", "cb,c,a,a\n"} << true << QStringList{"a", "b", "a_1", "c"} << 0;
    QTest::newRow("tsv by extension") << QList<QByteArray>{"ta b\tc,d\n"} << true << QStringList{"a_b", "c,d"} << 0;
    QTest::newRow("empty file adds no names")
        << QList<QByteArray>{"c", "cx,y\n"} << true << QStringList{"x", "y"} << 1;
    QTest::newRow("unreadable header fails") << QList<QByteArray>{"cx\n", "c\xff,y\n"} << false << QStringList{} << 0;
}

void TestCsvFormat::csvHeaders()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    QFETCH(int, emptyFiles);
    QStringList paths;
    for (const QByteArray &file : files) {
        // Files are named f0, f1 and so on; the first byte picks the extension and mid(1) drops it
        // from the content.
        const QString name = QStringLiteral("f%1.%2").arg(paths.size()).arg(file.startsWith('c') ? "csv" : "tsv");
        paths << writeFile(name, file.mid(1));
    }
    const HeaderNames::Result result = HeaderNames::csvHeaders(paths);
    QCOMPARE(result.ok, ok);
    if (!ok) {
        QVERIFY(!result.errorString.isEmpty());
        return;
    }
    QCOMPARE(result.names, names);
    QCOMPARE(result.emptyFiles.size(), emptyFiles);

    // Adding one missing file to inputs that succeed makes the whole call fail.
    paths << m_dir->filePath(QStringLiteral("missing.csv"));
    QVERIFY(!HeaderNames::csvHeaders(paths).ok);
}

// A QCoreApplication is enough since no test here needs a GUI.
QTEST_GUILESS_MAIN(TestCsvFormat)
#include "tst_CsvFormat.moc"
