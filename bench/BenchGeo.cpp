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

// The command runs in three phases: it builds a text panel on --column with an empty search, times
// forming the group's point rows against a plain read of the same input columns, then writes every
// point through GeoExporter and counts those a map cannot place. The panel's tables are dropped at
// the end whether or not the export succeeded.
int geoCommand(const BenchArgs &args)
{
    const QString out = args.files.value(0);
    // A point is two columns (--lat, --lon) or one list column read in an order (--point, --order).
    GeoPointColumns columns{args.option(QStringLiteral("lat")), args.option(QStringLiteral("lon")),
                            args.option(QStringLiteral("label")), GeoPointForm::Columns};
    const QString point = args.option(QStringLiteral("point"));
    // --point overrides --lat and --lon by naming the one list column for both. It needs an
    // --order, and an absent or unknown order exits with 2.
    if (!point.isEmpty()) {
        const QString order = args.option(QStringLiteral("order"));
        if (order == QLatin1String("lonlat"))
            columns.form = GeoPointForm::LonLat;
        else if (order == QLatin1String("latlon"))
            columns.form = GeoPointForm::LatLon;
        else if (order == QLatin1String("polygon"))
            columns.form = GeoPointForm::Polygon;
        else {
            std::fprintf(stderr, "--order must be lonlat, latlon or polygon\n");
            return 2;
        }
        columns.lat = columns.lon = point;
    }
    // --column is not checked here. A missing or wrong one is caught by the input-column test
    // after the panel table is made.
    if (out.isEmpty() || columns.lat.isEmpty() || columns.lon.isEmpty()) {
        std::fprintf(stderr, "geo needs --db, --column, --lat and --lon (or --point and --order) and OUT\n");
        return 2;
    }
    DBHelper helper(args.db, QStringLiteral("Tavrick"));
    helper.setInputTable(QStringLiteral("input"));
    helper.setFilteredTable(QStringLiteral("filtered"));
    helper.setTempResults(QStringLiteral("tempResults"));
    helper.getTotalInputRows();

    // The panel: a text search for nothing, which keeps every row whose column is not NULL.
    FilterFactory factory(&helper, args.option(QStringLiteral("column")));
    // The panel's table is created first, and then the column is checked against the loaded
    // input's column names.
    if (!factory.create_unique_table(false) || !factory.inputColNames().contains(factory.dataType())) {
        std::fprintf(stderr, "no column %s in %s\n", qPrintable(factory.dataType()), qPrintable(args.db));
        return 2;
    }
    RegexSearches search;
    // With all three search options false and an empty text, the pattern keeps every row whose
    // column is not NULL.
    search.setSearchParameters(false, false, false, QString());
    search.createRegexSearchStrings();
    factory.populate_filter_table(search.regexSearchPatterns(), search.regexSearchType(), QStringLiteral("OR"), false);

    // Forming the group's point rows alone, beside reading the same columns of every input row.
    QElapsedTimer timer;
    timer.start();
    qint64 formed = 0;
    {
        GeoPointRows rows(helper, {factory.panelOutput()}, columns);
        for (GeoPoint formedPoint; rows.next(formedPoint);)
            ++formed;
    }
    const double formSeconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    qint64 read = 0;
    // The plain read uses exactly the columns the point form needs, over the whole input table
    // without the panel's filter, as a baseline for the form pass.
    const QStringList used = GeoPointRows::columnNames(columns);
    {
        SqliteRowCursor cursor(SqlConnection::handle(helper.database()),
                               QStringLiteral("SELECT %1 FROM %2")
                                   .arg(SqlConnection::quoteList(used),
                                        SqlConnection::quote(helper.inputTable())));
        for (CellRow row; cursor.next(row);)
            ++read;
    }
    // read_seconds is taken as the line is printed, after the read pass has ended.
    std::printf("form_rows=%lld form_seconds=%.4f read_rows=%lld read_seconds=%.4f\n", static_cast<long long>(formed),
                formSeconds, static_cast<long long>(read), double(timer.nsecsElapsed()) / 1e9);

    timer.restart();
    const std::string name = args.option(QStringLiteral("name"), QStringLiteral("FilterName")).toStdString();
    GeoExporter exporter(out, DataExporter::extensionOf(out));
    qint64 points = 0;
    qint64 unplaced = 0;
    // When open() fails, no rows are read, and finish() supplies the result that decides the exit
    // status.
    if (exporter.open()) {
        GeoPointRows rows(helper, {factory.panelOutput()}, columns);
        GeoPoint row;
        // The loop ends at the last row or at the first point the exporter refuses.
        while (rows.next(row) && exporter.addPoint(name, row)) {
            ++points;
            // Rows without a placeable point are still written and counted in points. unplaced
            // counts them separately.
            unplaced += isPlaceable(row) ? 0 : 1;
        }
    }
    const ExportResult result = exporter.finish();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The drops come before the result check, so the panel's tables go even when the export
    // failed.
    for (const QString &table : {factory.uniqMainTableName(), factory.frequencyTableName()})
        helper.executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return 1;
    }
    std::printf("points=%lld unplaced=%lld seconds=%.4f\n", static_cast<long long>(points), static_cast<long long>(unplaced),
                seconds);
    std::fflush(stdout);
    return 0;
}
