// SPDX-License-Identifier: GPL-3.0-or-later
// Every workbook written here is read back with FreeXL, a reader written independently of ours.
#include "XlsWriter.h"
#include "XlrdPython.h"

#include <freexl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Tests XlsWriter by filling it through setCell or appendRow, saving into a fresh temporary
// folder, and reading the file back. FreeXlBook does the reading, or XlrdBook, which runs xlrd in
// a Python subprocess, for strings spread over more records than FreeXL reads correctly. Both
// readers return CellValue, so results compare directly with what was written once integers are
// turned into reals. The tests cover value round trips, refused coordinates and text lengths,
// string-table layout at record boundaries, string sharing, sheet names, the row limit, and failed
// or replacing saves. Each _data function feeds the test of the same name, and registering
// CellValue as a metatype lets those tables hold it.
Q_DECLARE_METATYPE(CellValue)

namespace {

// A workbook opened with FreeXL, first sheet selected.
class FreeXlBook
{
public:
    explicit FreeXlBook(const QString &path)
    {
        // Each step runs only if the one before succeeded, so status() reports the first failure
        // and rows and columns stay 0 after any failure.
        m_status = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (m_status == FREEXL_OK)
            m_status = freexl_select_active_worksheet(m_handle, 0);
        if (m_status == FREEXL_OK)
            m_status = freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns);
    }
    // The handle is closed only when freexl_open stored one; copying is deleted so that two
    // objects never close the same handle.
    ~FreeXlBook()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    FreeXlBook(const FreeXlBook &) = delete;
    FreeXlBook &operator=(const FreeXlBook &) = delete;

    int status() const { return m_status; }
    unsigned rows() const { return m_rows; }
    unsigned columns() const { return m_columns; }

    // Any query that fails reads as 0, so a test that expects a positive count also fails when the
    // query itself fails.
    unsigned info(unsigned short what) const
    {
        unsigned value = 0;
        return freexl_get_info(m_handle, what, &value) == FREEXL_OK ? value : 0;
    }

    QString sheetName() const
    {
        const char *name = nullptr;
        return freexl_get_worksheet_name(m_handle, 0, &name) == FREEXL_OK ? QString::fromUtf8(name) : QString();
    }

    // Numbers come back as reals whatever record held them; a failed read counts as empty.
    CellValue cell(unsigned row, unsigned column) const
    {
        // Integer records become reals here, so a cell written as the integer 42 compares equal to
        // CellValue::fromReal(42).
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &v) != FREEXL_OK)
            return CellValue::null();
        switch (v.type) {
        case FREEXL_CELL_INT: return CellValue::fromReal(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return CellValue::fromReal(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return CellValue::fromText(v.value.text_value);
        // Cell kinds not handled above also read as null.
        default: return CellValue::null();
        }
    }

private:
    const void *m_handle = nullptr;
    int m_status = FREEXL_OK;
    unsigned m_rows = 0;
    // Kept as unsigned short because freexl_worksheet_dimensions reports the column count in that
    // type; columns() widens it.
    unsigned short m_columns = 0;
};

