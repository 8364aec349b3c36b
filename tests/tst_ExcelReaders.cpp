// SPDX-License-Identifier: GPL-3.0-or-later
#include "BiffBuilder.h"
#include "CellReference.h"
#include "CompoundFileWriter.h"
#include "ExcelDates.h"
#include "HeaderNames.h"
#include "NumberText.h"
#include "XlsReader.h"
#include "XlsWriter.h"
#include "XlsxFormulaTranslator.h"
#include "XlsxReader.h"
#include "XlrdPython.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <functional>
#include <limits>

using Records = QList<QStringList>;
using Parts = QMap<QString, QByteArray>;
// QTest columns and QFETCH need these metatype declarations to carry the row lists, zip part maps,
// BIFF string specs and builder callbacks that the data functions below put into their rows.
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(Parts)
Q_DECLARE_METATYPE(QList<BiffBuilder::SstString>)
Q_DECLARE_METATYPE(std::function<void(BiffBuilder &)>)

namespace {

// Turns one cell into the short tag the expectations compare against: "N" for null, "I:" plus the
// integer, "R:" plus the real as realQText prints it, or "T:" plus the UTF-8 text. For example,
// the integer 15 becomes "I:15".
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
        // The text is held as UTF-8 bytes with an explicit size, so it is decoded by length. This
        // keeps control characters such as U+0001, which the corpus rows expect.
        return QStringLiteral("T:") + QString::fromUtf8(cell.text.data(), int(cell.text.size()));
    }
    // Reached only for a kind outside the four handled cases, and gives an empty description.
    return {};
}

/// Every row as described cells; a read error ends the list with "<error>".
Records readAll(RowReader &reader)
{
    Records out;
    CellRow row;
    for (;;) {
        // Each call refills the same row buffer. Only End stops cleanly; any status other than Row
        // is treated as a failure.
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End)
            return out;
        // After an error the reader is not asked again, so an expectation like {{"I:1"},
        // {"<error>"}} means one good row followed by the failure.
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
    // When the environment variable is set and not empty, it overrides the directory fixed at
    // build time, so the corpus can live outside the source tree.
    const QString fromEnv = qEnvironmentVariable("TAVRICK_CORPUS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR) : fromEnv;
}

QString corpusFile(const QString &name)
{
    // The name may carry its own subdirectory, such as "xlsx/...", and is joined with a forward
    // slash.
    return corpusDir() + QLatin1Char('/') + name;
}

// Builds a zip archive on disk from a map of entry names to contents, truncating any earlier file
// at the path. Returns false if any step fails.
bool writeZip(const QString &path, const Parts &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        // The source borrows the byte array without copying or freeing it (last argument 0).
        // libzip reads sources only at zip_close, so the caller's parts map must still be alive at
        // the close below.
        zip_source_t *source = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        // zip_file_add takes ownership of the source only on success, so on failure the source is
        // freed here and the half-built archive is discarded instead of written.
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // Entries are compressed and written at this point, so a write failure shows up here as false.
    return zip_close(archive) == 0;
}

/// A minimal package around one sheet: the parts every workbook needs, which a case may replace.
Parts package(const QByteArray &sheetData, const Parts &extra = {})
{
    // The defaults are a content-types part, the package relationship to xl/workbook.xml, a
    // one-sheet workbook "S", its relationships to sheet1.xml and styles.xml, a style sheet, and
    // the sheet itself.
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
    // Three cell formats: index 0 is general, index 1 is built-in number format 14 (a date), and
    // index 2 is custom format 164, whose quoted "Day " holds a d that must not make it a date.
    // The hand-made cases with s="1" and s="2" rely on this order.
    parts[QStringLiteral("xl/styles.xml")] =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"&quot;Day &quot;0\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    // The sheet body is spliced between the root tags as given, so a case can pass any mix of
    // dimension, sheetData or broken markup.
    parts[QStringLiteral("xl/worksheets/sheet1.xml")] =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        + sheetData + "</worksheet>";
    // An extra part with the same name as a default replaces it (for example a new workbook.xml);
    // any other extra part is added alongside.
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

    void xlsxSharedStringsReadAsNeeded();

    void xlsCorpus_data();
    void xlsCorpus();
    void xlsAgainstXlrd_data();
    void xlsAgainstXlrd();
    void xlsStringsOverRecords_data();
    void xlsStringsOverRecords();
    void xlsCells_data();
    void xlsCells();
    void xlsOwnExportReadBack();
    void xlsUnreadable_data();
    void xlsUnreadable();

    void excelHeaders_data();
    void excelHeaders();

private:
    QString writeLibraryWorkbook(bool constantMemory);

    // Replaced by init() before every test function and data row, so fixed file names such as
    // made.xlsx never meet a file left by an earlier case. The old directory is removed when the
    // pointer is reassigned.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExcelReaders::init()
{
    // For data-driven tests, QtTest calls init before each data row, so each row gets a fresh
    // directory.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestExcelReaders::cellReference_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    // Columns and rows are 1-based: B12 is column 2, and $AB$3 is column 28 (Z=26, AA=27, AB=28).
    // XFD1048576 is 24×676 + 6×26 + 4 = 16384 by 1048576, the last cell.
    QTest::newRow("B12") << "B12" << true << 2 << 12;
    QTest::newRow("absolute") << "$AB$3" << true << 28 << 3;
    QTest::newRow("last cell") << "XFD1048576" << true << 16384 << 1048576;
    // One column past XFD, row zero, and digits before letters must all be rejected.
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
    // c and r start at 0 and are checked only when parsing succeeds.
    QCOMPARE(CellReference::parse(text, c, r), ok);
    if (ok) {
        QCOMPARE(c, column);
        QCOMPARE(r, row);
        // The round trip strips dollar signs and digits from the input, so "$AB$3" must give back
        // "AB". remove() changes only the fetched local copy.
        QCOMPARE(CellReference::columnName(c), text.remove(QLatin1Char('$')).remove(QRegularExpression(QStringLiteral("\\d"))));
    }
}

void TestExcelReaders::dateFormats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code"); // empty: a built-in id without a code
    QTest::addColumn<int>("kind");      // ExcelDates::DateKind
    // Kinds are stored in the table as plain ints, so each enum value is converted once here.
    const int none = int(ExcelDates::DateKind::None), date = int(ExcelDates::DateKind::Date);
    const int dateTime = int(ExcelDates::DateKind::DateTime), time = int(ExcelDates::DateKind::Time);
    // Built-in ids 14, 21, 22 and 57 are classed by id alone, while ids 0 and 10 are not dates.
    QTest::newRow("built-in date 14") << 14 << "" << date;
    QTest::newRow("built-in time 21") << 21 << "" << time;
    QTest::newRow("built-in date-time 22") << 22 << "" << dateTime;
    QTest::newRow("built-in CJK date 57") << 57 << "" << date;
    QTest::newRow("built-in general") << 0 << "" << none;
    QTest::newRow("built-in percent") << 10 << "" << none;
    // For custom codes, escaped and quoted characters, bracketed elapsed units, a locale prefix,
    // and colour or condition sections decide the kind. "mm" beside hours counts as minutes, so
    // "h:mm AM/PM" is a time, while "mmm" alone is a month and so a date.
    QTest::newRow("escaped dashes") << 164 << "yyyy\\-mm\\-dd" << date;
    QTest::newRow("elapsed hours") << 165 << "[hh]:mm:ss" << time;
    QTest::newRow("elapsed seconds alone") << 165 << "[ss]" << time;
    QTest::newRow("locale prefix") << 166 << "[$-409]mmmm\" \"d\", \"yyyy" << date;
    QTest::newRow("minutes beside hours") << 166 << "h:mm AM/PM" << time;
    QTest::newRow("date and time") << 166 << "dd/mm/yyyy hh:mm" << dateTime;
    QTest::newRow("month alone") << 166 << "mmm" << date;
    QTest::newRow("currency in quotes") << 167 << "\"$\"#,##0.00" << none;
    QTest::newRow("word in quotes") << 168 << "#,##0 \"days\"" << none;
    QTest::newRow("colour and condition") << 169 << "[Red][>100]0.00" << none;
    QTest::newRow("scientific") << 170 << "0.00E+00" << none;
    QTest::newRow("General") << 171 << "General" << none;
    QTest::newRow("text") << 172 << "@" << none;
}

void TestExcelReaders::dateFormats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(int, kind);
    // An empty code column stands for a built-in id with no code and is passed as nullopt rather
    // than as an empty view.
    const std::optional<QStringView> view = code.isEmpty() ? std::nullopt : std::optional<QStringView>(code);
    QCOMPARE(int(ExcelDates::dateFormatKind(id, view)), kind);
    // isDateFormat must agree with dateFormatKind: it is true exactly when the kind is not None.
    QCOMPARE(ExcelDates::isDateFormat(id, view), kind != int(ExcelDates::DateKind::None));
}

