// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-map [--count N] [--floor] [--run-bytes B]: N generated points (100,000 by default) handed to the map
// page in the program's own web view, as the map export hands them: GeoMarkerScript's runs of
// addMarker calls, then fitBounds. Times from the first run until the page answers a question
// asked after the last one, so every point has arrived and been framed. --floor replaces the
// page's two functions by empty ones first: what handing over the script text costs alone.
// Prints, last, points=N load_seconds=L seconds=S. Run it under xvfb-run.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>

#include "GetBaseNames.h"
#include "MapWindow.h"
#include "exports/GeoMarkerScript.h"

namespace {

// Runs `script` in the page and returns its result once the page has run everything before it.
QVariant answer(MapWindow &window, const QString &script)
{
    QVariant result;
    QEventLoop loop;
    window.evaluate(script, [&](const QVariant &value) {
        result = value;
        loop.quit();
    });
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--count"));
    const qint64 count = at >= 0 ? args.value(at + 1).toLongLong() : 100000;
    const bool floor = args.contains(QStringLiteral("--floor"));
    const int runAt = args.indexOf(QStringLiteral("--run-bytes"));
    const size_t runBytes = runAt >= 0 ? args.value(runAt + 1).toULongLong() : GeoMarkerScript::kRunBytes;

    MapWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1000, 700);
    window.show();
    QElapsedTimer timer;
    timer.start();
    QEventLoop loaded;
    QObject::connect(&window, &MapWindow::signalLoadFinished, &loaded, &QEventLoop::quit);
    window.load(GetBaseNames().get_resource_path(QStringLiteral("map.html")));
    loaded.exec();
    while (answer(window, QStringLiteral("tavrickMapState().baseMap")).toString() == QLatin1String("loading")) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const double loadSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (floor)
        window.runScript(QStringLiteral("addMarker = function () {}; fitBounds = function () {};"));

    QRandomGenerator random(42);
    timer.restart();
    GeoMarkerScript script([&window](const QString &run) { window.runScript(run); }, runBytes);
    for (qint64 i = 0; i < count; ++i) {
        const GeoPoint point{CellValue::fromReal(random.bounded(140.0) - 70.0), CellValue::fromReal(random.bounded(360.0) - 180.0),
                             CellValue::fromText("point " + std::to_string(i)), i + 1};
        script.addMarker(point, true);
    }
    script.fitBounds();
    script.flush();
    const double handedSeconds = double(timer.nsecsElapsed()) / 1e9;
    const QVariant points = answer(window, QStringLiteral("tavrickMapState().points"));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("script_seconds=%.4f (building the runs on the GUI thread)\n", handedSeconds);
    std::printf("points=%lld page_points=%lld load_seconds=%.4f seconds=%.4f\n", static_cast<long long>(count),
                points.toLongLong(), loadSeconds, seconds);
    std::fflush(stdout);
    return 0;
}
