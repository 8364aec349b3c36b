// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellReference.h"
#include "ExcelDates.h"
#include "HeaderNames.h"
#include "NumberText.h"
#include "XlsReader.h"
#include "XlsxFormulaTranslator.h"
#include "XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <limits>

using Records = QList<QStringList>;
using Parts = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Parts)

namespace {

QString describe(const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null:
        return QStringLiteral("N");
    case CellValue::Kind::Integer:
        return QStringLiteral("I:%1").arg(cell.integer);
    case CellValue::Kind::Real:
        return QStringLiteral("R:") + realQText(cell.real);
    case CellValue::Kind::Text:
        return QStringLiteral("T:") + QString::fromUtf8(cell.text.data(), int(cell.text.size()));
    }
    return {};
}

/// Every row as described cells; a read error ends the list with "<error>".
Records readAll(RowReader &reader)
{
    Records out;
    CellRow row;
    for (;;) {
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End)
            return out;
        if (status != RowReader::Status::Row) {
            out << QStringList{QStringLiteral("<error>")};
            return out;
        }
        QStringList cells;
        for (const CellValue &cell : row)
            cells << describe(cell);
        out << cells;
    }
}

QString corpusDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : fromEnv;
}

QString corpusFile(const QString &name)
{
    return corpusDir() + QLatin1Char('/') + name;
}

bool writeZip(const QString &path, const Parts &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        zip_source_t *source = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

/// A minimal package around one sheet: the parts every workbook needs, which a case may replace.
Parts package(const QByteArray &sheetData, const Parts &extra = {})
{
    Parts parts;
    parts[QStringLiteral("[Content_Types].xml")] =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    parts[QStringLiteral("_rels/.rels")] =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    parts[QStringLiteral("xl/workbook.xml")] =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts[QStringLiteral("xl/_rels/workbook.xml.rels")] =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/></Relationships>";
    parts[QStringLiteral("xl/styles.xml")] =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;Day &quot;0\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    parts[QStringLiteral("xl/worksheets/sheet1.xml")] =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + sheetData + "</worksheet>";
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        parts[it.key()] = it.value();
    return parts;
}

} // namespace

class TestExcelReaders : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void cellReference_data();
    void cellReference();
    void dateFormats_data();
    void dateFormats();
    void isoFromSerial_data();
    void isoFromSerial();
    void serialFromFreeXlText_data();
    void serialFromFreeXlText();
    void formulaTranslation_data();
    void formulaTranslation();

    void xlsxCorpus_data();
    void xlsxCorpus();
    void xlsxWrittenByLibrary_data();
    void xlsxWrittenByLibrary();
    void xlsxHandMade_data();
    void xlsxHandMade();
    void xlsxBroken_data();
    void xlsxBroken();

    void xlsCorpus_data();
    void xlsCorpus();
    void xlsUnreadable_data();
    void xlsUnreadable();

    void excelHeaders_data();
    void excelHeaders();

private:
    QString writeLibraryWorkbook(bool constantMemory);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExcelReaders::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestExcelReaders::cellReference_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("B12") << "B12" << true << 2 << 12;
    QTest::newRow("absolute") << "$AB$3" << true << 28 << 3;
    QTest::newRow("last cell") << "XFD1048576" << true << 16384 << 1048576;
    QTest::newRow("column past the sheet") << "XFE1" << false << 0 << 0;
    QTest::newRow("row 0") << "A0" << false << 0 << 0;
    QTest::newRow("digits first") << "1A" << false << 0 << 0;
}

void TestExcelReaders::cellReference()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, column);
    QFETCH(int, row);
    int c = 0, r = 0;
    QCOMPARE(CellReference::parse(text, c, r), ok);
    if (ok) {
        QCOMPARE(c, column);
        QCOMPARE(r, row);
        QCOMPARE(CellReference::columnName(c), text.remove(QLatin1Char('$')).remove(QRegularExpression(QStringLiteral("\\d"))));
    }
}