// The same workbook read by xlrd (Python), where installed: FreeXL 1.0.6 misreads a shared string
// spread over more than two records, which every string above 8,223 bytes may be.
class XlrdBook
{
public:
    explicit XlrdBook(const QString &path)
    {
        // The script prints one JSON object holding the sheet's row and column counts and a [row,
        // column, type, value] entry for every non-empty cell, so empty cells never reach m_cells.
        static const char script[] = R"(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
cells = [[r, c, s.cell_type(r, c), s.cell_value(r, c)]
         for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) != xlrd.XL_CELL_EMPTY]
json.dump({"sheet": s.name, "rows": s.nrows, "columns": s.ncols, "cells": cells}, sys.stdout)
)";
        QProcess p;
        p.start(pythonWithXlrd(), {QStringLiteral("-c"), QString::fromLatin1(script), path});
        // A timeout, a failed start or a nonzero exit keeps xlrd's stderr as the error and leaves
        // the counts at 0 and the cell table empty.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_error = QString::fromUtf8(p.readAllStandardError());
            return;
        }
        const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        m_rows = book.value(QStringLiteral("rows")).toInt();
        m_columns = book.value(QStringLiteral("columns")).toInt();
        const QJsonArray cells = book.value(QStringLiteral("cells")).toArray();
        for (const QJsonValue &cell : cells) {
            const QJsonArray c = cell.toArray();
            const QJsonValue v = c.at(3);
            // xlrd reports every number as a JSON double, so numbers are stored as reals and
            // everything else is stored as text.
            m_cells.insert(qMakePair(c.at(0).toInt(), c.at(1).toInt()),
                           v.isString() ? CellValue::fromText(v.toString().toStdString()) : CellValue::fromReal(v.toDouble()));
        }
    }

    QString error() const { return m_error; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    CellValue cell(int row, int column) const { return m_cells.value(qMakePair(row, column)); }

private:
    QString m_error;
    int m_rows = 0;
    int m_columns = 0;
    QHash<QPair<int, int>, CellValue> m_cells;
};

// What a number cell reads back as: the reader knows only doubles.
CellValue asRead(const CellValue &v)
{
    // For example, fromInteger(7) becomes fromReal(7.0); reals, text and null pass through
    // unchanged.
    return v.kind == CellValue::Kind::Integer ? CellValue::fromReal(double(v.integer)) : v;
}

CellValue text(const QString &s)
{
    return CellValue::fromText(s.toStdString());
}

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

// Distinct strings of varied width and length: Latin-1, Cyrillic, emoji, some thousands long.
QString variedString(int i)
{
    // The "s<i>-" prefix makes each index give a different string. For example, i = 0 is divisible
    // by 7, 11, 13 and 101, so it gets all four additions: "s0-Жизнь😀é" followed by "xyz" 100
    // times. For i = 101, which is odd, "ab🎉" is repeated 100 + 3737 % 900 = 237 times, which is
    // 948 UTF-16 units.
    QString s = QStringLiteral("s%1-").arg(i);
    if (i % 7 == 0)
        s += QStringLiteral("Жизнь");
    if (i % 11 == 0)
        s += QStringLiteral("😀");
    if (i % 13 == 0)
        s += QStringLiteral("é");
    if (i % 101 == 0)
        s += repeated(i % 2 ? QStringLiteral("ab🎉") : QStringLiteral("xyz"), 100 + (i * 37) % 900);
    return s;
}

} // namespace

// Holds one temporary folder per test run; path() names files inside it, defaulting to out.xls.
class TestXlsWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cellRoundTrip_data();
    void cellRoundTrip();
    void refusedCells_data();
    void refusedCells();
    void textLengthLimit_data();
    void textLengthLimit();
    void longStrings_data();
    void longStrings();
    void stringSplitAtRecordLimit_data();
    void stringSplitAtRecordLimit();
    void manyStringsShareTheTable();
    void laterValueReplacesEarlier();
    void emptyWorkbookOpens();
    void sheetName_data();
    void sheetName();
    void seventyThousandRowsKeepTheFirst65535();
    void failedSaveLeavesNoFile_data();
    void failedSaveLeavesNoFile();
    void saveReplacesExistingFile();

