// SPDX-License-Identifier: GPL-3.0-or-later
// The map export's core: which cells are coordinates, the script text the map page receives, and
// the table, workbook and GeoJSON files, written and read back.
#include "exports/DataExporter.h"
#include "exports/GeoExporter.h"
#include "exports/GeoMarkerScript.h"
#include "database/groups/GeoPoint.h"
#include "ExcelRowReader.h"
#include "ListCellDecoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Registers CellValue as a metatype so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(CellValue)

namespace {

CellValue text(const char *utf8)
{
    return CellValue::fromText(utf8);
}

// The label defaults to empty text; the fourth member is always set to 0 here.
GeoPoint point(CellValue lat, CellValue lon, CellValue label = text(""))
{
    return GeoPoint{std::move(lat), std::move(lon), std::move(label), 0};
}

// A file that cannot be opened yields the marker "<missing>", so a missing file fails the
// comparison with a readable value.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The rows of a workbook as text, each cell checked to be stored as text (empty cells aside).
QList<QStringList> workbookTexts(const QString &path)
{
    QList<QStringList> rows;
    // The reader is chosen from the file; a null reader or a failed open gives no rows at all.
    std::unique_ptr<RowReader> reader = ExcelRowReader::forFile(path);
    if (!reader || !reader->open(path))
        return rows;
    CellRow row;
    // Reads until End or Error; Skipped and any other non-row status are passed over.
    for (RowReader::Status s; (s = reader->next(row)) != RowReader::Status::End && s != RowReader::Status::Error;) {
        if (s != RowReader::Status::Row)
            continue;
        QStringList texts;
        for (const CellValue &cell : row) {
            // A cell stored as a number or another kind becomes a marker, so a workbook that keeps
            // a coordinate as a number fails the comparison.
            if (cell.kind != CellValue::Kind::Text && cell.kind != CellValue::Kind::Null)
                texts << QStringLiteral("<not text>");
            else
                texts << QString::fromStdString(cell.text);
        }
        // Each row is cut or padded to exactly four cells, so a row whose empty last cell the
        // reader drops still compares equal, e.g. three cells gain an empty fourth.
        texts = texts.mid(0, 4);
        while (texts.size() < 4)
            texts << QString();
        rows << texts;
    }
    return rows;
}

// Two filters: the first with three points (a NULL label, a real, coordinates stored as text and
// a point out of range), the second with two (one with a NULL latitude).
struct Group {
    std::string filter;
    std::vector<GeoPoint> points;
};

// UTF-8 label with bytes outside ASCII, used to check that every format keeps them.
const char kZurich[] = "Z\xc3\xbcrich \xf0\x9f\x98\x80";

// Five points, of which three are placeable: the point at latitude 95 and the one with a NULL
// latitude are not, so tables hold five rows and GeoJSON three; the second filter's quotes test
// quoting.
std::vector<Group> twoFilters()
{
    return {
        {"First", {point(CellValue::fromReal(51.5), CellValue::fromReal(-0.125), CellValue::null()),
                   point(text("47.37"), text("8.54"), text(kZurich)),
                   point(CellValue::fromInteger(95), CellValue::fromInteger(10), text("too far north"))}},
        {"Second \"quoted\"", {point(CellValue::fromReal(-33.0), CellValue::fromReal(151.25), CellValue::fromInteger(7)),
                               point(CellValue::null(), text("12"), text("no latitude"))}},
    };
}

// The format comes from the path's extension; if open fails, no point is added but finish is still
// called, so its result carries the failure and message.
ExportResult exportTo(const QString &path, const std::vector<Group> &groups)
{
    GeoExporter exporter(path, DataExporter::extensionOf(path));
    if (exporter.open()) {
        for (const Group &group : groups) {
            for (const GeoPoint &p : group.points)
                exporter.addPoint(group.filter, p);
        }
    }
    return exporter.finish();
}

} // namespace