void TestExcelReaders::isoFromSerial_data()
{
    // Serials count days from the 1900 or 1904 epoch, with the fraction as the time of day.
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("iso"); // empty: no date
    QTest::newRow("serial 1") << 1.0 << false << "1900-01-01T00:00:00";
    QTest::newRow("serial 59") << 59.0 << false << "1900-02-28T00:00:00";
    // Serial 60 is 29 February 1900, a day that does not exist. It is expected to map to 28
    // February like serial 59, while serial 61 is 1 March.
    QTest::newRow("serial 60, the phantom leap day") << 60.0 << false << "1900-02-28T00:00:00";
    QTest::newRow("serial 61") << 61.0 << false << "1900-03-01T00:00:00";
    // Serial 0.5 gives noon on 1899-12-30, and -1.25 lands 1.25 days earlier, at 1899-12-28 18:00.
    QTest::newRow("time alone") << 0.5 << false << "1899-12-30T12:00:00";
    QTest::newRow("a modern date") << 44197.0 << false << "2021-01-01T00:00:00";
    QTest::newRow("duration of ten days") << 10.6320601851852 << false << "1900-01-10T15:10:10";
    // 44197.999999999 is less than a second short of midnight, so rounding carries it into 2
    // January.
    QTest::newRow("rounds to the next day") << 44197.999999999 << false << "2021-01-02T00:00:00";
    QTest::newRow("before the epoch") << -1.25 << false << "1899-12-28T18:00:00";
    QTest::newRow("1904 serial 0") << 0.0 << true << "1904-01-01T00:00:00";
    QTest::newRow("1904 modern date") << 42735.0 << true << "2021-01-01T00:00:00";
    // 3,000,000 days passes year 9999, and NaN and infinity have no date at all; all three must
    // give no value.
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
    // A value must be present exactly when the expected text is not empty.
    QCOMPARE(got.has_value(), !iso.isEmpty());
    if (got)
        QCOMPARE(QString::fromStdString(*got), iso);
    // The text forms are compared only in the 1900 system. Date must give the first 10 characters,
    // Time the part after 'T', and DateTime the whole value with 'T' replaced by a space.
    if (got && !date1904) {
        QCOMPARE(QString::fromStdString(*ExcelDates::textFromSerial(serial, false, ExcelDates::DateKind::Date)), iso.left(10));
        QCOMPARE(QString::fromStdString(*ExcelDates::textFromSerial(serial, false, ExcelDates::DateKind::Time)), iso.mid(11));
        QCOMPARE(QString::fromStdString(*ExcelDates::textFromSerial(serial, false, ExcelDates::DateKind::DateTime)),
                 QString(iso).replace(QLatin1Char('T'), QLatin1Char(' ')));
    }
}

void TestExcelReaders::formulaTranslation_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    // Each case moves a formula by the given rows and columns, as copying it would: relative parts
    // shift, and parts after '$' stay.
    QTest::newRow("relative") << "A1+1" << 1 << 0 << "A2+1";
    // With 2 rows and 3 columns, A$1 keeps its row and becomes D$1, and $A1 keeps its column and
    // becomes $A3.
    QTest::newRow("absolute parts stay") << "$A$1+A$1+$A1" << 2 << 3 << "$A$1+D$1+$A3";
    QTest::newRow("range in a function") << "SUM(A1:B2)" << 1 << 1 << "SUM(B2:C3)";
    // Function names like LOG10, text in quotes, quoted sheet names and structured references can
    // look like cell addresses but must not be shifted.
    QTest::newRow("function name like a cell") << "LOG10(A1)" << 1 << 0 << "LOG10(A2)";
    QTest::newRow("sheet name") << "Sheet1!A1*2" << 1 << 0 << "Sheet1!A2*2";
    QTest::newRow("quoted sheet name") << "'Q1 A1'!B2" << 0 << 1 << "'Q1 A1'!C2";
    QTest::newRow("text literal") << "\"A1\"&A1" << 1 << 0 << "\"A1\"&A2";
    // Whole-column ranges move only by columns and whole-row ranges only by rows, so SUM(A:B)
    // moved by 5 rows and 1 column becomes SUM(B:C).
    QTest::newRow("whole columns") << "SUM(A:B)" << 5 << 1 << "SUM(B:C)";
    QTest::newRow("whole rows") << "SUM(1:2)" << 2 << 7 << "SUM(3:4)";
    QTest::newRow("structured reference") << "Table1[Col]+A1" << 1 << 0 << "Table1[Col]+A2";
    QTest::newRow("number with exponent") << "1.5E+3*A1" << 1 << 0 << "1.5E+3*A2";
    // Moving A1 up one row takes it off the sheet, so the reference becomes #REF!.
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
    // highestRow is what the reader reports after opening, and rowCount is how many rows readAll
    // returns. They are separate columns because they can differ, as in the sparse case with 10
    // and 8.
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
    QTest::newRow("active sheet is the second") << "calamine-issues.xlsx" << 1 << 2 << QStringList{"0,0=T:=B1+OneRange"};
    // Formula cells come back as their formula text with a leading '=', not as the cached result.
    QTest::newRow("formulas, not their results")
        << "rust_xlsxwriter-formula_results01.xlsx" << 12 << 12
        << QStringList{"0,0=T:=1+1", "1,0=T:=\"Foo\"", "2,0=T:=IF(B3,FALSE,TRUE)", "11,0=T:=1/0"};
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
    // Corpus files are optional, so a missing file skips the row instead of failing it.
    if (!QFile::exists(path))
        QSKIP("xlsx corpus not available");
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.highestRow(), highestRow);
    const Records rows = readAll(reader);
    QCOMPARE(rows.size(), rowCount);
    // Every row must be as wide as the first, so the reader has to pad rows to the full used
    // range.
    for (const Records::value_type &row : rows)
        QCOMPARE(row.size(), rows.first().size());
    for (const QString &check : cells) {
        // Parses "row,column=description". For "2,1=I:17" the comma is at 1 and '=' at 3, giving
        // row 2 and column 1.
        const int comma = check.indexOf(QLatin1Char(',')), equals = check.indexOf(QLatin1Char('='));
        const int r = check.left(comma).toInt(), c = check.mid(comma + 1, equals - comma - 1).toInt();
        // value() returns an empty string for an index past the end, so a missing row or column
        // fails the comparison instead of indexing out of range.
        QCOMPARE(rows.value(r).value(c), check.mid(equals + 1));
    }
}

