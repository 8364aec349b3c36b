// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that the fuzz targets (fuzz/) found to break a reader, read again through the reader.
#include "BsonDocumentReader.h"
#include "BsonPathWalk.h"
#include "BsonRowReader.h"

#include <QtTest>

#include <bson/bson.h>

namespace {

// Builds the path of a stored input in the fuzz folder of the test data; TEST_DATA_DIR is a string
// literal, so the two literals join at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(TEST_DATA_DIR "/fuzz/") + name;
}

// Renders one cell with a prefix for its kind, so a whole row compares as one string; reals print
// with 17 significant digits, so two different doubles never print alike.
QString cellText(const CellValue &c)
{
    switch (c.kind) {
    case CellValue::Kind::Null: return QStringLiteral("NULL");
    case CellValue::Kind::Integer: return QStringLiteral("int:%1").arg(c.integer);
    case CellValue::Kind::Real: return QStringLiteral("real:%1").arg(c.real, 0, 'g', 17);
    case CellValue::Kind::Text: return QStringLiteral("text:") + QString::fromStdString(c.text);
    }
    // Reached only if kind holds a value outside the four cases, giving empty text.
    return {};
}

// The rows of a reader: cells joined by ",", rows by " | ", then "end" or "error".
QString readAll(RowReader &reader, const QString &path)
{
    // A failed open returns a fixed text instead of an empty string, so the comparison shows it
    // plainly.
    if (!reader.open(path))
        return QStringLiteral("cannot open");
    QStringList out;
    CellRow row;
    // The loop leaves only through the End and Error cases, each ending the text with its word;
    // Skipped rows are kept as "skip" so their place in the sequence is compared too.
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

// True when the address is a multiple of alignment, which must not be zero.
bool aligned(const void *p, size_t alignment)
{
    return reinterpret_cast<quintptr>(p) % alignment == 0;
}

// Splits a header on "~" into path levels, e.g. "d~e~n" gives {"d","e","n"}; empty parts are kept,
// so "~" gives two empty levels and an empty header gives one.
std::vector<std::string> levelsOf(const QString &header)
{
    std::vector<std::string> levels;
    for (const QString &level : header.split(QLatin1Char('~')))
        levels.push_back(level.toStdString());
    return levels;
}

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void bson_data();
    void bson();
};

// libbson declares bson_t and bson_iter_t 128-byte aligned; documents and iterators kept in heap
// memory were not (undefined behaviour that the sanitizers report on every document).
void TestFuzzRegressions::bson_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QString>("rows");
    QTest::newRow("empty document") << "bson-empty-document.bson" << QStringList{QStringLiteral("a")}
                                    << "text:\"not found\" | end";
    // A header of "~" and an empty header both become paths of empty levels, so neither can reach
    // the key "~".
    QTest::newRow("null under the key \"~\", which no header path can name")
        << "bson-null-under-tilde-key.bson" << QStringList{QStringLiteral("~"), QString()}
        << "text:\"not found\",text:\"not found\" | end";
    QTest::newRow("paths through arrays of documents collect several values")
        << "bson-array-of-documents.bson"
        << QStringList{QStringLiteral("a~n"), QStringLiteral("a~s"), QStringLiteral("d~e~n")}
        << "text:[1, 258, 100663299],text:\"not found\",text:\"not found\" | error";
}

void TestFuzzRegressions::bson()
{
    QFETCH(QString, file);
    QFETCH(QStringList, headers);
    QFETCH(QString, rows);

    // The first pass walks every document and every header path only to check the alignment of
    // each document and each collected iterator.
    BsonDocumentReader documents;
    QVERIFY(documents.open(fixture(file)));
    const bson_t *doc = nullptr;
    std::vector<BsonPathWalk::Value> values;
    // Stops at the first status other than Document, whether the file ended or failed.
    while (documents.next(doc) == BsonDocumentReader::Status::Document) {
        QVERIFY(aligned(doc, alignof(bson_t)));
        for (const QString &header : headers) {
            // Cleared per header so the alignment check sees only the values of this header's
            // path.
            values.clear();
            BsonPathWalk::getJSONHeaderObject(*doc, levelsOf(header), values);
            for (const BsonPathWalk::Value &value : values)
                QVERIFY(aligned(&value.iter, alignof(bson_iter_t)));
        }
    }
    // The second pass reads the same file through the row reader and compares the complete
    // rendered text.
    BsonRowReader reader(headers);
    QCOMPARE(readAll(reader, fixture(file)), rows);
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_FuzzRegressions.moc"
