// SPDX-License-Identifier: GPL-3.0-or-later
// The time-series, network and map saves as the window's jobs run them: through a connection of
// their own, and a raised stop flag (Cancel) leaves the target as it was and nothing beside it.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <functional>

#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "database/SqlConnection.h"
#include "exports/DataExporter.h"
#include "exports/GeoExporter.h"
#include "exports/GraphFileWriter.h"
#include "exports/NetworkGraph.h"
#include "exports/TimeSeries.h"
#include "exports/TimeSeriesWriter.h"
#include "WorkingDatabaseFixture.h"

namespace {

const QByteArray kOld = "the file saved before\n";

// Every row of the input, as a panel that keeps all.
PanelOutput everyRow()
{
    return PanelOutput{QStringLiteral("SELECT \"key\" FROM \"input\""), {}};
}

// A job's work: the save of one export kind to `path`, as its dialog's job runs it, `formed` told
// between forming and writing where the two are apart. True when it says it wrote the file.
using Save = std::function<bool(DBHelper &db, const QString &path, JobContext &job, const std::function<void()> &formed)>;

bool saveTimeSeries(DBHelper &db, const QString &path, JobContext &job, const std::function<void()> &formed)
{
    const TimeSeries series = TimeSeries::compute(db, {{everyRow()}}, QStringLiteral("date"), QStringLiteral("1D"), &job);
    if (series.status != TimeSeries::Status::Ok)
        return false;
    formed();
    return TimeSeriesWriter::write(series, path, {QStringLiteral("date"), QStringLiteral("1_all")},
                                   DataExporter::extensionOf(path), job.stopFlag())
        .ok;
}

bool saveNetwork(DBHelper &db, const QString &path, JobContext &job, const std::function<void()> &formed)
{
    NetworkRequest request;
    request.nodeTable = QStringLiteral("graphView_Nodes");
    request.edgeTable = QStringLiteral("graphView_Edges");
    request.relationships = {GraphRelationship{QStringLiteral("user"), QStringLiteral("mention"), false, false, QString()}};
    request.sources = {{QStringLiteral("SELECT * FROM \"input\""), QStringLiteral("all")}};
    const std::optional<NetworkGraph> graph = NetworkGraph::build(db, request, job);
    if (graph)
        formed();
    return graph && graph->nodes().size() == 3 && GraphFileWriter::write(*graph, path, nullptr, job.stopFlag());
}

bool saveMap(DBHelper &db, const QString &path, JobContext &job, const std::function<void()> &)
{
    const GeoPointColumns columns{QStringLiteral("lat"), QStringLiteral("lon"), QStringLiteral("user"), GeoPointForm::Columns};
    const GeoExporter::Written written = GeoExporter::exportGroups(db, {GeoExporter::Group{"all", {everyRow()}}}, columns,
                                                                   path, DataExporter::extensionOf(path), {}, job);
    return written.result.ok && written.rows == 3;
}

} // namespace

Q_DECLARE_METATYPE(Save)

class TestExportJobs : public QObject
{
    Q_OBJECT

private slots:
    void cancelledSaveLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<Save>("save");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cancelAt"); // empty: not cancelled
        struct Kind {
            const char *name;
            Save save;
            QStringList files;
            QStringList cancelAt;
        };
        // The map writes as it reads: its rows are formed and written in one pass.
        const QList<Kind> kinds{{"time series", saveTimeSeries, {"ts.csv", "ts.xlsx"}, {"forming", "writing"}},
                                {"network", saveNetwork, {"net.gexf", "net.gv"}, {"forming", "writing"}},
                                {"map", saveMap, {"map.geojson", "map.xls", "map.csv"}, {"forming"}}};
        for (const Kind &kind : kinds) {
            for (const QString &file : kind.files) {
                for (const QString &at : kind.cancelAt)
                    QTest::addRow("%s to %s, cancelled %s", kind.name, qPrintable(file), qPrintable(at))
                        << kind.save << file << at;
                QTest::addRow("%s to %s, to its end", kind.name, qPrintable(file)) << kind.save << file << QString();
            }
        }
    }

    void cancelledSaveLeavesTheTargetAsItWas()
    {
        QFETCH(Save, save);
        QFETCH(QString, file);
        QFETCH(QString, cancelAt);
        const bool cancel = !cancelAt.isEmpty();
        WorkingDatabaseFixture fx;
        fx.fillInput({"date", "user", "mention", "lat", "lon"},
                     {{"2018-10-10 20:19", "ann", "bob", 48.1, 11.5},
                      {"2018-10-11 08:00", "bob", "cy", -33.9, 151.2},
                      {"2018-10-12 09:00", "ann", "cy", 40.7, -74.0}});
        const QString path = fx.writeFile(file, kOld);
        const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
        bool saved = false;
        {
            // The job's own connection, as the runner opens one on its thread.
            SqlConnection connection(fx.db()->databasePath(), QStringLiteral("export-job-test"));
            std::atomic<bool> stop{cancelAt == QLatin1String("forming")};
            std::atomic<qint64> done{0};
            std::atomic<qint64> total{0};
            JobContext job(connection.name(), stop, done, total);
            saved = save(*fx.db(), path, job, [&] {
                if (cancelAt == QLatin1String("writing"))
                    stop = true;
            });
        }
        QCOMPARE(saved, !cancel);
        QFile target(path);
        QVERIFY(target.open(QIODevice::ReadOnly));
        if (cancel)
            QCOMPARE(target.readAll(), kOld);
        else
            QVERIFY(target.readAll() != kOld);
        // Nothing left beside it: no temporary file of the writer, no second file.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), before);
    }

    // A cancelled job tells its end as cancelled, and the runner takes the next job at once.
    void runnerReportsACancelledJobAndTakesTheNext()
    {
        WorkingDatabaseFixture fx;
        fx.fillInput({"date"}, {{"2018-10-10"}});
        JobRunner runner(fx.db());
        std::atomic<bool> release{false};
        QList<bool> ends;
        QVERIFY(runner.start(
            QStringLiteral("waits"),
            [&release](JobContext &job) {
                while (!job.stopped() && !release.load())
                    QThread::msleep(1);
            },
            [&ends](bool cancelled) { ends << cancelled; }));
        QVERIFY(runner.isRunning());
        QVERIFY(!runner.start(QStringLiteral("second"), [](JobContext &) {}));
        runner.cancel();
        runner.wait();
        QCOMPARE(ends, QList<bool>{true});
        QVERIFY(!runner.isRunning());
        // The end may start the next job: it meets an idle runner.
        QVERIFY(runner.start(QStringLiteral("third"), [](JobContext &) {},
                             [&](bool cancelled) {
                                 ends << cancelled;
                                 release = true;
                                 QVERIFY(runner.start(QStringLiteral("chained"), [](JobContext &) {},
                                                      [&ends](bool again) { ends << again; }));
                             }));
        runner.wait();
        runner.wait();
        QCOMPARE(ends, (QList<bool>{true, false, false}));
    }
};

QTEST_MAIN(TestExportJobs)
#include "tst_ExportJobs.moc"