QString TestExcelReaders::writeLibraryWorkbook(bool constantMemory)
{
    // Writes the same small sheet with libxlsxwriter, either with a shared string table or in
    // constant-memory mode with inline strings. Returns the path, or an empty string if closing
    // the workbook fails.
    const QString path = m_dir->filePath(constantMemory ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);

    // The null entry leaves G1 empty, which readHeader must name "G" after its column.
    const char *header[] = {"name", "when", "flag", "n", "x", "formula", nullptr, "rich"};
    for (int c = 0; c < 8; ++c) {
        if (header[c])
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
    }
    worksheet_write_string(sheet, 1, 0, "alice", nullptr);
    // The fields are year, month, day, hour, minute and second; through the date format they read
    // back as 2021-03-04T05:06:07.
    lxw_datetime when = {2021, 3, 4, 5, 6, 7.0};
    worksheet_write_datetime(sheet, 1, 1, &when, dateFormat);
    worksheet_write_boolean(sheet, 1, 2, 1, nullptr);
    worksheet_write_number(sheet, 1, 3, 42, nullptr);
    worksheet_write_number(sheet, 1, 4, 2.5, nullptr);
    worksheet_write_formula(sheet, 1, 5, "=A2&\"x\"", nullptr);
    // Two runs, the first one bold, which the reader must join into "bold plain".
    lxw_rich_string_tuple first = {bold, const_cast<char *>("bold ")};
    lxw_rich_string_tuple second = {nullptr, const_cast<char *>("plain")};
    lxw_rich_string_tuple *rich[] = {&first, &second, nullptr};
    worksheet_write_rich_string(sheet, 1, 7, rich, nullptr);
    // Row 3 is left out; row 4 has a large integer and a negative real.
    worksheet_write_string(sheet, 3, 0, "second", nullptr);
    worksheet_write_boolean(sheet, 3, 2, 0, nullptr);
    // 12345678901 does not fit in 32 bits but is integral, so it must come back as the integer
    // "I:12345678901".
    worksheet_write_number(sheet, 3, 3, 12345678901.0, nullptr);
    worksheet_write_number(sheet, 3, 4, -0.125, nullptr);
    // workbook_close both writes the file and frees the workbook, so nothing else is released
    // here.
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
    // The last row written has index 3, which is row 4 of the sheet.
    QCOMPARE(reader.highestRow(), 4);
    QStringList header;
    // readHeader consumes the first row, so readAll afterwards starts at row 2.
    QVERIFY(reader.readHeader(header));
    QCOMPARE(header, (QStringList{"name", "when", "flag", "n", "x", "formula", "G", "rich"}));
    // Booleans come back as the integers 1 and 0, the date as ISO text, the formula as its text,
    // and the skipped row 3 as eight null cells.
    const Records expected{
        {"T:alice", "T:2021-03-04T05:06:07", "I:1", "I:42", "R:2.5", "T:=A2&\"x\"", "N", "T:bold plain"},
        {"N", "N", "N", "N", "N", "N", "N", "N"},
        {"T:second", "N", "I:0", "I:12345678901", "R:-0.125", "N", "N", "N"}};
    QCOMPARE(readAll(reader), expected);
}