void TestExcelReaders::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code"); // empty: a built-in id without a code
    QTest::addColumn<bool>("date");
    QTest::newRow("built-in date 14") << 14 << "" << true;
    QTest::newRow("built-in time 21") << 21 << "" << true;
    QTest::newRow("built-in CJK date 57") << 57 << "" << true;
    QTest::newRow("built-in general") << 0 << "" << false;
    QTest::newRow("built-in percent") << 10 << "" << false;
    QTest::newRow("escaped dashes") << 164 << "yyyy\\-mm\\-dd" << true;
    QTest::newRow("elapsed hours") << 165 << "[hh]:mm:ss" << true;
    QTest::newRow("elapsed seconds alone") << 165 << "[ss]" << true;
    QTest::newRow("locale prefix") << 166 << "[$-409]mmmm\" \"d\", \"yyyy" << true;
    QTest::newRow("currency in quotes") << 167 << "\"$\"#,##0.00" << false;
    QTest::newRow("word in quotes") << 168 << "#,##0 \"days\"" << false;
    QTest::newRow("colour and condition") << 169 << "[Red][>100]0.00" << false;
    QTest::newRow("scientific") << 170 << "0.00E+00" << false;
    QTest::newRow("General") << 171 << "General" << false;
    QTest::newRow("text") << 172 << "@" << false;
}

void TestExcelReaders::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(bool, date);
    const std::optional<QStringView> view = code.isEmpty() ? std::nullopt : std::optional<QStringView>(code);
    QCOMPARE(ExcelDates::isDateFormat(id, view), date);
}

void TestExcelReaders::isoFromSerial_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("iso"); // empty: no date
    QTest::newRow("serial 1") << 1.0 << false << "1900-01-01T00:00:00";
    QTest::newRow("serial 59") << 59.0 << false << "1900-02-28T00:00:00";
    QTest::newRow("serial 60, the phantom leap day") << 60.0 << false << "1900-02-28T00:00:00";
    QTest::newRow("serial 61") << 61.0 << false << "1900-03-01T00:00:00";
    QTest::newRow("time alone") << 0.5 << false << "1899-12-30T12:00:00";
    QTest::newRow("a modern date") << 44197.0 << false << "2021-01-01T00:00:00";
    QTest::newRow("duration of ten days") << 10.6320601851852 << false << "1900-01-10T15:10:10";
    QTest::newRow("rounds to the next day") << 44197.999999999 << false << "2021-01-02T00:00:00";
    QTest::newRow("before the epoch") << -1.25 << false << "1899-12-28T18:00:00";
    QTest::newRow("1904 serial 0") << 0.0 << true << "1904-01-01T00:00:00";
    QTest::newRow("1904 modern date") << 42735.0 << true << "2021-01-01T00:00:00";
    QTest::newRow("past year 9999") << 3.0e6 << false << "";
    QTest::newRow("not a number") << std::nan("") << false << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << "";
}

void TestExcelReaders::isoFromSerial()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, iso);
    const std::optional<std::string> got = ExcelDates::isoFromSerial(serial, date1904);
    QCOMPARE(got.has_value(), !iso.isEmpty());
    if (got)
        QCOMPARE(QString::fromStdString(*got), iso);
}

void TestExcelReaders::serialFromFreeXlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<double>("serial"); // NaN: not a date text
    const double none = std::nan("");
    QTest::newRow("first day") << "1900-01-01" << false << 1.0;
    QTest::newRow("day before the phantom") << "1900-02-28" << false << 59.0;
    QTest::newRow("the phantom leap day") << "1900-02-29" << false << 60.0;
    QTest::newRow("day after") << "1900-03-01" << false << 61.0;
    QTest::newRow("2008-08-08") << "2008-08-08" << false << 39668.0;
    QTest::newRow("date and time") << "2008-08-08 18:00:00" << false << 39668.75;
    QTest::newRow("time alone") << "12:00:00" << false << 0.5;
    QTest::newRow("1904 first day") << "1904-01-02" << true << 1.0;
    QTest::newRow("1904 modern date") << "2021-01-01" << true << 42735.0;
    QTest::newRow("no such day") << "2008-02-30" << false << none;
    QTest::newRow("before the epoch") << "1899-12-31" << false << none;
    QTest::newRow("not a date") << "08 Aug 2008" << false << none;
}