private:
    QString path(const QString &name = QStringLiteral("out.xls")) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXlsWriter::init()
{
    // QtTest calls init before every test function and every data row, so each run gets an empty
    // folder, and resetting the pointer removes the previous one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestXlsWriter::cellRoundTrip_data()
{
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<bool>("largeIntegersAsText");
    QTest::addColumn<CellValue>("expected");

    // 2^53 is the largest magnitude up to which every integer is exactly representable as a
    // double, so the rows below sit on either side of it.
    const qint64 exact = qint64(1) << 53;
    QTest::newRow("ASCII text") << text("hello world") << true << text("hello world");
    QTest::newRow("Latin-1 text") << text("café ÿ") << true << text("café ÿ");
    QTest::newRow("non-Latin text") << text("Привет, 世界") << true << text("Привет, 世界");
    QTest::newRow("emoji") << text("smile 😀 thumbs 👍🏽") << true << text("smile 😀 thumbs 👍🏽");
    QTest::newRow("control characters") << text("a\tb\nc") << true << text("a\tb\nc");
    QTest::newRow("300 characters") << text(repeated("0123456789", 30)) << true << text(repeated("0123456789", 30));
    QTest::newRow("300 Cyrillic") << text(repeated("ж", 300)) << true << text(repeated("ж", 300));
    QTest::newRow("integer") << CellValue::fromInteger(42) << true << CellValue::fromReal(42);
    QTest::newRow("negative integer") << CellValue::fromInteger(-7) << true << CellValue::fromReal(-7);
    QTest::newRow("2^53") << CellValue::fromInteger(exact) << true << CellValue::fromReal(9007199254740992.0);
    QTest::newRow("-2^53") << CellValue::fromInteger(-exact) << true << CellValue::fromReal(-9007199254740992.0);
    // With largeIntegersAsText on, an integer that a double cannot hold exactly is written as its
    // decimal text instead.
    QTest::newRow("2^53 + 1") << CellValue::fromInteger(exact + 1) << true << text("9007199254740993");
    QTest::newRow("-2^53 - 1") << CellValue::fromInteger(-exact - 1) << true << text("-9007199254740993");
    QTest::newRow("int64 min") << CellValue::fromInteger(std::numeric_limits<qint64>::min()) << true
                               << text("-9223372036854775808");
    // With the option off, 2^53 + 1 is stored as a double, which rounds it to 2^53.
    QTest::newRow("2^53 + 1 as number") << CellValue::fromInteger(exact + 1) << false
                                        << CellValue::fromReal(9007199254740992.0);
    QTest::newRow("real") << CellValue::fromReal(2.5) << true << CellValue::fromReal(2.5);
    QTest::newRow("tiny real") << CellValue::fromReal(1e-300) << true << CellValue::fromReal(1e-300);
    QTest::newRow("negative real") << CellValue::fromReal(-123456.789) << true << CellValue::fromReal(-123456.789);
    // Infinities are not stored as numbers; they come back as the texts "inf" and "-inf".
    QTest::newRow("infinity") << CellValue::fromReal(HUGE_VAL) << true << text("inf");
    QTest::newRow("minus infinity") << CellValue::fromReal(-HUGE_VAL) << true << text("-inf");
    QTest::newRow("NULL") << CellValue::null() << true << CellValue::null();
    // Empty text reads back as an empty cell, and the sheet dimensions below show that no cell was
    // written for it.
    QTest::newRow("empty text") << text("") << true << CellValue::null();
}

void TestXlsWriter::cellRoundTrip()
{
    QFETCH(CellValue, value);
    QFETCH(bool, largeIntegersAsText);
    QFETCH(CellValue, expected);

    XlsWriter writer;
    writer.setLargeIntegersAsText(largeIntegersAsText);
    // The marker at (0, 0) keeps the sheet non-empty, so when the value itself is dropped the
    // dimensions are 1 x 1 rather than zero; otherwise the value at (2, 3) makes them 3 x 4.
    QVERIFY(writer.setCell(0, 0, text("marker")));
    QVERIFY(writer.setCell(2, 3, value));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.info(FREEXL_BIFF_VERSION), unsigned(FREEXL_BIFF_VER_8));
    QCOMPARE(book.cell(0, 0), text("marker"));
    const CellValue got = book.cell(2, 3);
    // Kind and text length are compared first, so a mismatch shows which part differs before the
    // full equality check.
    QCOMPARE(int(got.kind), int(expected.kind));
    QCOMPARE(got.text.size(), expected.text.size());
    QVERIFY(got == expected);
    QCOMPARE(book.rows(), expected.isNull() ? 1u : 3u);
    QCOMPARE(book.columns(), expected.isNull() ? 1u : 4u);
}

