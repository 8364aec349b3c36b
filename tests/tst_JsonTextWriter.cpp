// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonTextWriter.h"

#include <QtTest>

#include <limits>

class TestJsonTextWriter : public QObject
{
    Q_OBJECT

private slots:
    void string_data();
    void string();
    void cellList();
    void nested();
    void nonFiniteReals();
    void readableEscapes_data();
    void readableEscapes();
};

// The rows show that makeEscapesReadable turns only escapes of printable code points into UTF-8.
// The quote and backslash escapes, control characters, the line separator, lone surrogates and cut
// escapes stay as written. Rows with equal columns expect nothing to change.
void TestJsonTextWriter::readableEscapes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("readable");
    QTest::newRow("latin") << QByteArray(R"(["LaHoraM\u00e1gica"])") << QByteArray("[\"LaHoraM\xc3\xa1gica\"]");
    QTest::newRow("arabic") << QByteArray(R"(["\u0633\u0644\u0627\u0645"])")
                            << QByteArray("[\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\"]");
    QTest::newRow("upper-case hex") << QByteArray(R"(["caf\u00E9"])") << QByteArray("[\"caf\xc3\xa9\"]");
    // A surrogate pair is joined into one four-byte UTF-8 sequence, and the trailing ", 1" checks
    // that the text after the string is kept as it was.
    QTest::newRow("emoji pair") << QByteArray(R"(["\ud83d\ude00", 1])") << QByteArray("[\"\xf0\x9f\x98\x80\", 1]");
    QTest::newRow("quote stays") << QByteArray(R"(["\u0022 \""])") << QByteArray(R"(["\u0022 \""])");
    QTest::newRow("backslash stays") << QByteArray(R"(["\u005c"])") << QByteArray(R"(["\u005c"])");
    // The backslash is itself escaped here, so "u00e9" is plain text and not an escape, and it
    // must not be rewritten.
    QTest::newRow("escaped backslash before u") << QByteArray(R"(["\\u00e9"])") << QByteArray(R"(["\\u00e9"])");
    QTest::newRow("controls stay") << QByteArray(R"(["\u0001\u007f\u0085\n"])") << QByteArray(R"(["\u0001\u007f\u0085\n"])");
    QTest::newRow("line separator stays") << QByteArray(R"(["\u2028"])") << QByteArray(R"(["\u2028"])");
    QTest::newRow("lone surrogate stays") << QByteArray(R"(["\ud83d x"])") << QByteArray(R"(["\ud83d x"])");
    QTest::newRow("cut escape") << QByteArray(R"(["\u00e"])") << QByteArray(R"(["\u00e"])");
    QTest::newRow("no escapes") << QByteArray(R"([1, "a"])") << QByteArray(R"([1, "a"])");
}

void TestJsonTextWriter::readableEscapes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, readable);
    // makeEscapesReadable rewrites the std::string in place and returns whether it changed
    // anything. The expected return is therefore derived from whether the two columns differ.
    std::string json = stored.toStdString();
    QCOMPARE(JsonTextWriter::makeEscapesReadable(json), stored != readable);
    QCOMPARE(QByteArray::fromStdString(json), readable);
}

