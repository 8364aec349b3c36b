// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-network: how fast the network preview redraws a large network at each wheel step
// (a program of its own: the canvas needs a GUI application).
//
//   tavrick-bench-network [--nodes N] [--edges M] [--iterations I] [--steps S] [--hide-labels]
//
// Builds a random network of N nodes (default 50,000) and M edges (default 200,000) whose link counts
// spread as in social networks (a few accounts take most links), lays it out in I rounds (default 10:
// the layout is not what is measured), draws it as the preview does (sizes by degree, the 50 most
// connected labelled, labels on unless --hide-labels) at 1200 x 800, then zooms in and out by the
// wheel's step S times (default 40) around the centre, redrawing after each as a wheel step does
// (the moving view draws a sample of the edges), and prints settled_frame_ms=F (the whole drawing,
// as after the view settles), then nodes=N edges=M steps=S median_ms=M p90_ms=P max_ms=X
// median_cpu_ms=C. The target: a step within 100 ms.
#include <QApplication>
#include <QElapsedTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "NetworkPlottable.h"
#include "PlotWindow.h"
#include "exports/NetworkPreview.h"

namespace {

int optionOf(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

// Ends drawn with a heavy tail: node i is picked about in proportion to 1 / (i + 1).
std::vector<int> randomEnds(int nodes, int edges)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<int> ends;
    ends.reserve(size_t(edges) * 2);
    for (int i = 0; i < edges * 2; ++i)
        ends.push_back(std::min(nodes - 1, int(std::pow(double(nodes), unit(random))) - 1));
    return ends;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int nodes = qMax(1, optionOf(arguments, QStringLiteral("--nodes"), 50000));
    const int edges = qMax(0, optionOf(arguments, QStringLiteral("--edges"), 200000));
    const int iterations = qMax(1, optionOf(arguments, QStringLiteral("--iterations"), 10));
    const int steps = qMax(1, optionOf(arguments, QStringLiteral("--steps"), 40));

    const std::vector<int> ends = randomEnds(nodes, edges);
    const NetworkPreviewScene scene = NetworkPreviewScene::make(nodes, ends, true, iterations);
    if (!scene.complete) {
        std::fprintf(stderr, "the layout failed\n");
        return 1;
    }
    std::vector<NetworkPlottable::DrawnNode> drawn;
    for (int i = 0; i < nodes; ++i)
        drawn.push_back({scene.positions[size_t(i)], QColor(Qt::black), QStringLiteral("user%1").arg(i),
                         scene.areas[size_t(i)], scene.labelled[size_t(i)]});
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i + 1 < ends.size(); i += 2)
        pairs.emplace_back(ends[i], ends[i + 1]);

    PlotWindow window;
    window.resize(1200, 800);
    window.show();
    window.setDateAxis(false);
    window.setAxesVisible(false);
    QCustomPlot *plot = window.canvas();
    auto *network = new NetworkPlottable(plot->xAxis, plot->yAxis);
    network->setNetwork(std::move(drawn), std::move(pairs), true);
    network->setLabelsShown(!arguments.contains(QStringLiteral("--hide-labels")));
    if (scene.large)
        network->setFrame(scene.frame);
    network->followInteraction(plot);
    window.frameData();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    // The frame after the view settles draws every edge: timed apart.
    QElapsedTimer settleTimer;
    settleTimer.start();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const double settledMs = double(settleTimer.nsecsElapsed()) / 1e6;
    std::vector<double> ms;
    std::vector<double> cpuMs;
    QElapsedTimer timer;
    for (int step = 0; step < steps; ++step) {
        // In twice, out twice: the wheel's factor, around the centre of the view.
        const double factor = step % 4 < 2 ? 0.85 : 1.0 / 0.85;
        plot->xAxis->scaleRange(factor, plot->xAxis->range().center());
        plot->yAxis->scaleRange(factor, plot->yAxis->range().center());
        // As a wheel event does: the network is marked moving before the step is drawn.
        emit plot->mouseWheel(nullptr);
        timer.start();
        const std::clock_t cpu = std::clock();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        cpuMs.push_back(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("settled_frame_ms=%.2f\n", settledMs);
    std::printf("nodes=%d edges=%d steps=%d median_ms=%.2f p90_ms=%.2f max_ms=%.2f median_cpu_ms=%.2f\n", nodes, edges,
                steps, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), cpuMs[cpuMs.size() / 2]);
    return 0;
}
