// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-plot: how fast the plot window redraws a large preview while the user pans and
// zooms (hence a program of its own: the canvas needs a GUI application).
//
//   tavrick-bench-plot [--series N] [--bins B] [--steps S] [--no-antialias]
//
// Draws N lines of B points each (default 10 x 10,000) on the date axis at 1200 x 800, then pans by
// a tenth of the view and zooms in and out S times (default 50), redrawing after each step, and
// prints the median, the 90th percentile and the slowest redraw: steps=S median_ms=M p90_ms=P max_ms=X.
// median_cpu_ms is the processor time of the median frame, which a busy machine disturbs less.
// A frame under about 16 ms keeps up with the screen. --no-antialias draws as the window does while
// the view moves (it switches antialiasing off until the view settles).
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "PlotWindow.h"

namespace {

int optionOf(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int series = qMax(1, optionOf(arguments, QStringLiteral("--series"), 10));
    const int bins = qMax(2, optionOf(arguments, QStringLiteral("--bins"), 10000));
    const int steps = qMax(1, optionOf(arguments, QStringLiteral("--steps"), 50));

    PlotWindow window;
    window.resize(1200, 800);
    window.show();
    QRandomGenerator random(7);
    QStringList names;
    for (int s = 0; s < series; ++s) {
        QVector<double> x(bins), y(bins);
        for (int i = 0; i < bins; ++i) {
            x[i] = 1514764800.0 + 3600.0 * i;
            y[i] = double(random.bounded(100 + 50 * s));
        }
        window.plot(x, y);
        names << QStringLiteral("%1_Filter").arg(s + 1);
    }
    window.legend(names);
    QCustomPlot *plot = window.canvas();
    if (arguments.contains(QStringLiteral("--no-antialias")))
        plot->setNotAntialiasedElements(QCP::aeAll);
    plot->replot(QCustomPlot::rpImmediateRefresh); // the first frame lays out and caches the labels
    std::vector<double> ms;
    std::vector<double> cpuMs;
    QElapsedTimer timer;
    for (int step = 0; step < steps; ++step) {
        // Right, in, left, out: the view stays over the whole data, as a user's looking around does.
        const QCPRange range = plot->xAxis->range();
        const double shift = range.size() / 10;
        switch (step % 4) {
        case 0: plot->xAxis->setRange(range.lower + shift, range.upper + shift); break;
        case 1: plot->xAxis->scaleRange(0.8, range.center()); break;
        case 2: plot->xAxis->setRange(range.lower - shift, range.upper - shift); break;
        default: plot->xAxis->scaleRange(1.25, range.center()); break;
        }
        timer.start();
        const std::clock_t cpu = std::clock();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        cpuMs.push_back(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("series=%d bins=%d steps=%d median_ms=%.2f p90_ms=%.2f max_ms=%.2f median_cpu_ms=%.2f\n", series, bins,
                steps, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), cpuMs[cpuMs.size() / 2]);
    return 0;
}
