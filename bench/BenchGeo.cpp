// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchGeo.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

#include "BenchArgs.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "exports/DataExporter.h"
#include "exports/GeoExporter.h"
#include "database/groups/GeoPointRows.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

int geoCommand(const BenchArgs &args)
{
    const QString out = args.files.value(0);
    const QString lat = args.option(QStringLiteral("lat"));
    const QString lon = args.option(QStringLiteral("lon"));
    if (out.isEmpty() || lat.isEmpty() || lon.isEmpty()) {
        std::fprintf(stderr, "geo needs --db, --column, --lat, --lon and OUT\n");
        return 2;
    }
    DBHelper helper(args.db, QStringLiteral("Tavrick"));
    helper.setInputTable(QStringLiteral("input"));
    helper.setFilteredTable(QStringLiteral("filtered"));
    helper.setTempResults(QStringLiteral("tempResults"));
    helper.getTotalInputRows();

    // The panel: a text search for nothing, which keeps every row whose column is not NULL.
    FilterFactory factory(&helper, args.option(QStringLiteral("column")));
    if (!factory.create_unique_table(false) || !factory.inputColNames().contains(factory.dataType())) {
        std::fprintf(stderr, "no column %s in %s\n", qPrintable(factory.dataType()), qPrintable(args.db));
        return 2;
    }
    RegexSearches search;
    search.setSearchParameters(false, false, false, QString());
    search.createRegexSearchStrings();
    factory.populate_filter_table(search.regexSearchPatterns(), search.regexSearchType(), QStringLiteral("OR"), false);

    // Forming the group's point rows alone, beside reading the same columns of every input row.
    const QString label = args.option(QStringLiteral("label"));
    QElapsedTimer timer;
    timer.start();
    qint64 formed = 0;
    {
        const std::unique_ptr<GeoPointRows> rows = helper.getGeo({factory.panelOutput()}, lat, lon, label);
        for (GeoPoint point; rows->next(point);)
            ++formed;
    }
    const double formSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    qint64 read = 0;
    QStringList used{lat, lon};
    if (!label.isEmpty())
        used << label;
    used << QStringLiteral("key");
    {
        SqliteRowCursor cursor(SqlConnection::handle(helper.database()),
                               QStringLiteral("SELECT %1 FROM %2")
                                   .arg(SqlConnection::quoteList(used),
                                        SqlConnection::quote(helper.inputTable())));
        for (CellRow row; cursor.next(row);)
            ++read;
    }
    std::printf("form_rows=%lld form_seconds=%.4f read_rows=%lld read_seconds=%.4f\n", static_cast<long long>(formed),
                formSeconds, static_cast<long long>(read), double(timer.nsecsElapsed()) / 1e9);

    timer.restart();
    const std::string name = args.option(QStringLiteral("name"), QStringLiteral("FilterName")).toStdString();
    GeoExporter exporter(out, DataExporter::extensionOf(out));
    qint64 points = 0;
    if (exporter.open()) {
        const std::unique_ptr<GeoPointRows> rows =
            helper.getGeo({factory.panelOutput()}, lat, lon, label);
        GeoPoint point;
        while (rows->next(point) && exporter.addPoint(name, point))
            ++points;
    }
    const ExportResult result = exporter.finish();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (const QString &table : {factory.uniqMainTableName(), factory.frequencyTableName()})
        helper.executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return 1;
    }
    std::printf("points=%lld seconds=%.4f\n", static_cast<long long>(points), seconds);
    std::fflush(stdout);
    return 0;
}