class TestGeoExport : public QObject
{
    Q_OBJECT

private slots:
    void coordinates_data();
    void coordinates();
    void listPoints_data();
    void listPoints();
    void proposedForms_data();
    void proposedForms();
    void pointJson_data();
    void pointJson();
    void scriptRunsKeepOrder();
    void aFullMapTakesNoMoreMarkers();
    void tables_data();
    void tables();
    void tableListText_data();
    void tableListText();
    void geoJson();
    void unwritableFiles_data();
    void unwritableFiles();

private:
    // One temporary directory serves all tests of this object; rows that reuse a file name
    // overwrite the earlier file.
    QTemporaryDir m_dir;
};

void TestGeoExport::coordinates_data()
{
    QTest::addColumn<CellValue>("cell");
    // The limit is 90 for a latitude and 180 for a longitude.
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::newRow("real") << CellValue::fromReal(51.5) << 90.0 << true << 51.5;
    // Exactly -180 is accepted, so the range includes its limits.
    QTest::newRow("integer at the limit") << CellValue::fromInteger(-180) << 180.0 << true << -180.0;
    QTest::newRow("text") << text("47.37") << 90.0 << true << 47.37;
    // Surrounding blanks, a leading plus sign and an exponent are accepted, while hexadecimal,
    // "inf", NaN, trailing words and a bare exponent are refused.
    QTest::newRow("text with blanks and a sign") << text(" +8.5e0\t") << 180.0 << true << 8.5;
    QTest::newRow("text with a point only after") << text("-12.") << 90.0 << true << -12.0;
    QTest::newRow("text with a point only before") << text(".5") << 90.0 << true << 0.5;
    QTest::newRow("latitude beyond 90") << CellValue::fromReal(90.0001) << 90.0 << false << 0.0;
    QTest::newRow("longitude beyond 180") << text("-181") << 180.0 << false << 0.0;
    QTest::newRow("NULL") << CellValue::null() << 90.0 << false << 0.0;
    QTest::newRow("empty text") << text("") << 90.0 << false << 0.0;
    QTest::newRow("words") << text("north") << 90.0 << false << 0.0;
    QTest::newRow("number and words") << text("12 N") << 90.0 << false << 0.0;
    QTest::newRow("hexadecimal") << text("0x10") << 90.0 << false << 0.0;
    QTest::newRow("infinity text") << text("inf") << 90.0 << false << 0.0;
    QTest::newRow("NaN") << CellValue::fromReal(std::nan("")) << 90.0 << false << 0.0;
    QTest::newRow("exponent without digits") << text("1e") << 90.0 << false << 0.0;
    QTest::newRow("two signs") << text("+-1") << 90.0 << false << 0.0;
}

void TestGeoExport::coordinates()
{
    QFETCH(CellValue, cell);
    QFETCH(double, limit);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // An empty optional means the cell was refused; the value is compared only when it is valid.
    const std::optional<double> got = geoCoordinate(cell, limit);
    QCOMPARE(got.has_value(), valid);
    if (valid)
        QCOMPARE(*got, value);
}