void TestExcelReaders::xlsxHandMade_data()
{
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<int>("highestRow");
    QTest::addColumn<Records>("expected");

    // With no dimension, the used range B2:C3 comes from the cells and starts at row 2, column B.
    // So C2 is the second cell of the first row, and B3 the first cell of the second row.
    QTest::newRow("used range from the cells when no dimension")
        << package("<sheetData><row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><v>1</v></c></row></sheetData>")
        << 3 << Records{{"N", "T:x"}, {"I:1", "N"}};
    // A dimension of just "A1" is not trusted; the cell C1 widens the range to three columns.
    QTest::newRow("single-cell dimension is a placeholder")
        << package("<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>3</v></c></row>"
                   "</sheetData>")
        << 1 << Records{{"I:1", "N", "I:3"}};
    // A row without r follows the previous row, and a cell without r follows the previous cell. So
    // the boolean lands in A2 and reads as I:1.
    QTest::newRow("rows and cells without references")
        << package("<dimension ref=\"A1:B2\"/><sheetData><row><c><v>1</v></c><c><v>2</v></c></row>"
                   "<row><c t=\"b\"><v>1</v></c></row></sheetData>")
        << 2 << Records{{"I:1", "I:2"}, {"I:1", "N"}};
    // Rows missing from the sheet data, before or after the ones present, still come back as null
    // rows up to the dimension's last row.
    QTest::newRow("missing rows inside and at the end of the range")
        << package("<dimension ref=\"A1:A4\"/><sheetData><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>")
        << 4 << Records{{"N"}, {"I:2"}, {"N"}, {"N"}};
    // Row 2147483647 is past row 1048576, and the unnumbered row after it would follow it, so both
    // are dropped. The later row r="1" is kept.
    QTest::newRow("rows past the last sheet row are left out, also those numbered after them")
        << package("<sheetData><row r=\"2147483647\"><c><v>1</v></c></row><row><c><v>2</v></c></row>"
                   "<row r=\"1\"><c><v>3</v></c></row></sheetData>")
        << 1 << Records{{"I:3"}};
    // Row 1048577 is one past the sheet's limit, so it neither widens A1:A2 nor appears; row 2
    // reads as null.
    QTest::newRow("a row past the last sheet row does not stretch the range")
        << package("<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                   "<row r=\"1048577\"><c><v>2</v></c></row></sheetData>")
        << 2 << Records{{"I:1"}, {"N"}};
    // D1 lies outside the declared A1:B1 and is dropped.
    QTest::newRow("cells outside the range are left out")
        << package("<dimension ref=\"A1:B1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"D1\"><v>4</v></c>"
                   "</row></sheetData>")
        << 1 << Records{{"I:1", "N"}};
    // A placeholder dimension with no cells gives highest row 0 and no rows.
    QTest::newRow("empty sheet") << package("<dimension ref=\"A1\"/><sheetData/>") << 0 << Records{};
    // B2 and B3 share B1's formula through si 0 and are moved by their row offset, so A1 becomes
    // A2 and A3 while $A$1 stays. The cached <v> values are ignored.
    QTest::newRow("shared formula")
        << package("<dimension ref=\"A1:B3\"/><sheetData>"
                   "<row r=\"1\"><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2+$A$1</f><v>0</v></c></row>"
                   "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
                   "<row r=\"3\"><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row></sheetData>")
        << 3 << Records{{"N", "T:=A1*2+$A$1"}, {"N", "T:=A2*2+$A$1"}, {"N", "T:=A3*2+$A$1"}};
    // The rPh phonetic run is left out, and runs are joined with preserved spaces kept. _x000D_
    // decodes to a carriage return, and _x005F_ decodes to a literal underscore, so the "_x0041_"
    // after it stays as text.
    QTest::newRow("rich text without its phonetic run, escapes decoded")
        << package("<dimension ref=\"A1:B1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                   "<r><t>東</t></r><r><t xml:space=\"preserve\"> 京</t></r><rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x0041_</t></is></c></row></sheetData>")
        << 1 << Records{{QStringLiteral("T:東 京"), "T:a\rb_x0041_"}};
    // Integral text gives an integer, and a decimal point or exponent gives a real.
    // 99999999999999999999 overflows 64 bits and becomes the real 1e+20, while
    // -9223372036854775808 is exactly the 64-bit minimum and stays an integer.
    QTest::newRow("integral and real number texts")
        << package("<dimension ref=\"A1:F1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>12</v></c><c r=\"B1\"><v>12.0</v></c>"
                   "<c r=\"C1\"><v>1E3</v></c><c r=\"D1\"><v>-7</v></c><c r=\"E1\"><v>99999999999999999999</v></c>"
                   "<c r=\"F1\"><v>-9223372036854775808</v></c></row></sheetData>")
        << 1 << Records{{"I:12", "R:12.0", "R:1000.0", "I:-7", "R:1e+20", "I:-9223372036854775808"}};
    // s="1" is format 14, a date. s="2" is the quoted "Day " format and stays a number. s="9" is
    // past the three cellXfs entries and is read as a plain number.
    QTest::newRow("styles: built-in date, custom number format with quoted d")
        << package("<dimension ref=\"A1:C1\"/><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>44197.5</v></c>"
                   "<c r=\"B1\" s=\"2\"><v>3</v></c><c r=\"C1\" s=\"9\"><v>3</v></c></row></sheetData>")
        << 1 << Records{{"T:2021-01-01T12:00:00", "I:3", "I:3"}};
    // An error cell gives its code as text, and t="str" gives its value. A shared-string index 7,
    // with no shared strings part, gives a null cell.
    QTest::newRow("error, string result and a bad shared string index")
        << package("<dimension ref=\"A1:C1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c>"
                   "<c r=\"B1\" t=\"str\"><v>text</v></c><c r=\"C1\" t=\"s\"><v>7</v></c></row></sheetData>")
        << 1 << Records{{"T:#N/A", "T:text", "N"}};

    // A second workbook with 1904 dates and activeTab 1, which selects the second sheet, "T".
    const QByteArray twoSheets =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr date1904=\"1\"/><bookViews><workbookView activeTab=\"1\"/></bookViews>"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" sheetId=\"2\" r:id=\"rId3\"/></sheets>"
        "</workbook>";
    // The second sheet's target starts with '/', so it is resolved from the package root rather
    // than from xl/.
    const QByteArray twoSheetRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"/xl/other/second.xml\"/></Relationships>";
    // With 1904 dates, serial 0 in a date-styled cell is 1904-01-01, and a t="d" cell keeps its
    // ISO date. The default sheet1.xml is not read.
    QTest::newRow("active sheet by an absolute target, 1904 dates")
        << package("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
                   {{QStringLiteral("xl/workbook.xml"), twoSheets},
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), twoSheetRels},
                    {QStringLiteral("xl/other/second.xml"),
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" t=\"d\"><v>2020-02-29</v></c></row>"
                     "</sheetData></worksheet>"}})
        << 1 << Records{{"T:1904-01-01T00:00:00", "T:2020-02-29T00:00:00"}};

    // The worksheet start tag with its XML declaration, for cases that supply the whole sheet
    // part. Its first 21 characters are exactly the declaration <?xml version="1.0"?>.
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Wraps content as a replacement for the default sheet part; it is used together with an empty
    // sheet body in package().
    const auto sheet = [](const QByteArray &content) { return Parts{{QStringLiteral("xl/worksheets/sheet1.xml"), content}}; };
    // The row inside the comment and the <c> inside the processing instruction must not be seen.
    // CDATA is kept verbatim, and predefined entities and decimal and hex character references
    // decode. An unknown entity and an '&amp' without ';' are kept as written, while &#0; becomes
    // U+FFFD.
    QTest::newRow("comments, instructions, CDATA, entities and character references")
        << package("<dimension ref=\"A1:C1\"/><sheetData><!-- <row r=\"9\"> --><row r=\"1\"><?skip <c>?>"
                   "<c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<b>&amp;</b>]]></t></is></c>"
                   "<c r=\"B1\" t=\"str\"><v>a&amp;b&lt;&#65;&#x42;&#x1F600;&quot;&apos;&gt;</v></c>"
                   "<c r=\"C1\" t=\"str\"><v>&bogus; &amp x &#0;</v></c></row></sheetData>")
        << 1 << Records{{"T:<b>&amp;</b>", QStringLiteral("T:a&b<AB\U0001F600\"'>"), QStringLiteral("T:&bogus; &amp x \uFFFD")}};
    // Raw CR LF and lone CR become LF, as in XML, while &#13; survives as a carriage return.
    QTest::newRow("line ends normalised, escaped CR kept")
        << package("<dimension ref=\"A1:B1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\r\nb\rc</v></c>"
                   "<c r=\"B1\" t=\"str\"><v>x&#13;y</v></c></row></sheetData>")
        << 1 << Records{{"T:a\nb\nc", "T:x\ry"}};
    // Element prefixes, single-quoted attributes and a '>' inside attribute values must not
    // confuse the tag scanner. B1 is the only cell, so the range is one column wide.
    QTest::newRow("prefixed names, single quotes, a '>' inside a value")
        << package({}, sheet("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
                             "<x:row r='1' x:note='1>0'><x:c r='B1' t='str' note=\"a>b\" other='q\"'><x:v>v</x:v></x:c></x:row>"
                             "</x:sheetData></x:worksheet>"))
        << 1 << Records{{"T:v"}};
    // A self-closed cell, a shared-string cell without a value, and an empty <v/> all read as
    // null, and the empty row 2 gives four nulls.
    QTest::newRow("empty elements")
        << package("<dimension ref=\"A1:D2\"/><sheetData><row r=\"1\"><c r=\"A1\"/><c r=\"B1\" t=\"s\"/><c r=\"C1\"><v/></c>"
                   "<c r=\"D1\"><v>4</v></c></row><row r=\"2\"/></sheetData>")
        << 2 << Records{{"N", "N", "N", "I:4"}, {"N", "N", "N", "N"}};
    // The literal is split after \xFF because a hex escape would otherwise swallow the hex digit
    // 'b'. \xFF and the lone lead byte \xC3 each become one U+FFFD.
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << package("<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>a\xFF" "b\xC3</v></c></row></sheetData>")
        << 1 << Records{{QStringLiteral("T:a\uFFFDb\uFFFD")}};
    // Builds the whole sheet as a QString and stores its 16-bit code units after an FF FE
    // byte-order mark.
    const QString utf16Sheet = QString::fromUtf8(head) + QStringLiteral("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>Жизнь \U0001F600</v></c>"
                                                                       "</row></sheetData></worksheet>");
    QByteArray utf16("\xFF\xFE", 2);
    // size() counts code units, so the byte length is twice that; the emoji takes two units as a
    // surrogate pair.
    utf16.append(reinterpret_cast<const char *>(utf16Sheet.utf16()), int(utf16Sheet.size() * 2));
    QTest::newRow("a UTF-16 part") << package({}, sheet(utf16)) << 1 << Records{{QStringLiteral("T:Жизнь \U0001F600")}};
    // The UTF-8 byte-order mark before the declaration must be skipped.
    QTest::newRow("a UTF-8 byte-order mark")
        << package({}, sheet("\xEF\xBB\xBF" + head + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"))
        << 1 << Records{{"I:1"}};
    // The internal subset holds a comment containing "]>", which must not end the DOCTYPE early.
    // head.mid(21) drops the second declaration, and &e; stays as literal text.
    QTest::newRow("a declared entity is not expanded")
        << package({}, sheet("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e \"expanded\"> <!-- ]> -->]>"
                             + head.mid(21) + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>&e;</v></c></row></sheetData></worksheet>"))
        << 1 << Records{{"T:&e;"}};
    // The part ends inside an attribute. Row 1 is still read before the reader reports the error,
    // and highest row 2 comes from the dimension.
    QTest::newRow("the part ends inside a tag")
        << package({}, sheet(head + "<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c r=\"A2"))
        << 2 << Records{{"I:1"}, {"<error>"}};
    QTest::newRow("the part ends before its sheet data does")
        << package({}, sheet(head + "<dimension ref=\"A1:A2\"/><sheetData><row r=\"1\"><c><v>1</v></c></row>"))
        << 2 << Records{{"I:1"}, {"<error>"}};
}

void TestExcelReaders::xlsxHandMade()
{
    QFETCH(Parts, parts);
    QFETCH(int, highestRow);
    QFETCH(Records, expected);
    // Every row writes the same name, made.xlsx; init gives each row a new directory, so no
    // earlier file is found there.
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
    // A zip holding only a text file, with no workbook.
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
        // A zip keeps its central directory at the end, so cutting the file in half loses it.
        if (kind == QLatin1String("truncated")) {
            bytes.truncate(bytes.size() / 2);
        } else {
            // Flips 64 bytes starting a third of the way into the file, inside the large
            // compressed sheet data, leaving the zip directory intact.
            for (int i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
                bytes[i] = char(bytes[i] ^ 0x5A);
        }
        // The file is emptied and rewritten in place with the altered bytes.
        QVERIFY(file.resize(0));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    XlsxReader reader;
    // Any kind may fail at open, as long as a reason is given.
    if (!reader.open(path)) {
        QVERIFY(!reader.errorString().isEmpty());
        return;
    }
    QCOMPARE(kind, QStringLiteral("damaged")); // only damage inside the sheet data lets the package open
    // The package opened, so the damage must show while reading: at least one row, ending in
    // "<error>", with a message.
    const Records rows = readAll(reader);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last(), QStringList{QStringLiteral("<error>")});
    QVERIFY(!reader.errorString().isEmpty());
    QStringList header;
    // After a read has failed, later calls such as readHeader fail as well.
    QVERIFY(!reader.readHeader(header));
}

// The shared strings are read as far as the cells ask: a table broken after the strings the header
// uses still gives the header, and the first cell past the damage reports it.
void TestExcelReaders::xlsxSharedStringsReadAsNeeded()
{
    // These relationships replace the default ones: they add the shared strings part and leave out
    // styles.
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
        "Target=\"sharedStrings.xml\"/></Relationships>";
    // The table ends inside the third string. The second string's runs join to "two" plus
    // "_x0021_", which decodes to '!'.
    const QByteArray strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<si><t>one</t></si><si><r><t>t</t></r><r><t>wo_x0021_</t></r></si><si><t>thr";
    const QString path = m_dir->filePath(QStringLiteral("strings.xlsx"));
    // Row 2 asks for indexes -1 and "x", which are not valid and read as null. Row 3 asks for
    // index 2, the string that is cut short.
    QVERIFY(writeZip(path, package("<dimension ref=\"A1:B3\"/><sheetData>"
                                   "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                   "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>-1</v></c><c r=\"B2\" t=\"s\"><v>x</v></c></row>"
                                   "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c></row></sheetData>",
                                   {{QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                    {QStringLiteral("xl/sharedStrings.xml"), strings}})));
    XlsxReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QStringList header;
    QVERIFY(reader.readHeader(header));
    QCOMPARE(header, (QStringList{"one", "two!"}));
    // The header took row 1, row 2 gives two nulls without reaching the damage, and row 3 fails.
    QCOMPARE(readAll(reader), (Records{{"N", "N"}, {"<error>"}}));
    QVERIFY2(reader.errorString().contains(QLatin1String("sharedStrings.xml")), qPrintable(reader.errorString()));
}

namespace {

// The rows and cells of a reader described as readAll() does, a cell's text compared by length
// where the expectation says "len:N".
void checkCells(const Records &rows, const QStringList &checks)
{
    for (const QString &check : checks) {
        const int comma = check.indexOf(QLatin1Char(',')), equals = check.indexOf(QLatin1Char('='));
        const int r = check.left(comma).toInt(), c = check.mid(comma + 1, equals - comma - 1).toInt();
        const QString expected = check.mid(equals + 1);
        // "len:N" compares the length of the text after its two-character "T:" prefix, for strings
        // too long to write out.
        if (expected.startsWith(QLatin1String("len:")))
            QCOMPARE(rows.value(r).value(c).size() - 2, expected.mid(4).toInt());
        else
            QCOMPARE(rows.value(r).value(c), expected);
    }
}

/// The first sheet of a workbook as xlrd reads it, described as readAll() describes our rows;
/// empty when xlrd is not installed (error() then says so).
class XlrdSheet
{
public:
    // Runs the script under a Python that has xlrd and turns its JSON into rows of the same tags
    // describe() makes.
    explicit XlrdSheet(const QString &path)
    {
        // Numbers, dates and booleans are sent as ["R", value] pairs, so the real is printed by
        // realQText just as ours are. Text and error names become "T:" strings, and any other
        // cell, such as an empty one, becomes "T:".
        static const char script[] = R"(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
def cell(c):
    if c.ctype == xlrd.XL_CELL_TEXT: return "T:" + c.value
    if c.ctype == xlrd.XL_CELL_ERROR: return "T:" + xlrd.error_text_from_code.get(c.value, "")
    if c.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE, xlrd.XL_CELL_BOOLEAN): return ["R", float(c.value)]
    return "T:"
json.dump([[cell(s.cell(r, c)) for c in range(s.ncols)] for r in range(s.nrows)], sys.stdout)
)";
        const QString python = pythonWithXlrd();
        // With no usable Python the rows stay empty, and error() gives the reason.
        if (python.isEmpty()) {
            m_error = QStringLiteral("python3-xlrd is not installed");
            return;
        }
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
        // Waits up to 120000 ms, two minutes. On a timeout or a non-zero exit the rows stay empty
        // and Python's error output is kept.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_error = QString::fromUtf8(p.readAllStandardError());
            return;
        }
        for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << (cell.isString() ? cell.toString() : QStringLiteral("R:") + realQText(cell.toArray().at(1).toDouble()));
            m_rows << cells;
        }
    }

    QString error() const { return m_error; }
    Records rows() const { return m_rows; }

private:
    QString m_error;
    Records m_rows;
};

// Every cell xlrd reads equals ours; ours may run further (the sheet's declared size), with empty cells.
void compareWithXlrd(const Records &ours, const XlrdSheet &xlrd)
{
    const Records theirs = xlrd.rows();
    // xlrd may stop at the last cell it found, so ours may have more rows. Any cell xlrd lacks is
    // expected to be "T:", the empty text.
    QVERIFY(ours.size() >= theirs.size());
    for (int r = 0; r < ours.size(); ++r) {
        for (int c = 0; c < ours[r].size(); ++c) {
            const QString expected = theirs.value(r).value(c, QStringLiteral("T:"));
            if (ours[r][c] != expected)
                QFAIL(qPrintable(QStringLiteral("cell %1,%2: %3 against xlrd's %4").arg(r).arg(c).arg(ours[r][c].left(80), expected.left(80))));
        }
    }
}

QString xlsPath(const QTemporaryDir &dir, const BiffBuilder &book)
{
    // Saves the built workbook as made.xls in the given directory and returns the path, or an
    // empty string if saving fails.
    const QString path = dir.filePath(QStringLiteral("made.xls"));
    return book.save(path) ? path : QString();
}

} // namespace

