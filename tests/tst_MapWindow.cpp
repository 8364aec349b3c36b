// SPDX-License-Identifier: GPL-3.0-or-later
// The map window's web view on the real map page: the points reach the page in order through a few
// script runs, and the saved image is the view's own, as PNG whatever the file name says.
#include "GetBaseNames.h"
#include "MapPageQueries.h"
#include "MapWindow.h"
#include "WebViewTestMain.h"
#include "exports/GeoMarkerScript.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Builds a point from real coordinates and a text name.
GeoPoint namedPoint(double lat, double lon, const std::string &name)
{
    return GeoPoint{CellValue::fromReal(lat), CellValue::fromReal(lon), CellValue::fromText(name), 0};
}

// Counts the pixels for which `test` holds.
template <class Test>
int countPixels(const QImage &image, Test test)
{
    int count = 0;
    // Converting to RGB32 makes every scan line an array of QRgb values whatever format the source
    // had.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += test(line[x]) ? 1 : 0;
    }
    return count;
}

bool near(QRgb pixel, QRgb colour)
{
    // Each channel must lie within 5 of the colour, so anti-aliased edges still count.
    return qAbs(qRed(pixel) - qRed(colour)) < 6 && qAbs(qGreen(pixel) - qGreen(colour)) < 6
        && qAbs(qBlue(pixel) - qBlue(colour)) < 6;
}

} // namespace

// Each test gets a shown 900 by 640 map window with the page loaded and its base map ready.
class TestMapWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void markersArriveInOrder();
    void savedImageIsTheView();

private:
    std::unique_ptr<MapWindow> m_window;
};

void TestMapWindow::init()
{
    m_window = std::make_unique<MapWindow>();
    // Without this a close would delete the window while m_window still owns it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The spy is made before load so a fast finish is not missed.
    QSignalSpy loaded(m_window.get(), &MapWindow::signalLoadFinished);
    m_window->resize(900, 640);
    m_window->show();
    m_window->load(GetBaseNames().get_resource_path(QStringLiteral("map.html")));
    QVERIFY(loaded.wait(60000));
    QVERIFY(loaded.first().first().toBool());
    // The page reports its base map as "loading" first; the test waits for that to end and
    // requires "ready".
    QVERIFY(QTest::qWaitFor([this] { return mapState(*m_window).value("baseMap").toString() != "loading"; }, 20000));
    QCOMPARE(mapState(*m_window).value("baseMap").toString(), QStringLiteral("ready"));
    // The page asked for a map tile (refused here), so it shows tiles where the server can be reached.
    QVERIFY(QTest::qWaitFor([this] { return mapState(*m_window).value("tiles").toString() == "offline"; }, 20000));
    const QList<QUrl> &refused = OfflineRequestInterceptor::refused();
    // At least one https request was refused, showing the page asked the network for tiles.
    QVERIFY(std::any_of(refused.begin(), refused.end(), [](const QUrl &url) { return url.scheme() == "https"; }));
}

void TestMapWindow::cleanup()
{
    m_window.reset();
}

void TestMapWindow::markersArriveInOrder()
{
    int runs = 0;
    // Each script run goes to the page and is counted, so the test can bound how many runs 600
    // markers need.
    GeoMarkerScript script([this, &runs](const QString &run) {
        m_window->runScript(run);
        ++runs;
    }, 4096);
    QStringList names;
    for (int i = 0; i < 600; ++i) {
        // Point 7 mixes multi-byte UTF-8 and markup characters to check the name reaches the page
        // unchanged.
        const std::string name = i == 7 ? "Z\xc3\xbcrich \xf0\x9f\x98\x80 <b>" : "p" + std::to_string(i);
        names << QString::fromStdString(name);
        QVERIFY(script.addMarker(namedPoint(40.0 + i * 0.01, -3.0 - i * 0.01, name), true));
    }
    script.fitBounds();
    // Latitude 91 lies off the map: addMarker refuses it and its name is not expected.
    QVERIFY(!script.addMarker(namedPoint(91.0, 0.0, "off the map"), true));
    for (int i = 0; i < 5; ++i) {
        names << QStringLiteral("s%1").arg(i);
        // Coordinates given as text are accepted; passing false makes these markers hidden, so the
        // last one has lng 151 + 4 = 155 and show false.
        script.addMarker(GeoPoint{CellValue::fromText("-33.8"), CellValue::fromText(std::to_string(151 + i)),
                                  CellValue::fromText("s" + std::to_string(i)), 0}, false);
    }
    script.fitBounds();
    script.flush();
    QVERIFY2(runs > 5 && runs < 100, qPrintable(QString::number(runs)));

    const QJsonArray points = mapPoints(*m_window);
    QStringList received;
    for (const QJsonValue &p : points)
        received << p.toObject().value("name").toString();
    QCOMPARE(received, names);
    QCOMPARE(points.last().toObject().value("lng").toDouble(), 155.0);
    QCOMPARE(points.last().toObject().value("show").toBool(), false);
    const QJsonObject state = mapState(*m_window);
    // Two fitBounds calls give two fits on the page, and no point was skipped there.
    QCOMPARE(state.value("fits").toInt(), 2);
    QCOMPARE(state.value("skipped").toInt(), 0);
}

void TestMapWindow::savedImageIsTheView()
{
    GeoMarkerScript script([this](const QString &run) { m_window->runScript(run); });
    for (int i = 0; i < 50; ++i)
        script.addMarker(namedPoint(48.0 + (i % 7) * 0.3, 2.0 + i * 0.1, "name " + std::to_string(i)), true);
    script.fitBounds();
    script.flush();
    // Waits until all 50 labels are drawn, then a little more so the view has painted them.
    QVERIFY(QTest::qWaitFor([this] { return mapState(*m_window).value("labels").toInt() == 50; }, 20000));
    QTest::qWait(500);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.jpg"));
    QVERIFY(m_window->saveImage(path));
    const QImage view = m_window->viewImage();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file begins with the PNG signature although its name ends in .jpg.
    QCOMPARE(file.read(8), QByteArray("\x89PNG\r\n\x1a\n"));
    const QImage saved(path, "PNG");
    // The saved image is in device pixels: the view's size times its pixel ratio.
    QCOMPARE(saved.size(), m_window->webView()->size() * m_window->webView()->devicePixelRatioF());
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), view.convertToFormat(QImage::Format_RGB32));
    // The image holds the page: sea, land and the first filter's points.
    QVERIFY2(countPixels(saved, [](QRgb p) { return near(p, qRgb(0xca, 0xd9, 0xe6)); }) > 1000, "no sea");
    QVERIFY2(countPixels(saved, [](QRgb p) { return near(p, qRgb(0xf2, 0xef, 0xe9)); }) > 1000, "no land");
    QVERIFY2(countPixels(saved, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 170 && qBlue(p) < 90; }) > 50, "no points");
}

WEB_VIEW_TEST_MAIN(TestMapWindow)
#include "tst_MapWindow.moc"