void TestGeoExport::listPoints_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<bool>("placeable");

    // Forms go through the data table as int because GeoPointForm has no registered metatype.
    const int lonLat = int(GeoPointForm::LonLat);
    const int latLon = int(GeoPointForm::LatLon);
    const int polygon = int(GeoPointForm::Polygon);
    QTest::newRow("[lon, lat]") << QByteArray("[-0.1275, 51.50722]") << lonLat << true << 51.50722 << -0.1275 << true;
    QTest::newRow("[lat, lon]") << QByteArray("[51.50722,-0.1275]") << latLon << true << 51.50722 << -0.1275 << true;
    // The same text read as LatLon swaps the two numbers, so only the form decides the order.
    QTest::newRow("the same pair read the other way") << QByteArray("[-0.1275, 51.50722]") << latLon << true << -0.1275 << 51.50722 << true;
    // A third number is dropped, while four numbers are refused outright.
    QTest::newRow("with an altitude") << QByteArray("[8, 47, 400]") << lonLat << true << 47.0 << 8.0 << true;
    QTest::newRow("numbers as text") << QByteArray("[\"8.5\", \"47\"]") << lonLat << true << 47.0 << 8.5 << true;
    // Numbers out of range are still found, yet the point built from them is not placeable.
    QTest::newRow("latitude out of range") << QByteArray("[10, 95]") << lonLat << true << 95.0 << 10.0 << false;
    QTest::newRow("longitude out of range") << QByteArray("[40, 181]") << latLon << true << 40.0 << 181.0 << false;
    QTest::newRow("one number") << QByteArray("[10]") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("four numbers") << QByteArray("[1, 2, 3, 4]") << latLon << false << 0.0 << 0.0 << false;
    QTest::newRow("a word") << QByteArray("[\"north\", 2]") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("null item") << QByteArray("[null, 2]") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("broken list") << QByteArray("[1, 2") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("plain text") << QByteArray("51.5 -0.12") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("empty text") << QByteArray("") << latLon << false << 0.0 << 0.0 << false;
    QTest::newRow("empty list") << QByteArray("[]") << lonLat << false << 0.0 << 0.0 << false;
    QTest::newRow("a pair is no polygon's ring") << QByteArray("[[1, 2]]") << lonLat << false << 0.0 << 0.0 << false;
    // The centre of the box's corners: lat (51.25+51.75)/2 = 51.5 and lon (-0.5+0.25)/2 = -0.125.
    QTest::newRow("bounding box") << QByteArray("[[[-0.5, 51.25], [0.25, 51.25], [0.25, 51.75], [-0.5, 51.75]]]") << polygon
                                  << true << 51.5 << -0.125 << true;
    // A ring given without the outer polygon list is accepted too, centre lat (40+42)/2 = 41 and
    // lon (2+4)/2 = 3.
    QTest::newRow("ring without its polygon") << QByteArray("[[2, 40], [4, 40], [4, 42], [2, 42]]") << polygon << true << 41.0
                                              << 3.0 << true;
    // From 178 east to -176 spans 6 degrees, so the centre is 181, written as -179, not the 1 that
    // a plain average would give.
    QTest::newRow("box across the 180th meridian") << QByteArray("[[[178, -18], [-176, -18], [-176, -16], [178, -16]]]")
                                                   << polygon << true << -17.0 << -179.0 << true;
    // A single position under the Polygon form is read as lon, lat, giving lat 46 and lon 7.
    QTest::newRow("single position as a box") << QByteArray("[7, 46]") << polygon << true << 46.0 << 7.0 << true;
    // The centre latitude of 91 is found but not placeable.
    QTest::newRow("box beyond the pole") << QByteArray("[[[10, 89], [12, 89], [12, 93], [10, 93]]]") << polygon << true << 91.0
                                         << 11.0 << false;
    QTest::newRow("box with a word") << QByteArray("[[[1, 2], [\"x\", 3]]]") << polygon << false << 0.0 << 0.0 << false;
    QTest::newRow("box of short positions") << QByteArray("[[[1], [2]]]") << polygon << false << 0.0 << 0.0 << false;
    QTest::newRow("empty box") << QByteArray("[[]]") << polygon << false << 0.0 << 0.0 << false;
}