void TestExcelReaders::xlsCorpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<QStringList>("cells");
    // Unlike xlsx, xls numbers, dates and formula results read as reals and empty cells as "T:",
    // and every row has columnCount cells.
    QTest::newRow("dates as serials") << "parseexcel-Dates.xls" << 7 << 5
                                      << QStringList{"0,0=R:39668.0", "0,4=T:08 Aug 2008", "2,3=R:39790.0", "4,1=T:",
                                                     "6,2=R:39673.0"};
    QTest::newRow("numbers as reals, a formula's result") << "parseexcel-Test97J.xls" << 8 << 2
                                      << QStringList{"1,1=R:23459.0", "2,1=R:12345.0", "3,1=R:1.29", "5,1=R:1246912.89012345",
                                                     "7,1=R:123456789012.0"};
    QTest::newRow("first sheet, not the active one") << "parseexcel-TestActiveSheet.xls" << 4 << 5
                                                     << QStringList{"1,4=T:Column D is hidden", "0,0=T:"};
    QTest::newRow("ragged rows, in the mini stream") << "xlrd-ragged.xls" << 5 << 4 << QStringList{"0,3=T:", "3,3=T:j", "4,3=T:l"};
    QTest::newRow("strings continued over records") << "calamine-sst_continue.xls" << 136 << 1
                                                    << QStringList{"134,0=T:This is a long string with a serial num",
                                                                   "135,0=T:New CONTINUE block"};
    QTest::newRow("a string over six records, changing width")
        << "parseexcel-long_string8.xls" << 5 << 1 << QStringList{"0,0=len:30003", "1,0=T:Foo", "4,0=T:Smiley ☺"};
    QTest::newRow("German workbook, times") << "xlrd-Formate.xls" << 10 << 3
                                             << QStringList{"0,0=T:Huber", "0,1=R:2741.0", "1,0=T:Äcker", "3,1=R:0.2736111111111111",
                                                            "6,1=R:0.974", "9,2=T:"};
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
    // The row count read from the path alone must agree with the opened reader's.
    QCOMPARE(XlsReader::sheetRows(path), rowCount);
    const Records rows = readAll(reader);
    QCOMPARE(rows.size(), rowCount);
    for (const Records::value_type &row : rows)
        QCOMPARE(row.size(), columnCount);
    checkCells(rows, cells);
    if (file == QLatin1String("parseexcel-long_string8.xls")) {
        const QString run = QString(14999, QLatin1Char('x')) + QLatin1Char('z');
        QCOMPARE(rows[0][0], QStringLiteral("T:☺") + run + QStringLiteral("☺") + run + QStringLiteral("☺"));
    }
}