void TestExcelReaders::serialFromFreeXlText()
{
    QFETCH(QString, text);
    QFETCH(bool, date1904);
    QFETCH(double, serial);
    const std::optional<double> got = ExcelDates::serialFromFreeXlText(text.toStdString(), date1904);
    QCOMPARE(got.has_value(), !std::isnan(serial));
    if (got)
        QCOMPARE(*got, serial);
}

void TestExcelReaders::formulaTranslation_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "A1+1" << 1 << 0 << "A2+1";
    QTest::newRow("absolute parts stay") << "$A$1+A$1+$A1" << 2 << 3 << "$A$1+D$1+$A3";
    QTest::newRow("range in a function") << "SUM(A1:B2)" << 1 << 1 << "SUM(B2:C3)";
    QTest::newRow("function name like a cell") << "LOG10(A1)" << 1 << 0 << "LOG10(A2)";
    QTest::newRow("sheet name") << "Sheet1!A1*2" << 1 << 0 << "Sheet1!A2*2";
    QTest::newRow("quoted sheet name") << "'Q1 A1'!B2" << 0 << 1 << "'Q1 A1'!C2";
    QTest::newRow("text literal") << "\"A1\"&A1" << 1 << 0 << "\"A1\"&A2";
    QTest::newRow("whole columns") << "SUM(A:B)" << 5 << 1 << "SUM(B:C)";
    QTest::newRow("whole rows") << "SUM(1:2)" << 2 << 7 << "SUM(3:4)";
    QTest::newRow("structured reference") << "Table1[Col]+A1" << 1 << 0 << "Table1[Col]+A2";
    QTest::newRow("number with exponent") << "1.5E+3*A1" << 1 << 0 << "1.5E+3*A2";
    QTest::newRow("moved off the sheet") << "A1-1" << -1 << 0 << "#REF!-1";
}

void TestExcelReaders::formulaTranslation()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QCOMPARE(XlsxFormulaTranslator::translate(formula, rows, columns), expected);
}

void TestExcelReaders::xlsxCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("highestRow");
    QTest::addColumn<QStringList>("cells"); // "row,column=description", both from 0 within the used range
    QTest::newRow("dates") << "calamine-date.xlsx" << 3 << 3
                           << QStringList{"0,0=T:2021-01-01T00:00:00", "1,0=T:2021-01-02T00:00:00",
                                          "2,0=T:1900-01-10T15:10:10", "0,1=I:15", "2,1=I:17"};
    QTest::newRow("1904 dates") << "calamine-date_1904.xlsx" << 3 << 3
                                << QStringList{"0,0=T:2021-01-01T00:00:00", "1,0=T:2021-01-02T00:00:00"};
    QTest::newRow("quoted date formats") << "calamine-date_quoted_format.xlsx" << 4 << 4
                                         << QStringList{"0,0=T:2021-01-01T00:00:00", "3,0=T:2021-01-01T00:00:00"};
    QTest::newRow("ISO date cells") << "calamine-date_iso.xlsx" << 6 << 6
                                    << QStringList{"0,0=T:2021-01-01T00:00:00", "1,0=T:2021-01-01T10:10:10",
                                                   "2,0=T:10:10:10",
                                                   "3,0=T:This workbook contains datetime in ISO 8601"};
    QTest::newRow("sparse used range") << "calamine-header-row.xlsx" << 8 << 10
                                       << QStringList{"0,2=T:Note 1", "0,0=N", "3,1=N", "6,0=T:Columns", "7,1=I:1"};
    QTest::newRow("active sheet is the second") << "calamine-issues.xlsx" << 1 << 2 << QStringList{"0,0=T:B1+OneRange"};
    QTest::newRow("formulas, not their results")
        << "rust_xlsxwriter-formula_results01.xlsx" << 12 << 12
        << QStringList{"0,0=T:1+1", "1,0=T:\"Foo\"", "2,0=T:IF(B3,FALSE,TRUE)", "11,0=T:1/0"};
    QTest::newRow("escaped control characters, shared")
        << "rust_xlsxwriter-shared_strings01.xlsx" << 127 << 127
        << QStringList{QStringLiteral("1,0=T:\u0001"), "9,0=T:\t", "10,0=T:\n", "13,0=T:\r", "65,0=T:A", "95,0=T:_"};
    QTest::newRow("escaped control characters, inline")
        << "rust_xlsxwriter-optimize06.xlsx" << 128 << 128
        << QStringList{QStringLiteral("1,0=T:\u0001"), "65,0=T:A", QStringLiteral("127,0=T:\u007f")};
    QTest::newRow("diagonal cells") << "rust_xlsxwriter-bootstrap05.xlsx" << 3 << 3
                                    << QStringList{"0,0=I:1", "0,1=N", "1,1=I:2", "2,6=I:3"};
    QTest::newRow("number formats, no dimension")
        << "sheetjs-DataTypesFormats.xlsx" << 6 << 6
        << QStringList{"0,1=T:2020-07-23T00:00:00", "1,1=T:2020-07-23T09:00:00", "2,1=R:123.0", "3,1=R:0.9876"};
    QTest::newRow("large shared string table") << "sheetjs-large_strings.xlsx" << 17619 << 17619
                                               << QStringList{"0,0=T:abandonment", "0,1=T:abandonment"};
}

