// SPDX-License-Identifier: GPL-3.0-or-later
// The data export's files, byte for byte for the text formats and read back for the workbooks.
#include "CsvWriter.h"
#include "database/DBHelper.h"
#include "exports/DataExporter.h"
#include "XlsReader.h"
#include "XlsxPackage.h"
#include "XlsxReader.h"
#include "exports/XlsxSheetWriter.h"
#include "ZipEntryDevice.h"

#include <freexl.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using Rows = QList<QVariantList>;
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(CellValue)
Q_DECLARE_METATYPE(DataExporter::Format)

namespace {

#ifdef Q_OS_WIN
// The plain text, Rows and JSON Lines forms end each line with this, while the CSV and TSV
// expectations below always use "\r\n" whatever the platform.
const QByteArray kEol = "\r\n";
#else
const QByteArray kEol = "\n";
#endif

// Lines of the plain text and JSON Lines forms, each ended by the platform's line end.
QByteArray lines(const QList<QByteArray> &texts)
{
    QByteArray out;
    for (const QByteArray &text : texts)
        out += text + kEol;
    return out;
}

// A file that cannot be opened reads as "<missing>" rather than as empty, so a missing file never
// matches an expected empty file such as the JSON Lines export of an empty table.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Opens the file with the given reader and collects rows until next() gives any status other than
// Row; a failed open gives no rows, so the size checks in the tests catch it.
std::vector<CellRow> readRows(RowReader &reader, const QString &path)
{
    std::vector<CellRow> rows;
    if (!reader.open(path))
        return rows;
    CellRow row;
    for (RowReader::Status s; (s = reader.next(row)) == RowReader::Status::Row;)
        rows.push_back(row);
    return rows;
}

// Latin letters with marks, a BMP symbol and a character beyond the BMP.
const char kUnicode[] = "\xc3\xbc" "n" "\xc3\xaf" "c" "\xc3\xb8" "d" "\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80";
// Control characters, a carriage return and a NUL, which a workbook stores as escapes.
const char kControlBytes[] = "ctl\x01\x1f|cr\r|nul\0end";
// The length comes from sizeof minus the terminating NUL, so the embedded NUL and the "end" after
// it are kept; building from the pointer alone would stop at the embedded NUL.
const QByteArray kControls(kControlBytes, sizeof kControlBytes - 1);

CellValue text(const char *utf8)
{
    return CellValue::fromText(utf8);
}

// Gives the name of the first worksheet as FreeXL reads it, or an empty string if the file cannot
// be opened or the name cannot be read; the handle is closed whenever freexl_open set it.
QString xlsSheetName(const QString &path)
{
    const void *handle = nullptr;
    const char *name = nullptr;
    QString result;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) == FREEXL_OK
        && freexl_get_worksheet_name(handle, 0, &name) == FREEXL_OK)
        result = QString::fromUtf8(name);
    if (handle)
        freexl_close(handle);
    return result;
}

// Gives the raw bytes of the workbook part of an .xlsx package, or an empty array if the package
// or the part cannot be opened, so the contains() check that uses it then fails.
QByteArray xlsxWorkbookPart(const QString &path)
{
    XlsxPackage package;
    if (!package.open(path))
        return {};
    const std::unique_ptr<ZipEntryDevice> part = package.openPart(QStringLiteral("xl/workbook.xml"));
    return part && part->isOpen() ? part->readAll() : QByteArray();
}

} // namespace

// Each test function gets its own temporary folder and database, made in init() and dropped in
// cleanup(), so no rows or files carry over from one test to the next.
class TestDataExport : public QObject
{
    Q_OBJECT

private:
    // The folder that holds the database file and every exported file; it is removed after the
    // database is closed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBHelper> m_db;

    // Fills `filtered` with typed rows (qlonglong, double, QString, or an invalid QVariant for NULL).
    void fillFiltered(const QStringList &columns, const Rows &rows)
    {
        // The headers must be set first, because the column list and placeholders of the insert
        // below are taken from them.
        m_db->setInputHeaders(columns);
        QVERIFY(m_db->createInputTable());
        QVERIFY(m_db->createFilteredTable());
        // All rows go in under one transaction and one commit rather than one commit per
        // statement, which matters for the fills of 60000 and 70000 rows.
        m_db->database().transaction();
        const QString insert = QStringLiteral("INSERT INTO \"filtered\" (%1) VALUES (%2)")
                                   .arg(m_db->inputColumnList(), m_db->inputPlaceholders());
        for (const QVariantList &row : rows)
            m_db->executeQuery(insert, row);
        m_db->database().commit();
    }