void TestExcelReaders::xlsAgainstXlrd_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file : {"calamine-sst_continue.xls", "parseexcel-Dates.xls", "parseexcel-Test97J.xls",
                             "parseexcel-TestActiveSheet.xls", "parseexcel-long_string8.xls", "xlrd-Formate.xls",
                             "xlrd-ragged.xls"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestExcelReaders::xlsAgainstXlrd()
{
    QFETCH(QString, file);
    const QString path = corpusFile(QStringLiteral("xls/") + file);
    if (!QFile::exists(path))
        QSKIP("xls corpus not available");
    // If Python or xlrd is missing, the row is skipped rather than failed; otherwise xlrd's own
    // errors fail it.
    const XlrdSheet xlrd(path);
    if (pythonWithXlrd().isEmpty())
        QSKIP("python3-xlrd is not installed");
    QVERIFY2(xlrd.error().isEmpty(), qPrintable(xlrd.error()));
    XlsReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    compareWithXlrd(readAll(reader), xlrd);
}

// Shared strings laid out in every way a record boundary can cut them, each in a cell of its own
// row and followed by a marker that must still be found; compared with what was written and, where
// installed, with xlrd's reading of the same file.
void TestExcelReaders::xlsStringsOverRecords_data()
{
    using S = BiffBuilder::SstString;
    // Each row holds the strings to write, each followed in the sheet by the marker.
    QTest::addColumn<QList<S>>("strings");
    QTest::addColumn<bool>("xlrdReadsIt"); // xlrd decodes each record's piece on its own: half a pair fails

    // Latin-1 text: every seventh character is é (U+00E9), every eleventh ÿ (U+00FF), and the rest
    // are letters, so each character fits in one byte.
    const auto latin1 = [](int length) {
        QString s;
        for (int i = 0; s.size() < length; ++i)
            s += QChar(i % 7 == 6 ? 0xE9 : i % 11 == 10 ? 0xFF : 'a' + i % 26);
        return s;
    };
    // CJK text from U+4E00 in steps of 37, wrapped at 20000 code points, so every character needs
    // two bytes.
    const auto cjk = [](int length) {
        QString s;
        for (int i = 0; s.size() < length; ++i)
            s += QChar(0x4E00 + (i * 37) % 20000);
        return s;
    };
    QList<S> latinLengths, cjkLengths;
    // The lengths come in neighbouring pairs and runs, so one of a pair fits before a record
    // boundary and the next crosses it, up to the limit of 32767.
    for (const int length : {1, 2, 255, 256, 4107, 4108, 8213, 8214, 8215, 8216, 8221, 8224, 16446, 32766, 32767}) {
        latinLengths << S{latin1(length), {}, false};
        cjkLengths << S{cjk(length), {}, true};
    }
    QTest::newRow("lengths 1 to 32,767, Latin-1") << latinLengths << true;
    QTest::newRow("lengths 1 to 32,767, CJK") << cjkLengths << true;
    QTest::newRow("a string starts a new record") << QList<S>{S{latin1(50), {}, false}, S{cjk(50), {}, true, 0, 0, false, false, true}} << true;
    // A break (100, false) continues the text at character 100 in a new record written narrow;
    // true means the continuation is written wide.
    QTest::newRow("Latin-1 on into Latin-1") << QList<S>{S{latin1(300), {{100, false}}, false}} << true;
    QTest::newRow("Latin-1 on into UTF-16") << QList<S>{S{latin1(100) + cjk(200), {{100, true}}, false}} << true;
    QTest::newRow("UTF-16 on into Latin-1") << QList<S>{S{cjk(100) + latin1(200), {{100, false}}, true}} << true;
    QTest::newRow("UTF-16 on into UTF-16") << QList<S>{S{cjk(300), {{100, true}}, true}} << true;
    // Latin-1 text is stored wide at first, continued narrow at 100 and wide again at 200, and
    // must read back unchanged.
    QTest::newRow("Latin-1 text written wide, then narrow") << QList<S>{S{latin1(300), {{100, false}, {200, true}}, true}} << true;
    QTest::newRow("the header alone before the boundary") << QList<S>{S{cjk(20), {{0, true}}, true}, S{latin1(20), {{0, false}}, false}} << true;
    // The emoji's high surrogate is at index 99 and its low one at 100, where the break falls. Our
    // reader must join the pair; xlrd decodes each piece on its own, so xlrd is not asked.
    QTest::newRow("a surrogate pair cut in two")
        << QList<S>{S{cjk(99) + QStringLiteral("\U0001F600") + cjk(50), {{100, true}}, true}} << false;
    QTest::newRow("formatting runs cut") << QList<S>{S{latin1(40), {}, false, 6, 0, true}, S{cjk(30), {}, true, 3, 0, true}} << true;
    QTest::newRow("phonetic data cut") << QList<S>{S{cjk(40), {}, true, 0, 30, false, true}, S{latin1(40), {{20, true}}, false, 2, 9, false, true}} << true;
    QTest::newRow("characters end at the boundary, runs and phonetic data follow")
        << QList<S>{S{latin1(60), {}, false, 4, 5, false, false, false, true}, S{cjk(60), {{30, true}}, true, 0, 7, false, false, false, true}} << true;
    QList<S> alternating;
    QString mixed;
    QList<QPair<int, bool>> breaks;
    // Pieces of 1000 characters alternate Latin-1 and CJK while another still fits under 32767,
    // giving 32 pieces and 32000 characters. Each piece after the first starts a break, wide for
    // CJK. The empty string after it must still be read.
    for (int piece = 0; mixed.size() + 1000 <= 32767; ++piece) {
        if (piece > 0)
            breaks << qMakePair(int(mixed.size()), piece % 2 == 1);
        mixed += piece % 2 ? cjk(1000) : latin1(1000);
    }
    alternating << S{mixed, breaks, false} << S{QString(), {}, false};
    QTest::newRow("32,000 characters changing width every 1,000, then an empty string") << alternating << true;
}

void TestExcelReaders::xlsStringsOverRecords()
{
    QFETCH(QList<BiffBuilder::SstString>, strings);
    QFETCH(bool, xlrdReadsIt);
    BiffBuilder book;
    QList<int> indexes;
    for (const BiffBuilder::SstString &s : strings)
        indexes << book.addString(s);
    // The marker is added after the tested strings, so finding it shows the reader kept its place
    // through them.
    const int marker = book.addString(QStringLiteral("marker"));
    book.addSheet(QStringLiteral("S"));
    for (int i = 0; i < indexes.size(); ++i)
        book.labelSst(i, 0, indexes[i]);
    book.labelSst(int(indexes.size()), 0, marker);
    const QString path = xlsPath(*m_dir, book);
    QVERIFY(!path.isEmpty());

    XlsReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    // readHeader is not called here, so row 0 is data: one row per string plus the marker.
    const Records rows = readAll(reader);
    QCOMPARE(rows.size(), strings.size() + 1);
    for (int i = 0; i < strings.size(); ++i) {
        QVERIFY2(rows[i] == QStringList{QStringLiteral("T:") + strings[i].text},
                 qPrintable(QStringLiteral("string %1 of %2 characters").arg(i).arg(strings[i].text.size())));
    }
    QCOMPARE(rows.last(), QStringList{QStringLiteral("T:marker")});

    if (!xlrdReadsIt || pythonWithXlrd().isEmpty())
        return;
    const XlrdSheet xlrd(path);
    QVERIFY2(xlrd.error().isEmpty(), qPrintable(xlrd.error()));
    compareWithXlrd(rows, xlrd);
}

void TestExcelReaders::xlsCells_data()
{
    using Build = std::function<void(BiffBuilder &)>;
    // Each case builds a workbook through a callback and gives the header readHeader must take
    // from row 0 and the rows readAll returns after it.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<Records>("rows");

    QTest::newRow("numbers, RK values and a MULRK")
        << Build([](BiffBuilder &b) {
               b.addSheet(QStringLiteral("S"));
               b.number(0, 0, 1.0);
               b.rk(0, 1, BiffBuilder::rkInteger(7));
               // The true flag means divide by 100, so 750 reads as 7.5, and rkDouble(1234.5,
               // true) reads as 12.345.
               b.rk(0, 2, BiffBuilder::rkInteger(750, true));
               b.rk(0, 3, BiffBuilder::rkDouble(2.5));
               b.rk(1, 0, BiffBuilder::rkInteger(-5));
               b.rk(1, 1, BiffBuilder::rkDouble(1234.5, true));
               // The MULRK body is row 2, first column 1, then a style index 15 and an RK value
               // per cell, then last column 3. The three cells read as 1.0, 2.0 and 0.5 in the
               // second data row.
               QByteArray mulrk = BiffBuilder::u16(2) + BiffBuilder::u16(1);
               for (const quint32 rk : {BiffBuilder::rkInteger(1), BiffBuilder::rkInteger(2), BiffBuilder::rkDouble(0.5)})
                   mulrk += BiffBuilder::u16(15) + BiffBuilder::u32(rk);
               // 0x00BD is the MULRK record the row's name refers to. Cells the sheet lacks read
               // as "T:".
               b.record(0x00BD, mulrk + BiffBuilder::u16(3));
           })
        << QStringList{"1.0", "7", "7.5", "2.5"}
        << Records{{"R:-5.0", "R:12.345", "T:", "T:"}, {"T:", "R:1.0", "R:2.0", "R:0.5"}};
    QTest::newRow("booleans, errors and labels")
        << Build([](BiffBuilder &b) {
               b.addSheet(QStringLiteral("S"));
               // The last argument marks an error code rather than a boolean. By the expectations,
               // boolean 1 gives the header "1", code 0x2A gives "#N/A", false reads R:0.0, and
               // code 0x07 reads #DIV/0!.
               b.boolErr(0, 0, 1, false);
               b.boolErr(0, 1, 0x2A, true);
               b.label(0, 2, QStringLiteral("Жизнь"));
               b.boolErr(1, 0, 0, false);
               b.boolErr(1, 1, 0x07, true);
               b.label(1, 2, QStringLiteral("café"));
           })
        << QStringList{"1", "#N/A", "Жизнь"} << Records{{"R:0.0", "T:#DIV/0!", "T:café"}};
    QTest::newRow("formula results")
        << Build([](BiffBuilder &b) {
               b.addSheet(QStringLiteral("S"));
               b.label(0, 0, QStringLiteral("h"));
               // By the expectations, the third argument picks the result type. 0 followed by
               // formulaString gives a text result, 1 a boolean (value 1 reads 1.0), 2 an error
               // (0x0F reads #VALUE!) and 3 an empty text.
               b.formulaNumber(1, 0, 3.5);
               b.formulaSpecial(1, 1, 0, 0);
               b.formulaString(QStringLiteral("text result"));
               b.formulaSpecial(1, 2, 1, 1);
               b.formulaSpecial(1, 3, 2, 0x0F);
               b.formulaSpecial(1, 4, 3, 0);
               b.formulaSpecial(1, 5, 0, 0);
               // The long string result is written in pieces split at 4000 and 8000 characters and
               // must read back as one text. Only "h" is in row 0, so the other header names are
               // column letters.
               b.formulaString(QString(10000, QLatin1Char('q')) + QStringLiteral("Ж"), {4000, 8000});
           })
        << QStringList{"h", "B", "C", "D", "E", "F"}
        << Records{{"R:3.5", "T:text result", "R:1.0", "T:#VALUE!", "T:", QStringLiteral("T:") + QString(10000, QLatin1Char('q')) + QStringLiteral("Ж")}};
    QTest::newRow("header dates by their formats, 1904 system")
        << Build([](BiffBuilder &b) {
               // In the 1904 system serial 1 is 1904-01-02 and 42735.75 is 2021-01-01 18:00.
               // Header cells are shown by their format kind (date, date-time, built-in 21 time,
               // built-in 14 date), while the data row's cell stays a real.
               b.setDate1904(true);
               const int date = b.addFormat(164, QStringLiteral("yyyy-mm-dd"));
               const int dateTime = b.addFormat(165, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
               const int time = b.styleOfBuiltIn(21);
               b.addSheet(QStringLiteral("S"));
               b.number(0, 0, 1.0, date);
               b.number(0, 1, 42735.75, dateTime);
               b.number(0, 2, 0.75, time);
               b.rk(0, 3, BiffBuilder::rkInteger(42735), b.styleOfBuiltIn(14));
               b.number(1, 0, 42735.75, date);
           })
        << QStringList{"1904-01-02", "2021-01-01 18:00:00", "18:00:00", "2021-01-01"}
        << Records{{"R:42735.75", "T:", "T:", "T:"}};
    QTest::newRow("declared size larger than the cells")
        << Build([](BiffBuilder &b) {
               b.addSheet(QStringLiteral("S"));
               // Declares 3 rows and 4 columns, more than the two cells fill, so missing cells and
               // blank(1,1) read as empty text.
               b.dimensions(3, 4);
               b.label(0, 1, QStringLiteral("x"));
               b.blank(1, 1);
           })
        << QStringList{"A", "x", "C", "D"} << Records{{"T:", "T:", "T:", "T:"}, {"T:", "T:", "T:", "T:"}};
    QTest::newRow("cells beyond the declared size, out of order, repeated")
        << Build([](BiffBuilder &b) {
               b.addSheet(QStringLiteral("S"));
               // Cells outside the declared 1 by 1 size widen the sheet to three rows and two
               // columns. For the repeated cell (2,1), the later number 9 replaces "late".
               b.dimensions(1, 1);
               b.label(2, 1, QStringLiteral("late"));
               b.label(0, 0, QStringLiteral("a"));
               b.number(2, 1, 9);
               b.label(1, 0, QStringLiteral("b"));
           })
        << QStringList{"a", "B"} << Records{{"T:b", "T:"}, {"T:", "R:9.0"}};
    QTest::newRow("a chart inside the sheet is passed over; the first worksheet after a chart sheet")
        << Build([](BiffBuilder &b) {
               // A sheet of type 2 is the chart sheet the row's name speaks of; it is passed over
               // for the first worksheet, "Data".
               b.addSheet(QStringLiteral("Chart"), 2);
               b.label(0, 0, QStringLiteral("in the chart sheet"));
               b.addSheet(QStringLiteral("Data"));
               b.label(0, 0, QStringLiteral("a"));
               // This BOF opens a substream of type 0x0020. Records up to the 0x000A record that
               // closes it, including the label at (5,5), are not cells of the sheet.
               b.record(0x0809, BiffBuilder::u16(0x0600) + BiffBuilder::u16(0x0020) + QByteArray(12, '\0'));
               b.label(5, 5, QStringLiteral("inside the chart"));
               b.record(0x000A, {});
               b.label(1, 0, QStringLiteral("b"));
           })
        << QStringList{"a"} << Records{{"T:b"}};
}

void TestExcelReaders::xlsCells()
{
    using Build = std::function<void(BiffBuilder &)>;
    QFETCH(Build, build);
    QFETCH(QStringList, header);
    QFETCH(Records, rows);
    BiffBuilder book;
    // The callback fills the empty builder; the case decides globals, sheets and records alike.
    build(book);
    const QString path = xlsPath(*m_dir, book);
    QVERIFY(!path.isEmpty());
    XlsReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QStringList names;
    // readHeader takes row 0, so the compared rows start at row 1.
    QVERIFY(reader.readHeader(names));
    QCOMPARE(names, header);
    QCOMPARE(readAll(reader), rows);
}

// Our own .xls export read back whole: long texts of every width over many records, numbers, and a
// stream large enough that the allocation table needs its own index sectors.
void TestExcelReaders::xlsOwnExportReadBack()
{
    const auto text = [](int i) {
        static const QString pieces[] = {QStringLiteral("abc"), QStringLiteral("Жж"), QStringLiteral("a😀"), QStringLiteral("é"),
                                         QStringLiteral("東京")};
        // text(i) starts with i and repeats one of five pieces. It is cut to 32767 characters when
        // i is a multiple of 3, and to 9000 + 71·i otherwise, for example 9071 for i = 1.
        QString s = (QString::number(i) + pieces[i % 5].repeated(16384)).left(i % 3 == 0 ? 32767 : 9000 + i * 71);
        // "a😀" holds a surrogate pair, so a cut can leave a lone high surrogate at the end. It is
        // dropped so the written and expected texts match.
        if (s.at(s.size() - 1).isHighSurrogate())
            s.chop(1);
        return s;
    };
    XlsWriter writer;
    const int rows = 300;
    for (int i = 0; i < rows; ++i) {
        QVERIFY(writer.setCell(i, 0, CellValue::fromText(text(i).toStdString())));
        // The largest value, 299 × 1000003, is about 299 million, inside the int range.
        QVERIFY(writer.setCell(i, 1, CellValue::fromInteger(i * 1000003)));
        QVERIFY(writer.setCell(i, 2, CellValue::fromText(QStringLiteral("short %1").arg(i).toStdString())));
    }
    const QString path = m_dir->filePath(QStringLiteral("export.xls"));
    QString error;
    QVERIFY2(writer.save(path, &error), qPrintable(error));
    // The header holds 109 table-sector entries, and each 512-byte table sector maps 128 sectors
    // of 512 bytes. A file larger than 109 × 128 × 512 bytes therefore needs further index
    // sectors.
    QVERIFY(QFileInfo(path).size() > 109LL * 128 * 512);

    XlsReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    const Records read = readAll(reader);
    QCOMPARE(read.size(), rows);
    for (int i = 0; i < rows; ++i) {
        // Integers come back from xls as reals, so the expectation uses realQText of the same
        // value.
        const QStringList expected{QStringLiteral("T:") + text(i), QStringLiteral("R:") + realQText(i * 1000003.0),
                                   QStringLiteral("T:short %1").arg(i)};
        QVERIFY2(read[i] == expected, qPrintable(QStringLiteral("row %1").arg(i)));
    }
}

void TestExcelReaders::xlsUnreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // a part of the reason given
    QTest::newRow("text file") << "text" << "not an Excel 97-2003 workbook";
    QTest::newRow("missing file") << "missing" << "cannot be opened";
    QTest::newRow("Excel 5.0 workbook") << "biff5" << "older than Excel 97-2003";
    QTest::newRow("password protected") << "password" << "password";
    QTest::newRow("compound file cut short") << "truncated" << "past its end";
    QTest::newRow("no worksheet") << "chart only" << "no worksheet";
    QTest::newRow("no workbook stream") << "other stream" << "no Excel workbook";
    QTest::newRow("a sector chain that runs in a loop") << "loop" << "loop";
    QTest::newRow("a sector chain that leaves the table") << "stray sector" << "leaves its allocation table";
    QTest::newRow("a stream said to be larger than the file") << "huge stream" << "larger than the file";
}

void TestExcelReaders::xlsUnreadable()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString path = m_dir->filePath(QStringLiteral("bad.xls"));
    const auto writeFile = [&path](const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Wraps a raw stream under the given name in a compound file, using CompoundFileWriter's
    // header and trailer.
    const auto container = [&](const QString &name, const QByteArray &stream) {
        const CompoundFileWriter writer(name, quint64(stream.size()));
        return writeFile(writer.header() + stream + writer.trailer());
    };
    BiffBuilder book;
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile("a,b\n1,2\n"));
    } else if (kind == QLatin1String("missing")) {
        // A path in a directory that does not exist.
        path = QStringLiteral("/nonexistent/none.xls");
    } else if (kind == QLatin1String("biff5")) {
        // A BOF record declaring version 0x0500, then a zero-length 0x000A record, stored as a
        // stream named "Book".
        QByteArray bof = BiffBuilder::u16(0x0809) + BiffBuilder::u16(8) + BiffBuilder::u16(0x0500) + BiffBuilder::u16(5) + QByteArray(4, '\0');
        QVERIFY(container(QStringLiteral("Book"), bof + BiffBuilder::u16(0x000A) + BiffBuilder::u16(0)));
    } else if (kind == QLatin1String("password")) {
        // A 0x002F globals record, which the reader must take as password protection, per the
        // expected message.
        book.globalsRecord(0x002F, BiffBuilder::u16(1) + QByteArray(52, '\x11'));
        book.addSheet(QStringLiteral("S"));
        QVERIFY(book.save(path));
    } else if (kind == QLatin1String("truncated")) {
        book.addSheet(QStringLiteral("S"));
        // 2000 number cells make the file large enough that cutting it to 20000 bytes removes data
        // the header points to.
        for (int i = 0; i < 2000; ++i)
            book.number(i, 0, i);
        QVERIFY(book.save(path));
        QVERIFY(QFile::resize(path, 20000));
    } else if (kind == QLatin1String("chart only")) {
        book.addSheet(QStringLiteral("Chart"), 2);
        QVERIFY(book.save(path));
    } else if (kind == QLatin1String("other stream")) {
        // The only stream has a name other than the workbook's.
        QVERIFY(container(QStringLiteral("Other"), QByteArray(5000, 'x')));
    } else {
        // A small workbook in the writer's layout: the stream's 8 sectors, the directory, the table.
        book.addSheet(QStringLiteral("S"));
        book.label(0, 0, QStringLiteral("a"));
        QVERIFY(book.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sector n starts at (n + 1) × 512, after the 512-byte header. So the directory in sector
        // 8 is at 9×512, and the table in sector 9 is at 10×512.
        const qint64 directory = 9 * 512, table = 10 * 512;
        // Entry 3 of the table is set to point back to sector 1, so the stream's chain loops.
        if (kind == QLatin1String("loop"))
            QVERIFY(file.seek(table + 4 * 3) && file.write(BiffBuilder::u32(1)) == 4);
        else if (kind == QLatin1String("stray sector"))
            QVERIFY(file.seek(table + 4 * 7) && file.write(BiffBuilder::u32(0x00100000)) == 4);
        else
            QVERIFY(file.seek(directory + 128 + 0x78) && file.write(BiffBuilder::u32(0x7FFFFFFF)) == 4);
    }
    XlsReader reader;
    // Every kind must fail at open, with a message containing the expected words.
    QVERIFY(!reader.open(path));
    QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    CellRow row;
    // After a failed open, next reports Error and readHeader fails too.
    QCOMPARE(reader.next(row), RowReader::Status::Error);
    QStringList header;
    QVERIFY(!reader.readHeader(header));
}