void TestExcelReaders::xlsxCorpus()
{
    QFETCH(QString, file);
    QFETCH(int, rowCount);
    QFETCH(int, highestRow);
    QFETCH(QStringList, cells);
    const QString path = corpusFile(QStringLiteral("xlsx/") + file);
    if (!QFile::exists(path))
        QSKIP("xlsx corpus not available");
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.highestRow(), highestRow);
    const Records rows = readAll(reader);
    QCOMPARE(rows.size(), rowCount);
    for (const Records::value_type &row : rows)
        QCOMPARE(row.size(), rows.first().size());
    for (const QString &check : cells) {
        const int comma = check.indexOf(QLatin1Char(',')), equals = check.indexOf(QLatin1Char('='));
        const int r = check.left(comma).toInt(), c = check.mid(comma + 1, equals - comma - 1).toInt();
        QCOMPARE(rows.value(r).value(c), check.mid(equals + 1));
    }
}

QString TestExcelReaders::writeLibraryWorkbook(bool constantMemory)
{
    const QString path = m_dir->filePath(constantMemory ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);

    const char *header[] = {"name", "when", "flag", "n", "x", "formula", nullptr, "rich"};
    for (int c = 0; c < 8; ++c) {
        if (header[c])
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    }
    worksheet_write_string(sheet, 1, 0, "alice", nullptr);
    lxw_datetime when = {2021, 3, 4, 5, 6, 7.0};
    worksheet_write_datetime(sheet, 1, 1, &when, dateFormat);
    worksheet_write_boolean(sheet, 1, 2, 1, nullptr);
    worksheet_write_number(sheet, 1, 3, 42, nullptr);
    worksheet_write_number(sheet, 1, 4, 2.5, nullptr);
    worksheet_write_formula(sheet, 1, 5, "=A2&\"x\"", nullptr);
    lxw_rich_string_tuple first = {bold, const_cast<char *>("bold ")};
    lxw_rich_string_tuple second = {nullptr, const_cast<char *>("plain")};
    lxw_rich_string_tuple *rich[] = {&first, &second, nullptr};
    worksheet_write_rich_string(sheet, 1, 7, rich, nullptr);
    // Row 3 is left out; row 4 has a large integer and a negative real.
    worksheet_write_string(sheet, 3, 0, "second", nullptr);
    worksheet_write_boolean(sheet, 3, 2, 0, nullptr);
    worksheet_write_number(sheet, 3, 3, 12345678901.0, nullptr);
    worksheet_write_number(sheet, 3, 4, -0.125, nullptr);
    return workbook_close(workbook) == LXW_NO_ERROR ? path : QString();
}

void TestExcelReaders::xlsxWrittenByLibrary_data()
{
    QTest::addColumn<bool>("constantMemory");
    QTest::newRow("shared strings") << false;
    QTest::newRow("inline strings") << true;
}