void TestXlsWriter::refusedCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<bool>("accepted");

    const CellValue one = CellValue::fromInteger(1);
    // Rows 0 to 65535 and columns 0 to 255 are accepted. Cells outside that range are refused
    // whatever their value, including null.
    QTest::newRow("last row") << 65535 << 1 << one << true;
    QTest::newRow("row 65536") << 65536 << 1 << one << false;
    QTest::newRow("negative row") << -1 << 1 << one << false;
    QTest::newRow("last column") << 1 << 255 << one << true;
    QTest::newRow("column 256") << 1 << 256 << one << false;
    QTest::newRow("negative column") << 1 << -1 << one << false;
    QTest::newRow("text beyond the last row") << 65536 << 1 << text("x") << false;
    QTest::newRow("NULL beyond the last row") << 70000 << 1 << CellValue::null() << false;
}

void TestXlsWriter::refusedCells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(CellValue, value);
    QFETCH(bool, accepted);

    XlsWriter writer;
    QVERIFY(writer.setCell(0, 0, text("marker")));
    QString error;
    QCOMPARE(writer.setCell(row, column, value, &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
    if (!accepted) {
        // A refused cell's message must name both coordinates and fit on one line.
        QVERIFY2(error.contains(QString::number(row)) && error.contains(QString::number(column)), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1Char('\n')), "one line per refused cell");
    }
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.cell(0, 0), text("marker"));
    // A refused cell leaves only the marker row, so the read-back sheet has one row.
    QCOMPARE(book.rows(), accepted ? unsigned(row) + 1 : 1u);
    if (accepted)
        QVERIFY(book.cell(unsigned(row), unsigned(column)) == asRead(value));
}

void TestXlsWriter::textLengthLimit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("32767 ASCII") << repeated("q", 32767) << true;
    QTest::newRow("32768 ASCII") << repeated("q", 32768) << false;
    QTest::newRow("32767 Cyrillic") << repeated("ж", 32767) << true;
    // "é" takes one code unit and each emoji takes two, so 1 + 16383 × 2 = 32767 units, exactly at
    // the limit; the next row's 16384 emoji make 32768.
    QTest::newRow("32767 units with emoji") << QStringLiteral("é") + repeated("😀", 16383) << true;
    QTest::newRow("32768 units of emoji") << repeated("😀", 16384) << false;
}

