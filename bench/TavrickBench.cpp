// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench: runs the program's real core headless on generated data and prints throughput.
//
//   tavrick-bench generate --count N [--seed S] OUT
//   tavrick-bench load --format json|bson|excel|csv|tsv --db PATH [--header H]... [--no-digest] [--skip-repeated FIELD] FILE...
//                                                      (skipped=: records left out; duplicates=: of them, repeats of FIELD)
//   tavrick-bench insert-only --format F --db PATH [--header H]... FILE...   (reference: SQLite alone)
//   tavrick-bench count --format F FILE...                                 (the progress counting pass)
//   tavrick-bench collect --api-base URL --stream-base URL ...         (one collector worker, BenchCollect.h)
//   tavrick-bench search|search-count|search-date|read-column|date-bounds --db PATH --column C ...
//                                                      (the filter searches, see BenchSearch.h; --keep)
//   tavrick-bench contend --db PATH --column C --search TEXT   (a search beside GUI writes)
//   tavrick-bench graph|layout ...                    (the network export and its layout, see BenchGraph.h)
//   tavrick-bench timeseries --db PATH --column C --rule NU OUT   (see BenchTimeSeries.h)
//   tavrick-bench geo --db PATH --column C (--lat LAT --lon LON | --point P --order lonlat|latlon|polygon)
//                     [--label L] [--name F] OUT
//                                                      (the map export of one group, see BenchGeo.h)
//   tavrick-bench chain --db PATH [--words] [--case] (--filter COLUMN=TERMS | --subfilter COLUMN=TERMS)...
//                                                      (the searches of a chain, then Apply)
//        [--recipe-out FILE] [--save-db FILE]               (also the recipe, the saved database with its chain)
//   tavrick-bench recipe --db PATH FILE                    (a recipe's panels built, searched and applied)
//   tavrick-bench restore --db SAVED [--work PATH]         (a saved database imported with its chain)
//
// Each prints, last, one line of key=value pairs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchArgs.h"
#include "BenchCollect.h"
#include "BenchExport.h"
#include "BenchGraph.h"
#include "BenchGeo.h"
#include "BenchSearch.h"
#include "BenchChain.h"
#include "BenchTimeSeries.h"
#include "BsonRowReader.h"
#include "CsvReader.h"
#include "database/DBHelper.h"
#include "ExcelRowReader.h"
#include "Global.h"
#include "HeaderNames.h"
#include "loading/JsonFieldTree.h"
#include "JsonlRowReader.h"
#include "database/RecordInserter.h"
#include "database/SqlConnection.h"
#include "database/StepTracker.h"
#include "TweetGenerator.h"
#include "database/FileDigester.h"
#include "loading/WorkThreadLoadData.h"