void TestJsonTextWriter::string_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("ascii") << QByteArray("plain text") << QByteArray(R"("plain text")");
    QTest::newRow("empty") << QByteArray("") << QByteArray(R"("")");
    QTest::newRow("latin") << QByteArray("caf\xc3\xa9") << QByteArray(R"("caf\u00e9")");
    QTest::newRow("euro") << QByteArray("\xe2\x82\xac") << QByteArray(R"("\u20ac")");
    QTest::newRow("U+FFFF") << QByteArray("\xef\xbf\xbf") << QByteArray(R"("\uffff")");
    QTest::newRow("emoji pair") << QByteArray("\xf0\x9f\x98\x80") << QByteArray(R"("\ud83d\ude00")");
    QTest::newRow("line separator") << QByteArray("\xe2\x80\xa8") << QByteArray(R"("\u2028")");
    QTest::newRow("quote") << QByteArray("say \"hi\"") << QByteArray(R"("say \"hi\"")");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray(R"("a\\b")");
    QTest::newRow("slash kept") << QByteArray("a/b") << QByteArray(R"("a/b")");
    QTest::newRow("short escapes") << QByteArray("\n\r\t\b\f") << QByteArray(R"("\n\r\t\b\f")");
    QTest::newRow("control") << QByteArray("\x01\x1f") << QByteArray(R"("\u0001\u001f")");
    // The explicit length of 3 keeps the NUL byte; built from the literal alone, the QByteArray
    // would stop at "a".
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray(R"("a\u0000b")");
    QTest::newRow("delete") << QByteArray("\x7f") << QByteArray(R"("\u007f")");
    QTest::newRow("invalid byte") << QByteArray("a\xff") << QByteArray(R"("a\ufffd")");
    QTest::newRow("cut sequence") << QByteArray("\xe2\x82") << QByteArray(R"("\ufffd\ufffd")");
    // A UTF-8 encoded surrogate is treated as three bad bytes and gives three replacements, not
    // one.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QByteArray(R"("\ufffd\ufffd\ufffd")");
}

void TestJsonTextWriter::string()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, json);
    std::string out;
    // appendString adds to the end of out, which starts empty, so the result is the quoted string
    // alone.
    JsonTextWriter::appendString(out, std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(QByteArray::fromStdString(out), json);
}

void TestJsonTextWriter::cellList()
{
    // Reals keep a decimal mark or an exponent, so 2.0 is written "2.0" and not "2", and 1e16
    // becomes "1e+16". Text cells are escaped as appendString escapes them.
    const CellRow values = {CellValue::fromInteger(1),      CellValue::fromInteger(-2),
                            CellValue::fromReal(1.5),       CellValue::fromReal(2.0),
                            CellValue::fromReal(1e16),      CellValue::null(),
                            CellValue::fromText("\xc3\xa9")};
    QCOMPARE(QByteArray::fromStdString(JsonTextWriter::listText(values)),
             QByteArray(R"([1, -2, 1.5, 2.0, 1e+16, null, "\u00e9"])"));
    // An empty row gives "[]", with no space inside.
    QCOMPARE(QByteArray::fromStdString(JsonTextWriter::listText({})), QByteArray("[]"));
}

void TestJsonTextWriter::nested()
{
    // The caller only opens, closes and emits values; the writer itself puts ", " between elements
    // and ": " after keys, including inside the empty containers.
    JsonTextWriter w;
    w.beginArray();
    w.beginObject();
    w.key("a");
    w.beginArray();
    w.integer(1);
    w.boolean(true);
    w.endArray();
    w.key("b");
    w.beginObject();
    w.endObject();
    w.key("k\xc3\xa9y");
    // The largest quint64 must come out digit for digit, not through a double.
    w.unsignedInteger(std::numeric_limits<quint64>::max());
    w.endObject();
    w.beginArray();
    w.endArray();
    w.boolean(false);
    w.null();
    w.string("s");
    w.endArray();
    QCOMPARE(QByteArray::fromStdString(w.take()),
             QByteArray(R"([{"a": [1, true], "b": {}, "k\u00e9y": 18446744073709551615}, [], false, null, "s"])"));
    // After take() has returned the text, the writer holds none.
    QVERIFY(w.text().empty());
}

void TestJsonTextWriter::nonFiniteReals()
{
    // Non-finite reals come out as bare NaN, Infinity and -Infinity tokens. Negative zero keeps
    // both its sign and its ".0".
    JsonTextWriter w;
    w.beginArray();
    w.real(std::numeric_limits<double>::quiet_NaN());
    w.real(std::numeric_limits<double>::infinity());
    w.real(-std::numeric_limits<double>::infinity());
    w.real(-0.0);
    w.endArray();
    // text() reads the result without take(), so the writer keeps it.
    QCOMPARE(QByteArray::fromStdString(w.text()), QByteArray("[NaN, Infinity, -Infinity, -0.0]"));
}

QTEST_GUILESS_MAIN(TestJsonTextWriter)
#include "tst_JsonTextWriter.moc"