// The limit counts UTF-16 code units, as the format does: an emoji takes two.
void TestXlsWriter::textLengthLimit()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);

    XlsWriter writer;
    QVERIFY(writer.setCell(0, 0, text("marker")));
    QString error;
    QCOMPARE(writer.setCell(1, 2, text(value), &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    // Refused text must leave the saved workbook with only the marker, which FreeXL can read.
    if (!accepted) {
        const FreeXlBook book(path());
        QCOMPARE(book.status(), FREEXL_OK);
        QCOMPARE(book.rows(), 1u);
        QCOMPARE(book.cell(0, 0), text("marker"));
        return;
    }
    // An accepted string here runs to thousands of bytes, beyond what FreeXL reads, so the check
    // needs xlrd and is skipped without it.
    if (pythonWithXlrd().isEmpty())
        QSKIP("python3-xlrd is not installed: strings this long need a reader that FreeXL 1.0.6 is not");
    const XlrdBook book(path());
    QVERIFY2(book.error().isEmpty(), qPrintable(book.error()));
    QCOMPARE(book.cell(0, 0), text("marker"));
    QVERIFY(book.cell(1, 2) == text(value));
}

// Strings spread over many CONTINUE records, in both storage widths, with surrogate pairs at
// both parities, and short strings after them that must still be found.
void TestXlsWriter::longStrings_data()
{
    QTest::addColumn<QStringList>("strings");

    QTest::newRow("Latin-1") << QStringList{"head", repeated("ÿ", 32767), "tail"};
    QTest::newRow("wide") << QStringList{"head", repeated("Ж", 32767), "tail"};
    QTest::newRow("emoji at even offsets") << QStringList{"head", repeated("😀", 16383) + "y", "tail"};
    QTest::newRow("emoji at odd offsets") << QStringList{"head", "x" + repeated("😀", 16383), "tail"};
    // Thirty long strings of 1000 + i × 700 repetitions are cut to 32767 UTF-16 units, each
    // followed by a short string. For example, i = 29 repeats "Жж" 21300 times, 42600 units,
    // before the cut.
    QStringList many;
    const QString pieces[] = {QStringLiteral("abc"), QStringLiteral("Жж"), QStringLiteral("a😀"), QStringLiteral("é")};
    for (int i = 0; i < 30; ++i) {
        many << repeated(pieces[i % 4], 1000 + i * 700).left(32767);
        many << QStringLiteral("short %1").arg(i);
    }
    QTest::newRow("many long strings") << many;
}

void TestXlsWriter::longStrings()
{
    QFETCH(QStringList, strings);

    XlsWriter writer;
    for (int i = 0; i < strings.size(); ++i)
        QVERIFY(writer.setCell(i, 0, text(strings.at(i))));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    if (pythonWithXlrd().isEmpty())
        QSKIP("python3-xlrd is not installed: strings this long need a reader that FreeXL 1.0.6 is not");
    const XlrdBook book(path());
    QVERIFY2(book.error().isEmpty(), qPrintable(book.error()));
    // The short string last written sets the row count, and every string is checked in its own
    // row.
    QCOMPARE(book.rows(), int(strings.size()));
    for (int i = 0; i < strings.size(); ++i)
        QVERIFY2(book.cell(i, 0) == text(strings.at(i)), qPrintable(QStringLiteral("string %1").arg(i)));
}

// The first string fills the first string-table record up to `left` bytes before its size limit,
// so the second one starts at every position around the boundary: header cut off, header alone,
// one character, a surrogate pair cut in two.
void TestXlsWriter::stringSplitAtRecordLimit_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("second");

    // Each second string stays under 8,223 bytes, so FreeXL can read these results even though the
    // strings cross a record boundary. The emoji string is 1999 × 2 + 3 = 4001 code units.
    const QString kinds[3][2] = {
        {QStringLiteral("Latin-1"), repeated(QStringLiteral("Ünïcödé"), 1100)},
        {QStringLiteral("wide"), repeated(QStringLiteral("Жизнь"), 800)},
        {QStringLiteral("emoji"), repeated(QStringLiteral("😀"), 1999) + QStringLiteral("end")},
    };
    for (const auto &kind : kinds) {
        for (int left = 0; left <= 9; ++left)
            QTest::addRow("%s, %d bytes left", qPrintable(kind[0]), left) << left << kind[1];
    }
}

void TestXlsWriter::stringSplitAtRecordLimit()
{
    QFETCH(int, left);
    QFETCH(QString, second);

    // 8,224 data bytes: 8 of counts, 3 of string header, then one byte per Latin-1 character.
    const QString first = repeated(QStringLiteral("a"), 8224 - 8 - 3 - left);
    // The fourth string differs from the second by its "+", so the table holds four distinct
    // strings. The third and fourth strings check that reading stays aligned after the split.
    const QString strings[] = {first, second, QStringLiteral("third 😀"), second + QStringLiteral("+")};
    XlsWriter writer;
    for (int i = 0; i < 4; ++i)
        QVERIFY(writer.setCell(i, 0, text(strings[i])));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.info(FREEXL_BIFF_STRING_COUNT), 4u);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(book.cell(unsigned(i), 0) == text(strings[i]), qPrintable(QStringLiteral("string %1").arg(i)));
}