    // One column named n whose row i holds the integer i, so after filling, the last row of n is
    // count.
    void fillNumbers(int count)
    {
        Rows rows;
        rows.reserve(count);
        for (int i = 1; i <= count; ++i)
            rows << QVariantList{qlonglong(i)};
        fillFiltered({QStringLiteral("n")}, rows);
    }

    // Each call makes a new exporter on the helper's database; tests that change a setting keep
    // their own copy.
    DataExporter exporter() const { return DataExporter(m_db->database()); }
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The database lives inside the temporary folder under the name tavrick.db; the cancel
        // test leaves out every file whose name starts with that name when it checks what remains.
        m_db = std::make_unique<DBHelper>(path(QStringLiteral("tavrick.db")), QStringLiteral("Tavrick"));
        m_db->setInputTable(QStringLiteral("input"));
        m_db->setFilteredTable(QStringLiteral("filtered"));
        m_db->setTempResults(QStringLiteral("tempResults"));
    }

    // The database goes before the folder, so it is closed before the folder and its file are
    // deleted.
    void cleanup()
    {
        m_db.reset();
        m_dir.reset();
    }

    // The rows that fall back to Format::Rows are the ones the text tests below write as
    // blank-joined rows without a header.
    void formatOfExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<DataExporter::Format>("format");
        QTest::newRow("txt") << "/d/out.txt" << DataExporter::Format::Text;
        QTest::newRow("tsv") << "/d/out.tsv" << DataExporter::Format::Tsv;
        QTest::newRow("csv") << "/d/out.csv" << DataExporter::Format::Csv;
        QTest::newRow("jsonl") << "/d/out.jsonl" << DataExporter::Format::Jsonl;
        QTest::newRow("xlsx") << "/d/out.xlsx" << DataExporter::Format::Xlsx;
        // Only the text after the last dot counts, so ".xlsx.xls" is an .xls workbook.
        QTest::newRow("last suffix decides") << "/d/out.xlsx.xls" << DataExporter::Format::Xls;
        // The match is case-sensitive, so ".TXT" is not the Text format.
        QTest::newRow("upper case is not recognised") << "/d/out.TXT" << DataExporter::Format::Rows;
        QTest::newRow("no extension") << "/d/out" << DataExporter::Format::Rows;
        // The extension is taken from the file name alone, and a dot in a folder name does not
        // give one.
        QTest::newRow("a dot in the folder only") << "/d.csv/out" << DataExporter::Format::Rows;
        QTest::newRow("other extension") << "/d/out.json" << DataExporter::Format::Rows;
    }

    void formatOfExtension()
    {
        QFETCH(QString, path);
        QFETCH(DataExporter::Format, format);
        // The path goes through two steps: extensionOf picks the suffix, and formatFor maps that
        // suffix to a format.
        QCOMPARE(DataExporter::formatFor(DataExporter::extensionOf(path)), format);
    }

    void textFormats_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("exported");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("expected");
        // When no column list is given, the export asks for the table's own columns in their table
        // order.
        const auto add = [](const char *name, const QStringList &table, const Rows &rows, const QString &fileName,
                            const QByteArray &expected, const QStringList &exported = {}) {
            QTest::newRow(name) << table << rows << (exported.isEmpty() ? table : exported) << fileName << expected;
        };

        // A default QVariant is invalid, and it goes into the table as NULL.
        const QVariant null;
        const QStringList ab{"a", "b"};
        const Rows mixed{{qlonglong(1), "x y"}, {null, 2.5}};
        // With "mixed", the NULL in the second row becomes an empty field, so that line starts
        // with the blank separator: " 2.5".
        add("txt: tab-joined header, blank-joined rows", ab, mixed, "out.txt", lines({"a\tb", "1 x y", " 2.5"}));
        // JSON Lines writes a NULL as the empty string "" and writes no header line.
        add("jsonl: arrays of typed items, no header", ab, mixed, "out.jsonl", lines({R"([1, "x y"])", R"(["", 2.5])"}));
        add("csv: numbers in their text form, NULL empty", ab, mixed, "out.csv", "a,b\r\n1,x y\r\n,2.5\r\n");
        // Only the tab and the quote force quoting here; the comma and the blank in the second row
        // stay bare, and an inner quote is doubled.
        add("tsv: quoted only for tab, quote or line break", ab, Rows{{"x\ty", "q\"z"}, {"a,b", "c d"}}, "out.tsv",
            "a\tb\r\n\"x\ty\"\t\"q\"\"z\"\r\na,b\tc d\r\n");
        // A plain text export writes the line break as it stands, so one row spans two lines of
        // the file.
        add("txt: a line break splits the row", {"a"}, Rows{{"one\ntwo"}}, "out.txt", lines({"a", "one\ntwo"}));
        add("csv: a line break stays in one quoted field", {"a"}, Rows{{"one\ntwo"}}, "out.csv",
            "a\r\n\"one\ntwo\"\r\n");
        // ".CSV" is not recognised, so the export falls back to blank-joined rows, and the comma
        // is not quoted.
        add("upper-case CSV: blank-joined rows without header", ab, Rows{{qlonglong(1), "x,y"}}, "out.CSV",
            lines({"1 x,y"}));
        add("no extension: rows without header", ab, mixed, "out", lines({"1 x y", " 2.5"}));
        // An empty string and a NULL are written alike, as two quotes, so neither leaves a blank
        // line.
        add("csv: a lone empty field is two quotes", {"a"}, Rows{{""}, {null}}, "out.csv", "a\r\n\"\"\r\n\"\"\r\n");
        // A whole real keeps ".0" (2.0), and large or small reals use an exponent (1e+16, 1e-05),
        // so reals stay apart from integers in the text.
        add("csv: reals shortest with a point or an exponent", {"r"}, Rows{{1.5}, {2.0}, {1e-05}, {1e16}, {-0.1}},
            "out.csv", "r\r\n1.5\r\n2.0\r\n1e-05\r\n1e+16\r\n-0.1\r\n");
        add("jsonl: UTF-8 kept, only what JSON needs escaped", {"t", "big"},
            Rows{{QString::fromUtf8(kUnicode) + QStringLiteral(" \"q\" \\ /\n\x01\x7f"), qlonglong(9007199254740993)}},
            "out.jsonl", lines({QByteArray("[\"") + kUnicode + " \\\"q\\\" \\\\ /\\n\\u0001\x7f\", 9007199254740993]"}));
        // The requested order b, a decides both the header and each row; the NULL now comes last,
        // which leaves a trailing blank.
        add("txt: columns in the given order", ab, mixed, "out.txt", lines({"b\ta", "x y 1", "2.5 "}), {"b", "a"});
        add("txt: empty table gives the header alone", ab, Rows{}, "out.txt", lines({"a\tb"}));
        // JSON Lines has no header, so an empty table leaves a file of zero bytes.
        add("jsonl: empty table gives an empty file", ab, Rows{}, "out.jsonl", QByteArray());
        add("csv: empty table gives the header alone", ab, Rows{}, "out.csv", "a,b\r\n");
    }

    // Each row fills the filtered table, exports the requested columns, and compares the file byte
    // for byte with the expected text.
    void textFormats()
    {
        QFETCH(QStringList, table);
        QFETCH(Rows, rows);
        QFETCH(QStringList, exported);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, expected);
        fillFiltered(table, rows);
        const DataExporter::Result result = exporter().exportFile(exported, path(fileName));
        QVERIFY(result.ok);
        // rowsWritten counts data rows only, not the header line.
        QCOMPARE(result.rowsWritten, qint64(rows.size()));
        QCOMPARE(readFile(path(fileName)), expected);
    }

    // List cells: readable characters by default in every format, the stored text when asked; text that
    // only looks like a list keeps its backslashes.
    void listText_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("asStored");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray readable = "[\"LaHoraM\xc3\xa1gica\", \"\xd8\xb3\", \"\\u0022\"]";
        // CSV quotes the whole list because it holds quotes, and doubles each quote inside it.
        QTest::newRow("csv readable") << "out.csv" << false
                                      << QByteArray("l\r\n\"" + QByteArray(readable).replace("\"", "\"\"") + "\"\r\n"
                                                    "[\\u00e9 not a list\r\n");
        QTest::newRow("txt readable") << "out.txt" << false << lines({"l", readable, "[\\u00e9 not a list"});
        // With AsStored, the list text is written exactly as it sits in the table.
        QTest::newRow("txt as stored") << "out.txt" << true
                                       << lines({"l", R"(["LaHoraM\u00e1gica", "\u0633", "\u0022"])",
                                                 "[\\u00e9 not a list"});
    }

    void listText()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, asStored);
        QFETCH(QByteArray, expected);
        // The second value starts with "[" but is no list, so its backslash escape is never turned
        // into a character.
        fillFiltered({"l"}, Rows{{QStringLiteral(R"(["LaHoraM\u00e1gica", "\u0633", "\u0022"])")},
                                 {QStringLiteral("[\\u00e9 not a list")}});
        DataExporter listExporter = exporter();
        if (asStored)
            listExporter.setListText(DataExporter::ListText::AsStored);
        QVERIFY(listExporter.exportFile({"l"}, path(fileName)).ok);
        QCOMPARE(readFile(path(fileName)), expected);
    }

    void csvQuotesWhereverTheSpecialStands()
    {
        // Fields long enough to be scanned in words: every special at every offset, and every other
        // byte value, which must not be taken for one.
        std::string plain;
        // Every byte value from 1 to 255 except the four CSV specials; byte 0 is left out because
        // strchr would match the string's terminating NUL.
        for (int b = 1; b < 256; ++b) {
            if (!std::strchr(",\"\r\n", b))
                plain.push_back(char(b));
        }
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        CsvWriter writer(&device);
        writer.addField(std::string_view(plain));
        QVERIFY(writer.endRecord() && writer.flush());
        // A field with none of the specials is written unquoted, byte for byte.
        QCOMPARE(device.data(), QByteArray::fromStdString(plain + "\r\n"));
        for (const char special : {',', '"', '\r', '\n'}) {
            // Each special is tried at every offset of a 17-byte field, from the first byte to the
            // last.
            for (size_t at = 0; at < 17; ++at) {
                std::string field(17, 'a');
                field[at] = special;
                // The buffer is emptied and rewound before each record, so data() holds only the
                // record just written.
                device.buffer().clear();
                device.seek(0);
                writer.addField(std::string_view(field));
                QVERIFY(writer.endRecord() && writer.flush());
                // Quoting shows as a leading quote; the offset is printed when the check fails.
                QVERIFY2(device.data().startsWith('"'), qPrintable(QStringLiteral("offset %1").arg(at)));
            }
        }
    }

    // Asking for a column the table lacks makes the row query fail, but the header was already
    // written from the requested names.
    void failedQueryKeepsTheHeader_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("txt") << "out.txt" << lines({"a\tgone"});
        QTest::newRow("csv") << "out.csv" << QByteArray("a,gone\r\n");
        QTest::newRow("jsonl") << "out.jsonl" << QByteArray();
    }

    void failedQueryKeepsTheHeader()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, expected);
        // Column "gone" does not exist, so the export still reports ok with zero rows, and the
        // file keeps only what came before the query.
        fillFiltered({"a"}, Rows{{"x"}});
        const DataExporter::Result result = exporter().exportFile({"a", "gone"}, path(fileName));
        QVERIFY(result.ok);
        QCOMPARE(result.rowsWritten, qint64(0));
        QCOMPARE(readFile(path(fileName)), expected);
    }

    // Cancelled partway, an export writes nothing: a file already at the target stays as it was
    // and nothing is left beside it.
    void cancelledExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("txt") << "out.txt";
        QTest::newRow("jsonl") << "out.jsonl";
        QTest::newRow("csv") << "out.csv";
        QTest::newRow("xlsx") << "out.xlsx";
        QTest::newRow("xls") << "out.xls";
    }

    void cancelledExportLeavesNoFile()
    {
        QFETCH(QString, fileName);
        // 60000 rows make the export long enough to be stopped after its first rows and before its
        // end.
        fillNumbers(60000);
        {
            // A file already at the target; after the cancel it must still hold "old".
            QFile old(path(fileName));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // The exporter raises the row counter as it writes and checks the stop flag; both are
        // shared with the canceller thread.
        std::atomic<bool> stop{false};
        std::atomic<qint64> rows{0};
        DataExporter cancelled = exporter();
        cancelled.setStopFlag(&stop);
        cancelled.setRowCounter(&rows);
        // Raised once the first rows are written, as a Cancel press during the export.
        std::thread canceller([&] {
            while (rows.load() == 0)
                std::this_thread::yield();
            stop.store(true);
        });
        const DataExporter::Result result = cancelled.exportFile({"n"}, path(fileName));
        // If the export ended before the canceller saw a row, setting the counter to 1 lets its
        // wait loop end, so join() cannot hang.
        stop.store(true);
        rows.store(1);
        canceller.join();
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        QCOMPARE(readFile(path(fileName)), QByteArray("old"));
        QStringList left;
        // The database file and any side files whose names start with tavrick.db are left out;
        // only the original target may remain, so no temporary file is left beside it.
        for (const QString &name : QDir(m_dir->path()).entryList(QDir::Files)) {
            if (!name.startsWith(QStringLiteral("tavrick.db")))
                left << name;
        }
        QCOMPARE(left, QStringList{fileName});
    }

    void xlsxRoundTrip()
    {
        // 32767 characters, the longest text that goes in without a refusal;
        // workbookRefusesTooLongText shows that one more is refused.
        const QString longText(32767, QLatin1Char('L'));
        fillFiltered({"t", "i", "big", "r", "n"},
                     Rows{{QString::fromUtf8(kUnicode), qlonglong(-42), qlonglong(9007199254740993), 1.5, QVariant()},
                          {longText, qlonglong(9007199254740992), qlonglong(-9223372036854775807LL - 1), 1e-05, ""},
                          {QString::fromUtf8(kControls.constData(), kControls.size()), QVariant(), QVariant(), QVariant(), "_x0041_ stays"}});
        const QString file = path(QStringLiteral("out.xlsx"));
        const DataExporter::Result result = exporter().exportFile({"t", "i", "big", "r", "n"}, file);
        QVERIFY(result.ok);
        QCOMPARE(result.rowsWritten, qint64(3));
        QCOMPARE(result.refusedCells, qint64(0));
        // The .xlsx sheet is named "Sheet", while the .xls sheet is named "Sheet1".
        QVERIFY(xlsxWorkbookPart(file).contains(R"(name="Sheet")"));
        // A CSV exported into the same folder serves as the reference, and the workbook must end
        // up with the same permissions as that file.
        QVERIFY(exporter().exportFile({"t"}, path(QStringLiteral("out.csv"))).ok);
        QCOMPARE(QFileInfo(file).permissions(), QFileInfo(path(QStringLiteral("out.csv"))).permissions());

        XlsxReader reader;
        const std::vector<CellRow> rows = readRows(reader, file);
        // The header row plus the three data rows.
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[0], (CellRow{text("t"), text("i"), text("big"), text("r"), text("n")}));
        // -42 comes back as an integer, 9007199254740993 comes back as text, and the NULL comes
        // back as null.
        QCOMPARE(rows[1], (CellRow{text(kUnicode),
                                   CellValue::fromInteger(-42), text("9007199254740993"), CellValue::fromReal(1.5),
                                   CellValue::null()}));
        // 9007199254740992 comes back as an integer, the smallest 64-bit integer comes back as
        // text, and the empty string in column n reads back as null.
        QCOMPARE(rows[2], (CellRow{CellValue::fromText(longText.toStdString()), CellValue::fromInteger(9007199254740992),
                                   text("-9223372036854775808"), CellValue::fromReal(1e-05), CellValue::null()}));
        // Control characters are stored escaped, so the row is kept whole.
        QCOMPARE(rows[3], (CellRow{CellValue::fromText(kControls.toStdString()), CellValue::null(), CellValue::null(),
                                   CellValue::null(), text("_x0041_ stays")}));
    }

    void xlsRoundTrip()
    {
        fillFiltered({"t", "i", "big", "r", "n"},
                     Rows{{QString::fromUtf8(kUnicode), qlonglong(-42), qlonglong(9007199254740993), 1.5, QVariant()},
                          {QString(2000, QLatin1Char('L')), qlonglong(9007199254740992), qlonglong(-9007199254740993),
                           1e-05, ""}});
        const QString file = path(QStringLiteral("out.xls"));
        const DataExporter::Result result = exporter().exportFile({"t", "i", "big", "r", "n"}, file);
        QVERIFY(result.ok);
        QCOMPARE(result.rowsWritten, qint64(2));
        // FreeXL reads the name of sheet 0, which the .xls writer names "Sheet1".
        QCOMPARE(xlsSheetName(file), QStringLiteral("Sheet1"));

        XlsReader reader;
        const std::vector<CellRow> rows = readRows(reader, file);
        // The header row plus the two data rows.
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0], (CellRow{text("t"), text("i"), text("big"), text("r"), text("n")}));
        // The reader gives every number as a real and every empty cell as empty text.
        QCOMPARE(rows[1], (CellRow{text(kUnicode),
                                   CellValue::fromReal(-42), text("9007199254740993"), CellValue::fromReal(1.5), text("")}));
        // 9007199254740992 comes back as a real, while -9007199254740993 is kept as text.
        QCOMPARE(rows[2], (CellRow{CellValue::fromText(std::string(2000, 'L')), CellValue::fromReal(9007199254740992.0),
                                   text("-9007199254740993"), CellValue::fromReal(1e-05), text("")}));
    }

    void workbookRefusesTooLongText_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("xlsx") << "out.xlsx";
        QTest::newRow("xls") << "out.xls";
    }

    void workbookRefusesTooLongText()
    {
        QFETCH(QString, fileName);
        // The first cell is 32768 characters long, one more than the longest text xlsxRoundTrip
        // writes.
        fillFiltered({"a", "b"}, Rows{{QString(32768, QLatin1Char('x')), "kept"}, {"next", "row"}});
        const DataExporter::Result result = exporter().exportFile({"a", "b"}, path(fileName));
        QVERIFY(result.ok);
        // The row holding the refused cell is still written; only that one cell is left out and
        // counted in refusedCells.
        QCOMPARE(result.rowsWritten, qint64(2));
        QCOMPARE(result.refusedRows, qint64(0));
        QCOMPARE(result.refusedCells, qint64(1));
        QCOMPARE(result.refusalText(), QStringLiteral("1 cell did not fit in the workbook and was left out."));
        QVERIFY(QFile::exists(path(fileName)));
    }

    void xlsKeepsTheFirst65535Rows()
    {
        // 70000 rows of 1 to 70000 go in, more than the .xls sheet can take.
        fillNumbers(70000);
        const QString file = path(QStringLiteral("out.xls"));
        const DataExporter::Result result = exporter().exportFile({"n"}, file);
        QVERIFY(result.ok);
        // 65535 data rows are written, and the remaining 70000 - 65535 = 4465 are counted as
        // refused rows, not as refused cells.
        QCOMPARE(result.rowsWritten, qint64(65535));
        QCOMPARE(result.refusedRows, qint64(4465));
        QCOMPARE(result.refusedCells, qint64(0));
        QCOMPARE(result.refusalText(), QStringLiteral("4465 rows did not fit in the workbook and were left out."));
        XlsReader reader;
        QVERIFY(reader.open(file));
        // rowCount includes the header, so 1 + 65535 = 65536.
        QCOMPARE(reader.rowCount(), 65536);
        const std::vector<CellRow> rows = readRows(reader, file);
        // The last row kept holds n = 65535, and it reads back as a real.
        QCOMPARE(rows.back(), (CellRow{CellValue::fromReal(65535)}));
    }

    void xlsxSheetEndsAfterItsLastRow()
    {
        // Rows of NULLs write no cells, which brings the sheet's end within reach cheaply.
        const QString file = path(QStringLiteral("limit.xlsx"));
        // The sheet writer is driven directly here, without a database; appendRow returns the
        // cells it refused, so an empty list means the whole row went in.
        XlsxSheetWriter writer(QStringLiteral("Sheet"));
        QVERIFY(writer.open(file));
        QVERIFY(writer.appendRow({text("header")}).isEmpty());
        // Together with the header, the loop leaves kMaxRows - 1 rows written, so one row still
        // fits.
        for (int i = 1; i < XlsxSheetWriter::kMaxRows - 1; ++i)
            writer.appendRow({CellValue::null()});
        QVERIFY(writer.rowFits());
        // This row becomes row kMaxRows, after which rowFits() turns false.
        QVERIFY(writer.appendRow({CellValue::fromInteger(7)}).isEmpty());
        QVERIFY(!writer.rowFits());
        // A row past the end is refused whole, and appendRow returns its one cell.
        QCOMPARE(writer.appendRow({CellValue::fromInteger(8)}).size(), 1);
        QVERIFY(writer.save());
        XlsxReader reader;
        QVERIFY(reader.open(file));
        // The sheet ends exactly at row kMaxRows.
        QCOMPARE(reader.highestRow(), XlsxSheetWriter::kMaxRows);
    }

    void refusalText_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("cells");
        QTest::addColumn<QString>("sentence");
        // With nothing refused, the text is a null QString, not a sentence.
        QTest::newRow("nothing") << qint64(0) << qint64(0) << QString();
        QTest::newRow("one row") << qint64(1) << qint64(0) << "1 row did not fit in the workbook and was left out.";
        QTest::newRow("cells") << qint64(0) << qint64(3) << "3 cells did not fit in the workbook and were left out.";
        // With both counts, rows come first and cells second, each in singular or plural by its
        // own count, and the verb is "were".
        QTest::newRow("both") << qint64(2) << qint64(1)
                              << "2 rows and 1 cell did not fit in the workbook and were left out.";
    }

    void refusalText()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, cells);
        QFETCH(QString, sentence);
        // The text depends on the two counts alone, so a default Result with only those set is
        // enough.
        DataExporter::Result result;
        result.refusedRows = rows;
        result.refusedCells = cells;
        QCOMPARE(result.refusalText(), sentence);
    }

    // The text forms and the unrecognised extension share one message, and both workbooks share
    // another.
    void failedWriteLeavesNoFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        const QString noFile = QStringLiteral("No file could be created");
        const QString noExcel = QStringLiteral("No excel file could be created");
        QTest::newRow("txt") << "out.txt" << noFile;
        QTest::newRow("tsv") << "out.tsv" << noFile;
        QTest::newRow("csv") << "out.csv" << noFile;
        QTest::newRow("jsonl") << "out.jsonl" << noFile;
        QTest::newRow("other") << "out.TXT" << noFile;
        QTest::newRow("xlsx") << "out.xlsx" << noExcel;
        QTest::newRow("xls") << "out.xls" << noExcel;
    }

    void failedWriteLeavesNoFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        fillFiltered({"a"}, Rows{{"x"}});
        const QString folder = path(QStringLiteral("gone"));
        // The folder is made and removed again, so the target's parent folder does not exist when
        // the export runs.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QDir(folder).removeRecursively());
        const DataExporter::Result result = exporter().exportFile({"a"}, folder + QLatin1Char('/') + fileName);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, message);
        // The failed export must not have created the missing folder.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void fullDiskLeavesNoPartialFile_data()
    {
        // The same file names and messages as failedWriteLeavesNoFile.
        failedWriteLeavesNoFile_data();
    }

    void fullDiskLeavesNoPartialFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        Rows rows;
        // A fixed seed of 7 gives the same rows on every run.
        QRandomGenerator random(7);
        // 20000 values of two random base-36 numbers each, which is far more text than the 64 KiB
        // limit even for the workbook formats.
        for (int i = 0; i < 20000; ++i)
            rows << QVariantList{QString::number(random.generate64(), 36) + QString::number(random.generate64(), 36)};
        fillFiltered({"a"}, rows);
        exportUnderSizeLimit(fileName, 64 * 1024, message);
    }

    void xlsxCutWhileClosingLeavesNoFile()
    {
        // The last row stays in memory until the workbook is closed, so its write fails only then.
        fillFiltered({"a"}, Rows{{QString(30000, QLatin1Char('x'))}});
        // The single 30000-character cell is above the 20 KiB limit, so saving the workbook fails
        // at close time.
        exportUnderSizeLimit(QStringLiteral("out.xlsx"), 20 * 1024, QStringLiteral("No excel file could be created"));
    }

private:
    // Exports column a into an empty folder while files may grow to `limit` bytes at most, as on a
    // full disk: the export must fail with `message` and leave the folder empty.
    void exportUnderSizeLimit(const QString &fileName, qint64 limit, const QString &message)
    {
#ifndef Q_OS_UNIX
        // The arguments are unused on other platforms, where the test is skipped.
        Q_UNUSED(fileName) Q_UNUSED(limit) Q_UNUSED(message)
        QSKIP("file size limits are a POSIX facility");
#else
        const QString folder = path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        rlimit saved{};
        // The current limits are saved so they can be restored after the export.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal
        // ending the test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered, so setrlimit can raise it back to the saved value
        // afterwards.
        limited.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const DataExporter::Result result = exporter().exportFile({"a"}, folder + QLatin1Char('/') + fileName);
        // The limit and the handler are restored before any check, because a failing QVERIFY
        // returns early and would otherwise leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, message);
        // Hidden and system entries are listed too, so a leftover temporary file with a leading
        // dot is also caught.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#endif
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestDataExport)
#include "tst_DataExport.moc"
