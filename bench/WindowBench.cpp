// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-window [--records N] [--dir D] [--stacks]: drives the real main window on N generated posts
// (100,000 by default): a load stopped by Stop, a search stopped by Stop, then a full load, a search,
// Apply and a save of each export (data, time series of created_at, the hashtag network, the map of
// coordinates_coordinates; the last three of the first panel's group), while a 10 ms timer on the
// window's thread records its largest gap. Prints the steps' seconds and stalls, then last
// longest_stall_ms=N stop_ms=T apply_seconds=A export_seconds=E (stop_ms: the longest time from a
// Stop press to the end of the stopped work; export_seconds: the exports saved through the window,
// named by exports=). Run it with QT_QPA_PLATFORM=offscreen. Each event the window's thread spends
// 100 ms or more on, and each gap of the probe over 100 ms, is named on stderr with the step it fell in
// ("stall step=search 240 ms: MetaCall to SearchFilterWidget ..."), so a stall can be traced to its source.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMetaEnum>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolBox>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "ExportData.h"
#include "ExportGeo.h"
#include "ExportGraph.h"
#include "ExportTimeSeries.h"
#include "FileIOGUI.h"
#include "FilterMain.h"
#include "FilterToolBox.h"
#include "MainWindow.h"
#include "StallWatch.h"
#include "TextSearchFilterWidget.h"
#include "TweetGenerator.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"

namespace {

// The step of the run that the stalls below fall in.
const char *g_step = "start";

// Times each event the window's thread delivers; an event of 100 ms or more is named on stderr with its
// receiver and the step, innermost first (a nested event loop reports the event that held it too).
class ProbeApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        QElapsedTimer timer;
        timer.start();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ms = timer.elapsed();
        if (ms >= 100) {
            const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            std::fprintf(stderr, "stall step=%s %lld ms in event %s (depth %d) to %s \"%s\"\n", g_step,
                         static_cast<long long>(ms), typeName ? typeName : "?", m_depth,
                         receiver ? receiver->metaObject()->className() : "?",
                         receiver ? qPrintable(receiver->objectName()) : "");
        }
        return result;
    }

private:
    int m_depth = 0;
};

// The calling thread's processor time.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs `action` on the window's thread (a click, a dialog opened) and names it on stderr when it takes
// 100 ms or more: work done outside any event, which the probe sees only as a gap.
void timed(const char *name, const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    if (timer.elapsed() >= 100)
        std::fprintf(stderr, "stall step=%s %lld ms in the bench's own call %s\n", g_step,
                     static_cast<long long>(timer.elapsed()), name);
}

const QStringList kHeaders{"created_at", "id_str", "full_text", "lang", "retweet_count", "favorite_count",
                           "user_screen_name", "user_followers_count", "user_location",
                           "entities_hashtags_text", "coordinates_coordinates", "place_full_name"};