// A point stored as one list cell, read in each form; out-of-range numbers are found but not placeable.
void TestGeoExport::listPoints()
{
    QFETCH(QByteArray, cell);
    QFETCH(int, form);
    QFETCH(bool, found);
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(bool, placeable);
    ListCellDecoder decoder;
    double gotLat = 0.0;
    double gotLon = 0.0;
    QCOMPARE(listPoint(text(cell.constData()), GeoPointForm(form), decoder, gotLat, gotLon), found);
    if (found) {
        QCOMPARE(gotLat, lat);
        QCOMPARE(gotLon, lon);
    }
    // Placeability is checked on a point built from the decoded reals; a cell that gave nothing
    // becomes a NULL point, which must never be placeable.
    const GeoPoint p = found ? point(CellValue::fromReal(gotLat), CellValue::fromReal(gotLon)) : point(CellValue::null(), CellValue::null());
    QCOMPARE(isPlaceable(p), placeable);
    // Neither a number cell nor NULL is a list.
    QVERIFY(!listPoint(CellValue::fromReal(51.5), GeoPointForm(form), decoder, gotLat, gotLon));
    QVERIFY(!listPoint(CellValue::null(), GeoPointForm(form), decoder, gotLat, gotLon));
}

void TestGeoExport::proposedForms_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("form");
    // The column name decides the form; names not recognised, such as "geography" and "location",
    // fall back to LonLat.
    QTest::newRow("coordinates") << "coordinates_coordinates" << int(GeoPointForm::LonLat);
    QTest::newRow("geo") << "geo_coordinates" << int(GeoPointForm::LatLon);
    QTest::newRow("retweeted geo") << "retweeted_status_geo_coordinates" << int(GeoPointForm::LatLon);
    QTest::newRow("bounding box") << "place_bounding_box_coordinates" << int(GeoPointForm::Polygon);
    QTest::newRow("geography is no geo") << "geography" << int(GeoPointForm::LonLat);
    QTest::newRow("any other") << "location" << int(GeoPointForm::LonLat);
}

void TestGeoExport::proposedForms()
{
    QFETCH(QString, column);
    QFETCH(int, form);
    QCOMPARE(int(proposedListForm(column)), form);
}

void TestGeoExport::pointJson_data()
{
    QTest::addColumn<CellValue>("lat");
    QTest::addColumn<CellValue>("lon");
    QTest::addColumn<CellValue>("label");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QByteArray>("json");

    // An integer cell prints without a decimal point, and a real prints its value as is.
    QTest::newRow("numbers") << CellValue::fromReal(51.5) << CellValue::fromInteger(-2) << text("London") << true
                             << QByteArray(R"({"lat": 51.5, "lng": -2, "name": "London", "show": true})");
    // A whole real keeps ".0" so it stays apart from an integer, and 1e-05 keeps its exponent
    // form.
    QTest::newRow("a whole real keeps its point") << CellValue::fromReal(10.0) << CellValue::fromReal(1e-05) << text("") << false
                                                  << QByteArray(R"({"lat": 10.0, "lng": 1e-05, "name": "", "show": false})");
    // Text cells go out as JSON strings unchanged, blanks included, with no parsing into numbers.
    QTest::newRow("text stays text") << text("47.37") << text(" 8.54") << text("a") << true
                                     << QByteArray(R"({"lat": "47.37", "lng": " 8.54", "name": "a", "show": true})");
    QTest::newRow("name escaped, outside ASCII as \\u")
        << CellValue::fromInteger(1) << CellValue::fromInteger(2) << text(kZurich) << true
        << QByteArray(R"({"lat": 1, "lng": 2, "name": "Z\u00fcrich \ud83d\ude00", "show": true})");
    // Only JSON escaping is applied: the quotes and the newline are escaped, while the markup
    // passes through unchanged.
    QTest::newRow("markup and quotes") << CellValue::fromInteger(1) << CellValue::fromInteger(2)
                                       << text("</script><img src=x onerror=\"alert(1)\">\n") << true
                                       << QByteArray(R"({"lat": 1, "lng": 2, "name": "</script><img src=x onerror=\"alert(1)\">\n", "show": true})");
    // A real label is written as the string "2.0".
    QTest::newRow("NULL and number labels") << CellValue::fromInteger(1) << CellValue::fromInteger(2) << CellValue::fromReal(2.0) << true
                                            << QByteArray(R"({"lat": 1, "lng": 2, "name": "2.0", "show": true})");
}