void TestExcelReaders::excelHeaders_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("names");
    // Empty header cells take their column letter, and spaces become underscores. A repeated name
    // gets "_1" appended, and each further repeat appends another counter, giving "2008-08-08_1_2"
    // and then "_1_2_3".
    QTest::newRow("empty header cells named by column")
        << QStringList{"xlsx/calamine-header-row.xlsx"} << QStringList{"A", "B", "Note_1", "D"};
    QTest::newRow("numbers as text, repeats numbered")
        << QStringList{"xlsx/rust_xlsxwriter-bootstrap05.xlsx"} << QStringList{"1", "B", "C", "D", "1_1", "F", "G"};
    QTest::newRow("xls dates as text, a dot stays")
        << QStringList{"xls/parseexcel-Dates.xls"}
        << QStringList{"2008-08-08", "2008-08-08_1", "2008-08-08_1_2", "2008-08-08_1_2_3", "08_Aug_2008"};
    // Names from both workbooks are gathered into one list.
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

    // One missing file in the list makes the whole call fail with a reason.
    const HeaderNames::Result failed = HeaderNames::excelHeaders(paths + QStringList{m_dir->filePath(QStringLiteral("none.xlsx"))});
    QVERIFY(!failed.ok);
    QVERIFY(!failed.errorString.isEmpty());
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestExcelReaders)
#include "tst_ExcelReaders.moc"