void TestXlsWriter::manyStringsShareTheTable()
{
    const int count = 20000;
    XlsWriter writer;
    for (int i = 0; i < count; ++i) {
        QVERIFY(writer.setCell(i, 0, text(variedString(i))));
        // Because 7 and 20000 share no factor, (i × 7) % count visits every index once, so column
        // 1 repeats column 0's strings in another order. For example, i = 3000 gives 1000. The
        // string count of exactly 20000 therefore shows that each string is stored once.
        QVERIFY(writer.setCell(i, 1, text(variedString((i * 7) % count))));
    }
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.info(FREEXL_BIFF_STRING_COUNT), unsigned(count));
    QCOMPARE(book.rows(), unsigned(count));
    for (int i = 0; i < count; ++i) {
        QVERIFY2(book.cell(unsigned(i), 0) == text(variedString(i)), qPrintable(QString::number(i)));
        QVERIFY2(book.cell(unsigned(i), 1) == text(variedString((i * 7) % count)), qPrintable(QString::number(i)));
    }
}

void TestXlsWriter::laterValueReplacesEarlier()
{
    XlsWriter writer;
    QVERIFY(writer.setCell(1, 1, CellValue::fromInteger(1)));
    QVERIFY(writer.setCell(0, 0, text("a")));
    QVERIFY(writer.setCell(1, 1, text("b")));
    QVERIFY(writer.setCell(0, 1, CellValue::fromReal(2.5)));
    // Setting null over "a" clears the cell rather than leaving the old text.
    QVERIFY(writer.setCell(0, 0, CellValue::null()));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.cell(0, 0), CellValue::null());
    QCOMPARE(book.cell(0, 1), CellValue::fromReal(2.5));
    QCOMPARE(book.cell(1, 1), text("b"));
    QCOMPARE(book.info(FREEXL_BIFF_STRING_COUNT), 2u); // "a" stays in the table unused
}

void TestXlsWriter::emptyWorkbookOpens()
{
    XlsWriter writer;
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.info(FREEXL_BIFF_SHEET_COUNT), 1u);
    QCOMPARE(book.sheetName(), QStringLiteral("Sheet1"));
    QCOMPARE(book.cell(0, 0), CellValue::null());
}

void TestXlsWriter::sheetName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QStringLiteral("Data") << QStringLiteral("Data");
    QTest::newRow("non-ASCII") << QStringLiteral("Übersicht 数据") << QStringLiteral("Übersicht 数据");
    // Names longer than 31 characters are cut to 31: 40 characters give "abcdefghij" three times
    // plus "a".
    QTest::newRow("too long") << repeated("abcdefghij", 4) << repeated("abcdefghij", 3) + QStringLiteral("a");
    QTest::newRow("forbidden characters") << QStringLiteral("a/b:c[d]*?\\") << QStringLiteral("a_b_c_d____");
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
}

void TestXlsWriter::sheetName()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);

    XlsWriter writer(given);
    QVERIFY(writer.setCell(0, 0, CellValue::fromInteger(1)));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.info(FREEXL_BIFF_SHEET_COUNT), 1u);
    // The codepage check shows that the name is stored as UTF-16LE, which the non-ASCII row needs.
    QCOMPARE(book.info(FREEXL_BIFF_CODEPAGE), unsigned(FREEXL_BIFF_UTF16LE));
    QCOMPARE(book.sheetName(), expected);
}

