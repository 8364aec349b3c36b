// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchTimeSeries.h"

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

#include "BenchArgs.h"
#include "BenchSearch.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/FilterGroupRows.h"
#include "exports/TimeSeries.h"
#include "exports/TimeSeriesWriter.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

namespace {

// Wall-clock seconds since the timer started, taken from its nanosecond count.
double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor time of the process: on a busy machine it moves far less than wall time.
double cpuSeconds()
{
    // The difference of two calls gives the processor seconds the process spent between them.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

// Returns 2 when the output file is missing or the column is not an input column, 1 when the
// series cannot be computed or written, and 0 after printing every timing line.
int timeseriesCommand(const BenchArgs &args)
{
    const QString column = args.option(QStringLiteral("column"));
    // With no --rule, the series uses bins of "1D".
    const QString rule = args.option(QStringLiteral("rule"), QStringLiteral("1D"));
    const QString out = args.files.value(0);
    if (out.isEmpty()) {
        std::fprintf(stderr, "timeseries needs an output file\n");
        return 2;
    }
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    FilterFactory factory(helper.get(), column);
    // The unique table must be created before any search, and the column must be among the input's
    // names.
    if (!factory.create_unique_table(false) || !factory.inputColNames().contains(column)) {
        std::fprintf(stderr, "no column %s in %s\n", qPrintable(column), qPrintable(args.db));
        return 2;
    }
    // The search patterns are built from an empty search text with every flag off.
    RegexSearches empty;
    empty.setSearchParameters(false, false, false, QString());
    empty.createRegexSearchStrings();
    QElapsedTimer timer;
    timer.start();
    factory.populate_filter_table(empty.regexSearchPatterns(), empty.regexSearchType(), QStringLiteral("OR"), false);
    std::printf("search_seconds=%.4f\n", secondsSince(timer));

    // A group of one panel, the output of the search just run; formRows and TimeSeries::compute
    // both read it.
    const std::vector<PanelOutput> group{factory.panelOutput()};
    // Counts the rows FilterGroupRows yields for the group when it forms only the column; a fresh
    // reader is built on each call.
    const auto formRows = [&] {
        qint64 rows = 0;
        FilterGroupRows formed(*helper, group, {column});
        CellRow row;
        while (formed.next(row))
            ++rows;
        return rows;
    };
    formRows(); // the first pass grows the file; the timed passes find its pages free
    timer.restart();
    double cpu = cpuSeconds();
    const qint64 rows = formRows();
    std::printf("rows=%lld form_seconds=%.4f form_cpu_seconds=%.4f\n", static_cast<long long>(rows), secondsSince(timer),
                cpuSeconds() - cpu);
    // The floor of forming: the used column of every input row, read and nothing else.
    timer.restart();
    // Baseline: a plain select of the quoted column from the quoted input table, counting rows and
    // keeping nothing.
    qint64 read = 0;
    {
        SqliteRowCursor cursor(SqlConnection::handle(helper->database()),
                               QStringLiteral("SELECT %1 FROM %2")
                                   .arg(SqlConnection::quote(column), SqlConnection::quote(helper->inputTable())));
        CellRow row;
        while (cursor.next(row))
            ++read;
    }
    std::printf("read_rows=%lld read_seconds=%.4f\n", static_cast<long long>(read), secondsSince(timer));

    // From here the wall timer and cpu cover both computing the series and writing the file, so
    // seconds and cpu_seconds include forming as well.
    timer.restart();
    cpu = cpuSeconds();
    const TimeSeries series = TimeSeries::compute(*helper, {group}, column, rule);
    // hasSeries(0) checks the first, and here the only, group.
    if (series.status != TimeSeries::Status::Ok || !series.hasSeries(0)) {
        std::fprintf(stderr, "no series: %s\n", qPrintable(series.message));
        return 1;
    }
    const ExportResult written = TimeSeriesWriter::write(series, out, {column, QStringLiteral("1_FilterName")});
    const double seconds = secondsSince(timer);
    // cpu turns from the start reading into the processor seconds used.
    cpu = cpuSeconds() - cpu;
    if (!written.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(written.message));
        return 1;
    }
    std::printf("cpu_seconds=%.4f\n", cpu);
    std::printf("bins=%lld seconds=%.4f\n", static_cast<long long>(series.binCount()), seconds);
    return 0;
}