void TestGeoExport::pointJson()
{
    QFETCH(CellValue, lat);
    QFETCH(CellValue, lon);
    QFETCH(CellValue, label);
    QFETCH(bool, show);
    QFETCH(QByteArray, json);
    QCOMPARE(QByteArray::fromStdString(GeoMarkerScript::pointJson(point(lat, lon, label), show)), json);
}

void TestGeoExport::aFullMapTakesNoMoreMarkers()
{
    QString calls;
    // The third argument limits the map to 3 markers, as the calls to full() below show; each run
    // the script emits is appended to calls.
    GeoMarkerScript script([&calls](const QString &run) { calls += run; }, 1 << 16, 3);
    const GeoPoint placeable = point(text("45"), text("9"));
    QVERIFY(script.addMarker(placeable, true));
    // A point that is not placeable is refused and does not count toward the limit.
    QVERIFY(!script.addMarker(point(CellValue::null(), text("9")), true));
    QVERIFY(script.addMarker(placeable, true));
    QVERIFY(!script.full());
    QVERIFY(script.addMarker(placeable, true));
    QVERIFY(script.full());
    // Once full, even a placeable point is refused, and it is not counted as left off: leftOff is
    // 1, the NULL point alone.
    QVERIFY(!script.addMarker(placeable, true));
    script.flush();
    QCOMPARE(script.placed(), 3);
    QCOMPARE(script.leftOff(), 1);
    // flush delivers the pending statements, and exactly three markers reach the callback.
    QCOMPARE(calls.count(QStringLiteral("addMarker(")), 3);
}

void TestGeoExport::scriptRunsKeepOrder()
{
    QStringList runs;
    // With only two arguments, the marker limit keeps the constructor's default; the small value
    // 200 makes the statements split over several runs.
    GeoMarkerScript script([&runs](const QString &run) { runs << run; }, 200);
    int added = 0;
    for (int i = 0; i < 20; ++i)
        added += script.addMarker(point(CellValue::fromInteger(i), CellValue::fromInteger(-i), CellValue::fromInteger(i)), i % 2 == 0);
    script.fitBounds();
    // Points with a NULL latitude or a longitude of 190 are refused and counted as left off.
    added += script.addMarker(point(CellValue::null(), CellValue::fromInteger(1)), true);
    added += script.addMarker(point(text("45"), text("190")), true);
    added += script.addMarker(point(text("45"), text("9")), true);
    script.fitBounds();
    script.flush();

    // 20 from the loop plus the last point gives 21.
    QCOMPARE(added, 21);
    QCOMPARE(script.placed(), 21);
    QCOMPARE(script.leftOff(), 2);
    // Fewer than 21 runs and more than 3 shows that statements are grouped into runs, neither one
    // per marker nor all in one.
    QVERIFY2(runs.size() > 3 && runs.size() < 21, qPrintable(QString::number(runs.size())));
    QStringList statements;
    for (const QString &run : runs) {
        QVERIFY(run.endsWith(QLatin1String(");\n")));
        // Every run ends with ");\n", so splitting on newlines yields whole statements: 20
        // markers, two fitBounds and one marker make 23.
        statements += run.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QCOMPARE(statements.size(), 23);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(statements[i], QStringLiteral("addMarker({\"lat\": %1, \"lng\": %2, \"name\": \"%1\", \"show\": %3});")
                                    .arg(i).arg(-i).arg(i % 2 == 0 ? QStringLiteral("true") : QStringLiteral("false")));
    QCOMPARE(statements[20], QStringLiteral("fitBounds();"));
    QCOMPARE(statements[21], QStringLiteral("addMarker({\"lat\": \"45\", \"lng\": \"9\", \"name\": \"\", \"show\": true});"));
    QCOMPARE(statements[22], QStringLiteral("fitBounds();"));
    QCOMPARE(script.summary(), QStringLiteral("Map: 21 points placed, 2 left off (latitude or longitude missing, not a number or out of range)"));
}

void TestGeoExport::tables_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");

    // Expected bytes: CRLF line ends, an empty field for a NULL, coordinates as stored (text
    // "47.37", integer 95, real "-33.0"), and a filter holding quotes wrapped in quotes with each
    // inner quote doubled.
    const QByteArray rows = "filter\tlat\tlon\tlabel\r\n"
                            "First\t51.5\t-0.125\t\r\n"
                            "First\t47.37\t8.54\tZ\xc3\xbcrich \xf0\x9f\x98\x80\r\n"
                            "First\t95\t10\ttoo far north\r\n"
                            "\"Second \"\"quoted\"\"\"\t-33.0\t151.25\t7\r\n"
                            "\"Second \"\"quoted\"\"\"\t\t12\tno latitude\r\n";
    QTest::newRow("tsv") << "geo.tsv" << rows;
    // The CSV differs only in its separator, which holds because no field contains a tab or a
    // comma.
    QByteArray csv = rows;
    csv.replace('\t', ',');
    QTest::newRow("csv") << "geo.csv" << csv;
#ifdef Q_OS_WIN
    const QByteArray eol = "\r\n";
#else
    const QByteArray eol = "\n";
#endif
    QByteArray other = rows;
    // An unrecognised extension, even "TSV" in capitals, gets tab-joined lines with the platform's
    // line end and no quoting.
    other.replace("\"Second \"\"quoted\"\"\"", "Second \"quoted\"").replace("\r\n", eol);
    QTest::newRow("other extension: tab-joined lines") << "geo.TSV" << other;
    // Empty bytes mark the workbook formats, which are read back cell by cell instead.
    QTest::newRow("xlsx") << "geo.xlsx" << QByteArray();
    QTest::newRow("xls") << "geo.xls" << QByteArray();
}