void TestExcelReaders::xlsxWrittenByLibrary()
{
    QFETCH(bool, constantMemory);
    const QString path = writeLibraryWorkbook(constantMemory);
    QVERIFY(!path.isEmpty());

    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.highestRow(), 4);
    QStringList header;
    QVERIFY(reader.readHeader(header));
    QCOMPARE(header, (QStringList{"name", "when", "flag", "n", "x", "formula", "G", "rich"}));
    const Records expected{
        {"T:alice", "T:2021-03-04T05:06:07", "I:1", "I:42", "R:2.5", "T:A2&\"x\"", "N", "T:bold plain"},
        {"N", "N", "N", "N", "N", "N", "N", "N"},
        {"T:second", "N", "I:0", "I:12345678901", "R:-0.125", "N", "N", "N"}};
    QCOMPARE(readAll(reader), expected);
}

void TestExcelReaders::xlsxHandMade_data()
{
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<int>("highestRow");
    QTest::addColumn<Records>("expected");

    QTest::newRow("used range from the cells when no dimension")
        << package("<sheetData><row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><v>1</v></c></row></sheetData>")
        << 3 << Records{{"N", "T:x"}, {"I:1", "N"}};
    QTest::newRow("single-cell dimension is a placeholder")
        << package("<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c></row>"
                   "</sheetData>")
        << 1 << Records{{"I:1", "N", "I:3"}};
    QTest::newRow("rows and cells without references")
        << package("<dimension ref=\"A1:B2\"/><sheetData><row><c><v>1</v></c><c><v>2</v></c></row>"
                   "<row><c t=\"b\"><v>1</v></c></row></sheetData>")
        << 2 << Records{{"I:1", "I:2"}, {"I:1", "N"}};
    QTest::newRow("missing rows inside and at the end of the range")
        << package("<dimension ref=\"A1:A4\"/><sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>")
        << 4 << Records{{"N"}, {"I:2"}, {"N"}, {"N"}};
    QTest::newRow("rows past the last sheet row are left out, also those numbered after them")
        << package("<sheetData><row r=\"2147483647\"><c><v>1</v></c></row><row><c><v>2</v></c></row>"
                   "<row r=\"1\"><c><v>3</v></c></row></sheetData>")
        << 1 << Records{{"I:3"}};
    QTest::newRow("a row past the last sheet row does not stretch the range")
        << package("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                   "<row r=\"1048577\"><c><v>2</v></c></row></sheetData>")
        << 2 << Records{{"I:1"}, {"N"}};
    QTest::newRow("cells outside the range are left out")
        << package("<dimension ref=\"A1:B1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"D1\"><v>4</v></c>"
                   "</row></sheetData>")
        << 1 << Records{{"I:1", "N"}};
    QTest::newRow("empty sheet") << package("<dimension ref=\"A1\"/><sheetData/>") << 0 << Records{};
    QTest::newRow("shared formula")
        << package("<dimension ref=\"A1:B3\"/><sheetData>"
                   "<row r=\"1\"><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2+$A$1</f><v>0</v></c></row>"
                   "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row></sheetData>")
        << 3 << Records{{"N", "T:A1*2+$A$1"}, {"N", "T:A2*2+$A$1"}, {"N", "T:A3*2+$A$1"}};
    QTest::newRow("rich text without its phonetic run, escapes decoded")
        << package("<dimension ref=\"A1:B1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                   "<r><t>東</t></r><r><t xml:space=\"preserve\"> 京</t></r><rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x0041_</t></is></c></row></sheetData>")
        << 1 << Records{{QStringLiteral("T:東 京"), "T:a\rb_x0041_"}};
    QTest::newRow("integral and real number texts")
        << package("<dimension ref=\"A1:F1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>12</v></c><c r=\"B1\"><v>12.0</v></c>"
                   "<c r=\"C1\"><v>1E3</v></c><c r=\"D1\"><v>-7</v></c><c r=\"E1\"><v>99999999999999999999</v></c>"
                   "<c r=\"F1\"><v>-9223372036854775808</v></c></row></sheetData>")
        << 1 << Records{{"I:12", "R:12.0", "R:1000.0", "I:-7", "R:1e+20", "I:-9223372036854775808"}};
    QTest::newRow("styles: built-in date, custom number format with quoted d")
        << package("<dimension ref=\"A1:C1\"/><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>44197.5</v></c>"
                   "<c r=\"B1\" s=\"2\"><v>3</v></c><c r=\"C1\" s=\"9\"><v>3</v></c></row></sheetData>")
        << 1 << Records{{"T:2021-01-01T12:00:00", "I:3", "I:3"}};
    QTest::newRow("error, string result and a bad shared string index")
        << package("<dimension ref=\"A1:C1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c>"
                   "<c r=\"B1\" t=\"str\"><v>text</v></c><c r=\"C1\" t=\"s\"><v>7</v></c></row></sheetData>")
        << 1 << Records{{"T:#N/A", "T:text", "N"}};

    const QByteArray twoSheets =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr date1904=\"1\"/><bookViews><workbookView activeTab=\"1\"/></bookViews>"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" sheetId=\"2\" r:id=\"rId3\"/></sheets>"
        "</workbook>";
    const QByteArray twoSheetRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"/xl/other/second.xml\"/></Relationships>";
    QTest::newRow("active sheet by an absolute target, 1904 dates")
        << package("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
                   {{QStringLiteral("xl/workbook.xml"), twoSheets},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), twoSheetRels},
                    {QStringLiteral("xl/other/second.xml"),
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"d\"><v>2020-02-29</v></c></row>"
                     "</sheetData></worksheet>"}})
        << 1 << Records{{"T:1904-01-01T00:00:00", "T:2020-02-29T00:00:00"}};
}