// A header and 70,000 data rows: the header and the first 65,535 data rows reach the file, every
// cell of the rest is refused on its own. The stream is large enough that the allocation table
// outgrows the header's 109 slots.
void TestXlsWriter::seventyThousandRowsKeepTheFirst65535()
{
    const int columns = 15;
    const int dataRows = 70000;
    const auto dataRow = [](int i) {
        CellRow row;
        row.push_back(CellValue::fromInteger(i));
        row.push_back(CellValue::fromReal(i + 0.25));
        row.push_back(text(QStringLiteral("row %1").arg(i)));
        // Column 7 is null in every third row, so rows 0 and 3 among those checked below contain a
        // null cell.
        for (int c = 3; c < 15; ++c)
            row.push_back(c == 7 && i % 3 == 0 ? CellValue::null() : CellValue::fromInteger(qint64(i) * c));
        return row;
    };
    CellRow header;
    for (int c = 0; c < columns; ++c)
        header.push_back(text(QStringLiteral("column %1").arg(c)));

    QElapsedTimer timer;
    timer.start();
    XlsWriter writer;
    // appendRow returns the cells it refused, so summing the sizes counts every refused cell,
    // nulls included.
    qsizetype refused = writer.appendRow(header).size();
    for (int i = 0; i < dataRows; ++i)
        refused += writer.appendRow(dataRow(i)).size();
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));
    // The timing is only logged; no assertion depends on it.
    qInfo("wrote %d x %d cells in %lld ms (%lld bytes)", XlsWriter::kMaxRows, columns, timer.elapsed(),
          QFileInfo(path()).size());

    const int kept = XlsWriter::kMaxRows - 1;
    // Each data row past the kept ones refuses all of its columns. With kMaxRows at 65,536, that
    // is (70000 − 65535) × 15 = 66975 cells.
    QCOMPARE(refused, qsizetype(dataRows - kept) * columns);
    // nextRow still moves past refused rows, ending after the header and all 70,000 data rows.
    QCOMPARE(writer.nextRow(), dataRows + 1);
    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    // 109 header slots of 128 entries each give 13952 entries, so a larger count shows that
    // allocation sectors beyond the header's slots were written.
    QVERIFY(book.info(FREEXL_CFBF_FAT_COUNT) > 109u * 128u);
    QCOMPARE(book.rows(), unsigned(XlsWriter::kMaxRows));
    QCOMPARE(book.columns(), unsigned(columns));
    for (int c = 0; c < columns; ++c)
        QCOMPARE(book.cell(0, unsigned(c)), header[std::size_t(c)]);
    // Data row i is read at sheet row i + 1 because the header fills row 0. The samples include
    // the first rows, the middle, and kept − 1, the last data row written.
    for (int i : {0, 1, 3, 32767, 65533, kept - 1}) {
        const CellRow expected = dataRow(i);
        for (int c = 0; c < columns; ++c) {
            QVERIFY2(book.cell(unsigned(i + 1), unsigned(c)) == asRead(expected[std::size_t(c)]), qPrintable(QStringLiteral("%1,%2").arg(i).arg(c)));
        }
    }
}

void TestXlsWriter::failedSaveLeavesNoFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("vanished folder") << QStringLiteral("gone/out.xls");
    QTest::newRow("path is a folder") << QStringLiteral("folder");
}

void TestXlsWriter::failedSaveLeavesNoFile()
{
    QFETCH(QString, relativePath);
    // Inside a fresh folder, "gone/out.xls" has no parent folder, and "folder" is a directory
    // where the file should be.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    XlsWriter writer;
    QVERIFY(writer.setCell(0, 0, text("x")));
    QString error;
    QVERIFY(!writer.save(path(relativePath), &error));
    QVERIFY(!error.isEmpty());
    // The listing before and after must match, and the folder must stay empty, so a failed save
    // leaves behind no partial or temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QDir(path(QStringLiteral("folder"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestXlsWriter::saveReplacesExistingFile()
{
    QFile old(path());
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is 100,000 bytes, larger than the new workbook, so a smaller size after saving
    // shows that the old contents did not remain at the end.
    old.write(QByteArray(100000, 'z'));
    old.close();

    XlsWriter writer;
    QVERIFY(writer.setCell(0, 0, text("new")));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    const FreeXlBook book(path());
    QCOMPARE(book.status(), FREEXL_OK);
    QCOMPARE(book.cell(0, 0), text("new"));
    QVERIFY(QFileInfo(path()).size() < 100000);
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_XlsWriter.moc"