// Every point goes into the table as stored, placeable or not; the first filter's rows come first.
void TestGeoExport::tables()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(fileName);
    const ExportResult result = exportTo(path, twoFilters());
    QVERIFY(result.ok);
    // Five points make five rows; the header row is not counted.
    QCOMPARE(result.rowsWritten, 5);
    if (!bytes.isEmpty()) {
        QCOMPARE(readFile(path), bytes);
        return;
    }
    const QList<QStringList> expected{
        {"filter", "lat", "lon", "label"},
        {"First", "51.5", "-0.125", ""},
        {"First", "47.37", "8.54", QString::fromUtf8(kZurich)},
        {"First", "95", "10", "too far north"},
        {"Second \"quoted\"", "-33.0", "151.25", "7"},
        {"Second \"quoted\"", "", "12", "no latitude"},
    };
    QCOMPARE(workbookTexts(path), expected);
}

void TestGeoExport::tableListText_data()
{
    QTest::addColumn<bool>("asStored");
    QTest::addColumn<QByteArray>("label");

    QTest::newRow("readable") << false << QByteArray("\"[\"\"LaHoraM\xc3\xa1gica\"\", \"\"\\\\ \\\"\" \\u0001\"\"]\"");
    QTest::newRow("kept as stored") << true << QByteArray("\"[\"\"LaHoraM\\u00e1gica\"\", \"\"\\\\ \\\"\" \\u0001\"\"]\"");
}