void TestExcelReaders::xlsxHandMade()
{
    QFETCH(Parts, parts);
    QFETCH(int, highestRow);
    QFETCH(Records, expected);
    const QString path = m_dir->filePath(QStringLiteral("made.xlsx"));
    QVERIFY(writeZip(path, parts));
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.highestRow(), highestRow);
    QCOMPARE(readAll(reader), expected);
}

void TestExcelReaders::xlsxBroken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("truncated copy") << "truncated";
    QTest::newRow("damaged sheet data") << "damaged";
    QTest::newRow("zip without a workbook") << "no workbook";
    QTest::newRow("not a zip") << "text";
}

void TestExcelReaders::xlsxBroken()
{
    QFETCH(QString, kind);
    const QString path = m_dir->filePath(QStringLiteral("broken.xlsx"));
    if (kind == QLatin1String("no workbook")) {
        QVERIFY(writeZip(path, {{QStringLiteral("hello.txt"), "hello"}}));
    } else if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,value\n1,2\n");
    } else {
        // A sheet large enough that its compressed data fills most of the file.
        QByteArray rows;
        for (int r = 1; r <= 20000; ++r)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\" t=\"inlineStr\"><is><t>row %3 text</t></is></c></row>")
                        .arg(r).arg(r * 7919 % 10007).arg(r * 31).toUtf8();
        QVERIFY(writeZip(path, package("<dimension ref=\"A1:B20000\"/><sheetData>" + rows + "</sheetData>")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (kind == QLatin1String("truncated")) {
            bytes.truncate(bytes.size() / 2);
        } else {
            for (int i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
                bytes[i] = char(bytes[i] ^ 0x5A);
        }
        QVERIFY(file.resize(0));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    XlsxReader reader;
    if (!reader.open(path)) {
        QVERIFY(!reader.errorString().isEmpty());
        return;
    }
    QCOMPARE(kind, QStringLiteral("damaged")); // only damage inside the sheet data lets the package open
    const Records rows = readAll(reader);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last(), QStringList{QStringLiteral("<error>")});
    QVERIFY(!reader.errorString().isEmpty());
    QStringList header;
    QVERIFY(!reader.readHeader(header));
}

void TestExcelReaders::xlsCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("dates as serials") << "parseexcel-Dates.xls" << 7 << 5
                                      << QStringList{"0,0=R:39668.0", "0,4=T:08 Aug 2008", "2,3=R:39790.0", "4,1=T:",
                                                     "6,2=R:39673.0"};
    QTest::newRow("numbers as reals") << "parseexcel-Test97J.xls" << 8 << 2
                                      << QStringList{"1,1=R:23459.0", "2,1=R:12345.0", "3,1=R:1.29", "7,1=R:123456789012.0"};
    QTest::newRow("first sheet, not the active one") << "parseexcel-TestActiveSheet.xls" << 4 << 5
                                                     << QStringList{"1,4=T:Column D is hidden", "0,0=T:"};
    QTest::newRow("ragged rows") << "xlrd-ragged.xls" << 5 << 4 << QStringList{"0,3=T:", "3,3=T:j", "4,3=T:l"};
    QTest::newRow("strings continued over records") << "calamine-sst_continue.xls" << 136 << 1
                                                    << QStringList{"134,0=T:This is a long string with a serial num",
                                                                   "135,0=T:New CONTINUE block"};
}