// Turns the event loop until `done` holds (checked every few milliseconds); false after `limitMs`.
bool waitUntil(const std::function<bool()> &done, int limitMs = 3600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

bool writePosts(const QString &path, int records)
{
    if (QFile::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    TweetGenerator generator(42);
    std::string chunk;
    for (int i = 0; i < records; ++i) {
        generator.appendRecord(chunk);
        chunk.push_back('\n');
        if (chunk.size() > (1 << 20)) {
            file.write(chunk.data(), qint64(chunk.size()));
            chunk.clear();
        }
    }
    file.write(chunk.data(), qint64(chunk.size()));
    return true;
}

// The first panel's widget on `column`.
TextSearchFilterWidget *searchWidget(MainWindow &window, const QString &column)
{
    auto *toolBox = window.findChild<QToolBox *>(QStringLiteral("toolBox"));
    auto *panel = toolBox ? qobject_cast<FilterMain *>(toolBox->widget(0)) : nullptr;
    if (!panel)
        return nullptr;
    const QList<QListWidgetItem *> items = panel->listWidgetDataType()->findItems(column, Qt::MatchExactly);
    if (items.isEmpty())
        return nullptr;
    panel->listWidgetDataType()->setCurrentItem(items.first());
    panel->setFilterSet();
    return qobject_cast<TextSearchFilterWidget *>(panel->currentFilterWidget());
}

// Moves `texts` from the left list of a pair list to the right one.
void pick(WidgetPairList *pair, const QStringList &texts)
{
    auto *in = pair->findChild<QListWidget *>(QStringLiteral("listWidgetIn"));
    in->clearSelection();
    for (int row = 0; row < in->count(); ++row)
        in->item(row)->setSelected(texts.contains(in->item(row)->text()));
    pair->addValues();
}

// Moves the first entry of the left list (the first filter group) to the right one.
void pickFirst(WidgetPairList *pair)
{
    pick(pair, pair->getInValues().mid(0, 1));
}

} // namespace

int main(int argc, char *argv[])
{
    ProbeApplication app(argc, argv);
    int records = 100000;
    QString dir = QDir::temp().filePath(QStringLiteral("tavrick-bench-window"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--stacks"))
            --i;
        else if (args.at(i) == QLatin1String("--records"))
            records = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--dir"))
            dir = args.at(i + 1);
    }
    QDir().mkpath(dir + QStringLiteral("/db"));
    qputenv("TAVRICK_DB_DIR", QFile::encodeName(dir + QStringLiteral("/db")));
    const QString posts = dir + QStringLiteral("/posts-%1.jsonl").arg(records);
    if (records <= 0 || !writePosts(posts, records)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(posts));
        return 2;
    }

    MainWindow window;
    window.setMessageSink([](const QString &title, const QString &text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    });
    window.setQuestionSink([](const QString &, const QString &) { return true; });
    window.setFieldChooser([](const QString &, const QStringList &) -> std::optional<QStringList> { return kHeaders; });
    FileIOGUI::setDialogHook([posts](const FileIOGUI::DialogRequest &) { return QStringList{posts}; });
    window.show();

    // The probe: the largest gap between two turns of a 10 ms timer on the window's thread.
    qint64 longestGapNs = 0;
    qint64 stepGapNs = 0; // the largest gap of the current step
    QElapsedTimer gap;
    gap.start();
    qint64 lastCpuNs = threadCpuNs();
    QTimer probe;
    // --stacks: the window thread's call stack on stderr every 80 ms of a stall.
    std::unique_ptr<StallWatch> watch;
    if (args.contains(QStringLiteral("--stacks")))
        watch = std::make_unique<StallWatch>(80);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (watch)
            watch->tick();
        const qint64 gapNs = gap.nsecsElapsed() - 10000000;
        const qint64 cpuNs = threadCpuNs();
        // The thread's own processor time in the gap tells work on it from a machine that did not run it.
        if (gapNs >= 100000000)
            std::fprintf(stderr, "stall step=%s gap %lld ms, of which the window's thread ran %lld ms\n", g_step,
                         static_cast<long long>(gapNs / 1000000), static_cast<long long>((cpuNs - lastCpuNs) / 1000000));
        lastCpuNs = cpuNs;
        longestGapNs = qMax(longestGapNs, gapNs);
        stepGapNs = qMax(stepGapNs, gap.nsecsElapsed() - 10000000);
        gap.restart();
    });
    probe.start(10);
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("pushButtonStop"));
    qint64 stopNs = 0;
    const auto stepStall = [&](const char *name) {
        std::printf("%s_stall_ms=%lld\n", name, static_cast<long long>(stepGapNs / 1000000));
        stepGapNs = 0;
    };
    const auto pressStop = [&](const std::function<bool()> &ended) {
        QElapsedTimer timer;
        timer.start();
        timed("Stop", [&] { stop->click(); });
        waitUntil(ended);
        stopNs = qMax(stopNs, timer.nsecsElapsed());
    };

    // A load stopped by Stop once a fifth of the rows are in.
    g_step = "stopped_load";
    timed("openFiles", [&] { window.openFiles(QStringLiteral("Target")); });
    waitUntil([&] { return window.dbHelper()->inputRowsTotal() > records / 5 || !window.isLoading(); });
    pressStop([&] { return !window.isLoading(); });
    waitUntil([] { return true; });
    stepStall("stopped_load");

    // The full load.
    QElapsedTimer step;
    step.start();
    g_step = "load";
    timed("resetAll", [&] { window.resetAll(); });
    // The load's end reaches the window by a queued report, which makes the first panel.
    auto *toolBox = window.findChild<FilterToolBox *>(QStringLiteral("toolBox"));
    waitUntil([&] { return !window.isLoading() && toolBox->count() > 0; });
    std::printf("load_seconds=%.4f rows=%lld\n", seconds(step), static_cast<long long>(window.dbHelper()->inputRowsTotal()));
    stepStall("load");

    // A search stopped by Stop, then the search itself.
    TextSearchFilterWidget *widget = searchWidget(window, QStringLiteral("full_text"));
    if (!widget) {
        std::fprintf(stderr, "no text panel on full_text\n");
        return 1;
    }
    widget->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(QStringLiteral("climate, vote, storm"));
    auto *find = widget->findChild<QPushButton *>(QStringLiteral("pushButtonFind"));
    g_step = "stopped_search";
    timed("Find", [&] { find->click(); });
    waitUntil([] { return false; }, 200);
    pressStop([&] { return !widget->isSearching(); });
    g_step = "search";
    step.restart();
    timed("Find", [&] { find->click(); });
    // The search's end reaches the panel by a queued report: Apply waits for the panel to be current.
    waitUntil([&] { return !widget->isSearching() && toolBox->stalePanelText().isEmpty(); }, 60000);
    std::printf("search_seconds=%.4f\n", seconds(step));
    stepStall("search");

    // Apply.
    g_step = "apply";
    step.restart();
    timed("Apply", [&] { window.findChild<QPushButton *>(QStringLiteral("pushButtonStart"))->click(); });
    waitUntil([&] { return !window.jobRunner()->isRunning(); });
    const double applySeconds = seconds(step);
    std::printf("apply_seconds=%.4f filtered=%lld\n", applySeconds,
                static_cast<long long>(window.dbHelper()->filteredRowsTotal()));
    stepStall("apply");

    // The data export of every column.
    g_step = "export";
    timed("exportData", [&] { window.exportData(); });
    auto *dialog = window.findChild<ExportData *>();
    if (!dialog) {
        std::fprintf(stderr, "no data export dialog\n");
        return 1;
    }
    const QString out = dir + QStringLiteral("/filtered.csv");
    dialog->setSaveFileChooser([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    dialog->findChild<WidgetPairList *>()->addValues();
    step.restart();
    timed("generateSaveData", [&] { dialog->generateSaveData(); });
    waitUntil([&] { return !window.jobRunner()->isRunning(); });
    const double exportSeconds = seconds(step);
    std::printf("data_export_seconds=%.4f bytes=%lld\n", exportSeconds, static_cast<long long>(QFile(out).size()));
    stepStall("export");

    // The time-series, network and map saves of the first panel's group, each through its dialog
    // and the window's runner, as a user makes them.
    const auto chooser = [](const QString &path) {
        return [path](QWidget *, const QString &, const QString &, const QString &) { return path; };
    };
    const auto warnings = [](const QString &title, const QString &text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    };
    const auto saveAndWait = [&](QDialog *exportDialog, const char *name, const QString &path) {
        QElapsedTimer timer;
        timer.start();
        g_step = name;
        timed("Save", [&] {
            exportDialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        });
        waitUntil([&] { return !window.jobRunner()->isRunning() && !exportDialog->isVisible(); });
        const double saveSeconds = seconds(timer);
        std::printf("%s_export_seconds=%.4f bytes=%lld\n", name, saveSeconds, static_cast<long long>(QFile(path).size()));
        stepStall(name);
        return saveSeconds;
    };
    double allExportSeconds = exportSeconds;

    g_step = "timeseries";
    timed("exportTimeSeries", [&] { window.exportTimeSeries(); });
    auto *series = window.findChild<ExportTimeSeries *>();
    const QString seriesOut = dir + QStringLiteral("/series.csv");
    series->setSaveFileChooser(chooser(seriesOut));
    series->setMessageSink(warnings);
    pick(series->findChild<WidgetPairList *>(QStringLiteral("widgetPairListTime")), {QStringLiteral("created_at")});
    pickFirst(series->findChild<WidgetPairList *>(QStringLiteral("widgetPairListFilters")));
    allExportSeconds += saveAndWait(series, "timeseries", seriesOut);

    g_step = "network";
    timed("exportGraph", [&] { window.exportGraph(); });
    auto *graph = window.findChild<ExportGraph *>();
    const QString graphOut = dir + QStringLiteral("/network.gexf");
    graph->setSaveFileChooser(chooser(graphOut));
    graph->setMessageSink(warnings);
    auto *presets = graph->findChild<QComboBox *>(QStringLiteral("comboBoxPreset"));
    const int hashtag = presets->findData(QStringLiteral("hashtag"));
    presets->setCurrentIndex(hashtag);
    emit presets->activated(hashtag);
    pickFirst(graph->findChild<WidgetPairList *>(QStringLiteral("widgetPairListFilters")));
    allExportSeconds += saveAndWait(graph, "network", graphOut);

    g_step = "map";
    timed("exportGeo", [&] { window.exportGeo(); });
    auto *geo = window.findChild<ExportGeo *>();
    const QString geoOut = dir + QStringLiteral("/map.csv");
    geo->setSaveFileChooser(chooser(geoOut));
    for (const char *selector : {"comboBoxLat", "comboBoxLon"})
        geo->findChild<QComboBox *>(QLatin1String(selector))->setCurrentText(QStringLiteral("coordinates_coordinates"));
    pickFirst(geo->findChild<WidgetPairList *>(QStringLiteral("widgetPairListFilters")));
    allExportSeconds += saveAndWait(geo, "map", geoOut);

    probe.stop();
    std::printf("exports=data,timeseries,network,map\n");
    std::printf("longest_stall_ms=%lld stop_ms=%.1f apply_seconds=%.4f export_seconds=%.4f\n",
                static_cast<long long>(longestGapNs / 1000000), double(stopNs) / 1e6, applySeconds, allExportSeconds);
    std::fflush(stdout);
    return 0;
}