namespace {

void printResult(const QString &prefix, qint64 rows, double seconds, const QString &suffix = QString())
{
    std::printf("%srows=%lld seconds=%.4f rows_per_s=%.0f peak_rss_mb=%.1f%s\n", qPrintable(prefix),
                static_cast<long long>(rows), seconds, seconds > 0 ? rows / seconds : 0.0, peakRssMb(),
                qPrintable(suffix));
    std::fflush(stdout);
}

QString ftypeOf(const QString &format)
{
    return format == QLatin1String("json") ? QStringLiteral("jsonl") : format;
}

/// The headers a load would use: given ones, else every leaf path of the JSON or BSON files
/// (the field dialog's merge), else the spreadsheet header discovery of the main window.
QStringList headersFor(const BenchArgs &args)
{
    if (!args.headers.isEmpty())
        return args.headers;
    if (args.format == QLatin1String("json") || args.format == QLatin1String("bson")) {
        JsonFieldTree tree;
        const bool bson = args.format == QLatin1String("bson");
        if (bson)
            tree.readBsonFiles(args.files);
        else
            tree.readJsonFiles(args.files);
        return tree.leafPaths(bson ? QStringLiteral("~") : QStringLiteral("_"));
    }
    const HeaderNames::Result found = args.format == QLatin1String("excel") ? HeaderNames::excelHeaders(args.files)
                                                                            : HeaderNames::csvHeaders(args.files);
    if (!found.ok)
        std::fprintf(stderr, "%s: %s\n", qPrintable(found.failedPath), qPrintable(found.errorString));
    return found.names;
}

std::unique_ptr<RowReader> readerFor(const BenchArgs &args, const QStringList &headers, const QString &file)
{
    if (args.format == QLatin1String("json"))
        return std::make_unique<JsonlRowReader>(headers);
    if (args.format == QLatin1String("bson"))
        return std::make_unique<BsonRowReader>(headers);
    if (args.format == QLatin1String("excel"))
        return ExcelRowReader::forFile(file);
    return std::make_unique<CsvReader>(args.format == QLatin1String("csv") ? ',' : '\t');
}

int generate(const BenchArgs &args)
{
    std::ofstream out(args.files.value(0).toStdString(), std::ios::binary);
    if (!out)
        return 2;
    TweetGenerator generator(args.seed);
    std::string line;
    for (qint64 i = 0; i < args.count; ++i) {
        line.clear();
        generator.appendRecord(line);
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return out ? 0 : 2;
}

DBHelper *openHelper(const QString &db)
{
    auto *helper = new DBHelper(db, QStringLiteral("Tavrick"));
    helper->setInputTable(QStringLiteral("input"));
    helper->setFilteredTable(QStringLiteral("filtered"));
    helper->setTempResults(QStringLiteral("tempResults"));
    helper->dropTables();
    return helper;
}

int load(const BenchArgs &args)
{
    const QStringList headers = headersFor(args);
    std::printf("columns=%lld\n", static_cast<long long>(headers.size()));
    std::unique_ptr<DBHelper> helper(openHelper(args.db));
    // --no-digest: the same load without the files' SHA-256, to measure what digesting adds.
    FileDigester::setEnabled(!args.flag(QStringLiteral("no-digest")));
    QElapsedTimer timer;
    timer.start();
    WorkThreadLoadData worker(helper.get(), args.files, headers, args.format);
    const QString once = args.option(QStringLiteral("skip-repeated"));
    if (!once.isEmpty() && WorkThreadLoadData::columnOfField(headers, once).isEmpty()) {
        std::fprintf(stderr, "--skip-repeated: the load has no field %s\n", qPrintable(once));
        return 2;
    }
    worker.setOnceField(once);
    worker.start();
    worker.wait();
    // Records the readers or the database left out, from the load's own report (the window's copy
    // comes by a queued call that this program never runs); duplicates are among them.
    const LoadReport report = worker.report();
    QString counts = QStringLiteral(" skipped=%1").arg(report.leftOutCount());
    if (!once.isEmpty())
        counts += QStringLiteral(" duplicates=%1").arg(report.leftOutCount(LoadReport::Kind::Duplicate));
    printResult(QString(), helper->inputRowsTotal(), timer.nsecsElapsed() / 1e9, counts);
    return 0;
}

int insertOnly(const BenchArgs &args)
{
    const QStringList headers = headersFor(args);
    std::vector<CellRow> rows;
    for (const QString &file : args.files) {
        std::unique_ptr<RowReader> reader = readerFor(args, headers, file);
        if (!reader || !reader->open(file))
            continue;
        CellRow row;
        // The first record of a CSV, TSV or Excel file is its header, which a load does not store.
        bool header = args.format != QLatin1String("json") && args.format != QLatin1String("bson");
        for (RowReader::Status s; (s = reader->next(row)) != RowReader::Status::End && s != RowReader::Status::Error;) {
            if (s == RowReader::Status::Row && !std::exchange(header, false))
                rows.push_back(row);
        }
    }
    std::unique_ptr<DBHelper> helper(openHelper(args.db));
    SqlConnection connection(args.db, QStringLiteral("insert-only"));
    helper->setInputHeaders(headers);
    helper->createInputTable(connection.name());
    QElapsedTimer timer;
    timer.start();
    RecordInserter inserter(SqlConnection::handle(connection.database()),
                            QStringLiteral("INSERT INTO \"input\" (%1) VALUES (%2)")
                                .arg(helper->inputColumnList(), helper->inputPlaceholders()),
                            static_cast<int>(headers.size()));
    inserter.execute("begin");
    qint64 inTransaction = 0;
    for (const CellRow &row : rows) {
        inserter.insert(row);
        if (++inTransaction >= Global::General::TRANSACTION_MAX_SIZE) {
            inserter.execute("commit");
            inserter.execute("begin");
            inserter.prepare();
            inTransaction = 0;
        }
    }
    inserter.execute("commit");
    printResult(QString(), static_cast<qint64>(rows.size()), timer.nsecsElapsed() / 1e9);
    return 0;
}

int count(const BenchArgs &args)
{
    QElapsedTimer timer;
    timer.start();
    StepTracker tracker(args.files, 0, 100, ftypeOf(args.format));
    printResult(QString(), tracker.maxRows, timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BenchArgs args;
    QString error;
    if (!args.parse(app.arguments(), &error)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(error), BenchArgs::usage());
        return 2;
    }
    const std::map<QString, std::function<int(const BenchArgs &)>> commands{
        {QStringLiteral("generate"), generate},
        {QStringLiteral("load"), load},
        {QStringLiteral("insert-only"), insertOnly},
        {QStringLiteral("count"), count},
        {QStringLiteral("export"), exportCommand}, {QStringLiteral("read"), readCommand}, {QStringLiteral("xlsx-only"), xlsxOnlyCommand},
        {QStringLiteral("search"), searchCommand},
        {QStringLiteral("search-count"), searchCountCommand},
        {QStringLiteral("search-date"), searchDateCommand},
        {QStringLiteral("read-column"), readColumnCommand},
        {QStringLiteral("date-bounds"), dateBoundsCommand},
        {QStringLiteral("contend"), contendCommand},
        {QStringLiteral("graph"), graphCommand},
        {QStringLiteral("layout"), layoutCommand},
        {QStringLiteral("timeseries"), timeseriesCommand},
        {QStringLiteral("geo"), geoCommand},
        {QStringLiteral("chain"), chainCommand},
        {QStringLiteral("recipe"), recipeCommand},
        {QStringLiteral("restore"), restoreCommand},
        {QStringLiteral("collect"), collectCommand},
    };
    const auto command = commands.find(args.command);
    if (command == commands.end()) {
        std::fprintf(stderr, "unknown command %s\n%s", qPrintable(args.command), BenchArgs::usage());
        return 2;
    }
    return command->second(args);
}