void TestExcelReaders::xlsCorpus()
{
    QFETCH(QString, file);
    QFETCH(int, rowCount);
    QFETCH(int, columnCount);
    QFETCH(QStringList, cells);
    const QString path = corpusFile(QStringLiteral("xls/") + file);
    if (!QFile::exists(path))
        QSKIP("xls corpus not available");
    XlsReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.rowCount(), rowCount);
    QCOMPARE(reader.columnCount(), columnCount);
    const Records rows = readAll(reader);
    QCOMPARE(rows.size(), rowCount);
    for (const Records::value_type &row : rows)
        QCOMPARE(row.size(), columnCount);
    for (const QString &check : cells) {
        const int comma = check.indexOf(QLatin1Char(',')), equals = check.indexOf(QLatin1Char('='));
        const int r = check.left(comma).toInt(), c = check.mid(comma + 1, equals - comma - 1).toInt();
        QCOMPARE(rows.value(r).value(c), check.mid(equals + 1));
    }
}

void TestExcelReaders::xlsUnreadable_data()
{
    QTest::addColumn<QString>("path");
    // FreeXL cannot parse these two (strings that change encoding across records, a German
    // workbook); the reader must say so instead of failing later.
    QTest::newRow("long string over CONTINUE records") << corpusFile(QStringLiteral("xls/parseexcel-long_string8.xls"));
    QTest::newRow("Formate") << corpusFile(QStringLiteral("xls/xlrd-Formate.xls"));
    QTest::newRow("text file") << QString();
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/none.xls");
}

void TestExcelReaders::xlsUnreadable()
{
    QFETCH(QString, path);
    if (path.isEmpty()) {
        path = m_dir->filePath(QStringLiteral("text.xls"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a,b\n1,2\n");
    } else if (!path.startsWith(QLatin1String("/nonexistent")) && !QFile::exists(path)) {
        QSKIP("xls corpus not available");
    }
    XlsReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY(!reader.errorString().isEmpty());
    CellRow row;
    QCOMPARE(reader.next(row), RowReader::Status::Error);
}

void TestExcelReaders::excelHeaders_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty header cells named by column")
        << QStringList{"xlsx/calamine-header-row.xlsx"} << QStringList{"A", "B", "Note_1", "D"};
    QTest::newRow("numbers as text, repeats numbered")
        << QStringList{"xlsx/rust_xlsxwriter-bootstrap05.xlsx"} << QStringList{"1", "B", "C", "D", "1_1", "F", "G"};
    QTest::newRow("xls dates as text, a dot stays")
        << QStringList{"xls/parseexcel-Dates.xls"}
        << QStringList{"2008-08-08", "2008-08-08_1", "2008-08-08_1_2", "2008-08-08_1_2_3", "08_Aug_2008"};
    QTest::newRow("union over workbooks")
        << QStringList{"xls/parseexcel-Test97J.xls", "xlsx/sheetjs-DataTypesFormats.xlsx"}
        << QStringList{"ASC", "This_Data_is_'ASC_Only'", "Date", "2020-07-23T00:00:00"};
}

void TestExcelReaders::excelHeaders()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QStringList paths;
    for (const QString &file : files) {
        paths << corpusFile(file);
        if (!QFile::exists(paths.last()))
            QSKIP("spreadsheet corpus not available");
    }
    const HeaderNames::Result result = HeaderNames::excelHeaders(paths);
    QVERIFY2(result.ok, qPrintable(result.errorString));
    QCOMPARE(result.names, names);

    const HeaderNames::Result failed = HeaderNames::excelHeaders(paths + QStringList{m_dir->filePath(QStringLiteral("none.xlsx"))});
    QVERIFY(!failed.ok);
    QVERIFY(!failed.errorString.isEmpty());
}

QTEST_GUILESS_MAIN(TestExcelReaders)
#include "tst_ExcelReaders.moc"
