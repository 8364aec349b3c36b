// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-window [--records N] [--dir D]: drives the real main window on N generated posts
// (100,000 by default): a load stopped by Stop, a search stopped by Stop, then a full load, a search,
// Apply and a save of each export (data, time series of created_at, the hashtag network, the map of
// coordinates_coordinates; the last three of the first panel's group), while a 10 ms timer on the
// window's thread records its largest gap. Prints the steps' seconds and stalls, then last
// longest_stall_ms=N stop_ms=T apply_seconds=A export_seconds=E (stop_ms: the longest time from a
// Stop press to the end of the stopped work; export_seconds: the exports saved through the window,
// named by exports=). Run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolBox>

#include <cstdio>
#include <functional>
#include <string>

#include "ExportData.h"
#include "ExportGeo.h"
#include "ExportGraph.h"
#include "ExportTimeSeries.h"
#include "FileIOGUI.h"
#include "FilterMain.h"
#include "MainWindow.h"
#include "TextSearchFilterWidget.h"
#include "TweetGenerator.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"

namespace {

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
    QApplication app(argc, argv);
    int records = 100000;
    QString dir = QDir::temp().filePath(QStringLiteral("tavrick-bench-window"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--records"))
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
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGapNs = qMax(longestGapNs, gap.nsecsElapsed() - 10000000);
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
        stop->click();
        waitUntil(ended);
        stopNs = qMax(stopNs, timer.nsecsElapsed());
    };

    // A load stopped by Stop once a fifth of the rows are in.
    window.openFiles(QStringLiteral("Target"));
    waitUntil([&] { return window.dbHelper()->inputRowsTotal() > records / 5 || !window.isLoading(); });
    pressStop([&] { return !window.isLoading(); });
    waitUntil([] { return true; });
    stepStall("stopped_load");

    // The full load.
    QElapsedTimer step;
    step.start();
    window.resetAll();
    waitUntil([&] { return !window.isLoading(); });
    std::printf("load_seconds=%.4f rows=%lld\n", seconds(step), static_cast<long long>(window.dbHelper()->getTotalInputRows()));
    stepStall("load");

    // A search stopped by Stop, then the search itself.
    TextSearchFilterWidget *widget = searchWidget(window, QStringLiteral("full_text"));
    if (!widget) {
        std::fprintf(stderr, "no text panel on full_text\n");
        return 1;
    }
    widget->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(QStringLiteral("climate, vote, storm"));
    auto *find = widget->findChild<QPushButton *>(QStringLiteral("pushButtonFind"));
    find->click();
    waitUntil([] { return false; }, 200);
    pressStop([&] { return !widget->isSearching(); });
    step.restart();
    find->click();
    waitUntil([&] { return !widget->isSearching(); });
    waitUntil([] { return true; });
    std::printf("search_seconds=%.4f\n", seconds(step));
    stepStall("search");

    // Apply.
    step.restart();
    window.findChild<QPushButton *>(QStringLiteral("pushButtonStart"))->click();
    waitUntil([&] { return !window.jobRunner()->isRunning(); });
    const double applySeconds = seconds(step);
    std::printf("apply_seconds=%.4f filtered=%lld\n", applySeconds,
                static_cast<long long>(window.dbHelper()->filteredRowsTotal()));
    stepStall("apply");

    // The data export of every column.
    window.exportData();
    auto *dialog = window.findChild<ExportData *>();
    if (!dialog) {
        std::fprintf(stderr, "no data export dialog\n");
        return 1;
    }
    const QString out = dir + QStringLiteral("/filtered.csv");
    dialog->setSaveFileChooser([out](QWidget *, const QString &, const QString &, const QString &) { return out; });
    dialog->findChild<WidgetPairList *>()->addValues();
    step.restart();
    dialog->generateSaveData();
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
        exportDialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        waitUntil([&] { return !window.jobRunner()->isRunning() && !exportDialog->isVisible(); });
        const double saveSeconds = seconds(timer);
        std::printf("%s_export_seconds=%.4f bytes=%lld\n", name, saveSeconds, static_cast<long long>(QFile(path).size()));
        stepStall(name);
        return saveSeconds;
    };
    double allExportSeconds = exportSeconds;

    window.exportTimeSeries();
    auto *series = window.findChild<ExportTimeSeries *>();
    const QString seriesOut = dir + QStringLiteral("/series.csv");
    series->setSaveFileChooser(chooser(seriesOut));
    series->setMessageSink(warnings);
    pick(series->findChild<WidgetPairList *>(QStringLiteral("widgetPairListTime")), {QStringLiteral("created_at")});
    pickFirst(series->findChild<WidgetPairList *>(QStringLiteral("widgetPairListFilters")));
    allExportSeconds += saveAndWait(series, "timeseries", seriesOut);

    window.exportGraph();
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

    window.exportGeo();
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