// A list label is written with its characters, quotes, backslashes and control characters still
// escaped; text that is no list keeps its backslashes; "Keep list text as stored" writes it byte for byte.
void TestGeoExport::tableListText()
{
    QFETCH(bool, asStored);
    QFETCH(QByteArray, label);
    const QString path = m_dir.filePath(QStringLiteral("lists.csv"));
    // The extension is given on its own here rather than derived from the path.
    GeoExporter exporter(path, QStringLiteral(".csv"));
    exporter.setListText(asStored ? GeoExporter::ListText::AsStored : GeoExporter::ListText::Readable);
    QVERIFY(exporter.open());
    QVERIFY(exporter.addPoint("F", point(text("1"), text("2"), text("[\"LaHoraM\\u00e1gica\", \"\\\\ \\\" \\u0001\"]"))));
    QVERIFY(exporter.addPoint("F", point(text("1"), text("2"), text("not a list: \\u00e1"))));
    QVERIFY(exporter.finish().ok);
    // Splitting on '\n' and trimming lets CRLF line ends compare equal; value() gives an empty
    // line when one is missing, so the comparison fails.
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.value(1).trimmed(), QByteArray("F,1,2,") + label);
    // Text that is no list keeps its backslash and needs no quotes, having no comma or quote.
    QCOMPARE(lines.value(2).trimmed(), QByteArray("F,1,2,not a list: \\u00e1"));
}

void TestGeoExport::geoJson()
{
    const QString path = m_dir.filePath(QStringLiteral("points.geojson"));
    const ExportResult result = exportTo(path, twoFilters());
    QVERIFY(result.ok);
    // Only the three placeable points become features; the rows counted are those features.
    QCOMPARE(result.rowsWritten, 3);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object().value("type").toString(), QStringLiteral("FeatureCollection"));
    const QJsonArray features = document.object().value("features").toArray();
    QCOMPARE(features.size(), 3);
    // GeoJSON coordinates are lon then lat; the text "47.37" comes out as a number, the NULL label
    // as "", and the integer label 7 as "7".
    const QList<std::tuple<double, double, QString, QString>> expected{
        {-0.125, 51.5, "", "First"},
        {8.54, 47.37, QString::fromUtf8(kZurich), "First"},
        {151.25, -33.0, "7", "Second \"quoted\""},
    };
    for (int i = 0; i < features.size(); ++i) {
        const QJsonObject feature = features[i].toObject();
        QCOMPARE(feature.value("type").toString(), QStringLiteral("Feature"));
        const QJsonObject geometry = feature.value("geometry").toObject();
        QCOMPARE(geometry.value("type").toString(), QStringLiteral("Point"));
        const QJsonArray coordinates = geometry.value("coordinates").toArray();
        QCOMPARE(coordinates.size(), 2);
        QCOMPARE(coordinates[0].toDouble(), std::get<0>(expected[i]));
        QCOMPARE(coordinates[1].toDouble(), std::get<1>(expected[i]));
        const QJsonObject properties = feature.value("properties").toObject();
        QCOMPARE(properties.value("name").toString(), std::get<2>(expected[i]));
        QCOMPARE(properties.value("filter").toString(), std::get<3>(expected[i]));
    }

    // No point at all is still a valid, empty collection.
    const QString empty = m_dir.filePath(QStringLiteral("empty.geojson"));
    // An export with no groups opens, adds nothing and finishes.
    QVERIFY(exportTo(empty, {}).ok);
    QCOMPARE(QJsonDocument::fromJson(readFile(empty)).object().value("features").toArray().size(), 0);
}

void TestGeoExport::unwritableFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    QTest::newRow("tsv") << "geo.tsv" << "No file could be created";
    QTest::newRow("other") << "geo.txt" << "No file could be created";
    QTest::newRow("geojson") << "geo.geojson" << "No file could be created";
    QTest::newRow("xlsx") << "geo.xlsx" << "No excel file could be created";
    QTest::newRow("xls") << "geo.xls" << "No excel file could be created";
}

void TestGeoExport::unwritableFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    // The folder does not exist, so no file can be created; the workbook formats report their own
    // message.
    const QString path = m_dir.filePath(QStringLiteral("missing-folder/") + fileName);
    const ExportResult result = exportTo(path, twoFilters());
    QVERIFY(!result.ok);
    QCOMPARE(result.message, message);
    // A failed export must leave no file behind.
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestGeoExport)
#include "tst_GeoExport.moc"
