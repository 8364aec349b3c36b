// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSearch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "BenchArgs.h"
#include "database/DBHelper.h"
#include "database/groups/GroupKeySet.h"
#include "search/FilterChain.h"
#include "search/FilterFactory.h"
#include "search/PanelSettings.h"
#include "BenchChain.h"
#include "Global.h"
#include "search/RegexSearches.h"
#include "database/SqlConnection.h"
#include "database/WriteGate.h"

// Benchmark commands for the search panel and the filter chain, each timing the same
// FilterFactory, FilterChain and DBHelper calls the program makes. openLoaded opens the working
// database under the input, filtered and tempResults table names and counts its input rows.
// runSearch wraps the text, count and date searches with timing, optional reference and page
// timings, and dropping of its tables. contendCommand runs a search on a worker thread while the
// main thread writes through the same WriteGate, and chainCommand builds and applies filter and
// subfilter panels. Results are key=value lines on stdout; errors go to stderr with exit code 2.
std::unique_ptr<DBHelper> openLoaded(const BenchArgs &args)
{
    auto helper = std::make_unique<DBHelper>(args.db, QStringLiteral("Tavrick"));
    helper->setInputTable(QStringLiteral("input"));
    helper->setFilteredTable(QStringLiteral("filtered"));
    helper->setTempResults(QStringLiteral("tempResults"));
    helper->getTotalInputRows();
    return helper;
}

namespace {

// Wall-clock time from QElapsedTimer's nanoseconds, so it counts everything the job does, waits
// included.
double secondsOf(const std::function<void()> &job)
{
    QElapsedTimer timer;
    timer.start();
    job();
    return double(timer.nsecsElapsed()) / 1e9;
}

void printRate(const char *prefix, qint64 rows, double seconds)
{
    // A zero duration prints a rate of 0 rather than dividing by zero; 1,000,000 rows in 2.5 s
    // gives rows_per_s=400000.
    std::printf("%srows=%lld seconds=%.4f rows_per_s=%.0f\n", prefix, static_cast<long long>(rows), seconds,
                seconds > 0 ? double(rows) / seconds : 0.0);
    std::fflush(stdout);
}

void dropTable(DBHelper &helper, const QString &table)
{
    // Quoting lets any table name through, and IF EXISTS makes a second drop of the same table do
    // nothing.
    helper.executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
}

// The floor of a search's job: every input row read, all columns, and the rows whose key the search
// kept inserted into another table, in transactions of TRANSACTION_MAX_SIZE rows.
double readInsertKept(DBHelper &helper, const QString &filterTable)
{
    // A bitmap indexed by key, grown to the largest key plus one: kept keys {3, 7} give size 8
    // with bits 3 and 7 set. Negative keys are skipped.
    std::vector<bool> kept;
    QSqlQuery keys = helper.executeQuery(
        QStringLiteral("SELECT DISTINCT \"key\" FROM %1").arg(SqlConnection::quote(filterTable)));
    while (keys.next()) {
        const qint64 key = keys.value(0).toLongLong();
        if (key >= 0) {
            if (qint64(kept.size()) <= key)
                kept.resize(size_t(key) + 1);
            kept[size_t(key)] = true;
        }
    }
    // The key query is released before another connection starts writing to the same file.
    keys.finish();
    const QString copy = QStringLiteral("bench_read_insert_kept");
    dropTable(helper, copy);
    // WHERE 0 copies the input's columns and no rows.
    helper.executeQuery(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM \"input\" WHERE 0").arg(copy));
    // One placeholder for each listed input column plus one for the key, matching SELECT * of
    // input.
    const int columns = int(helper.getInputTableColumns().size()) + 1;
    QStringList marks;
    for (int c = 0; c < columns; ++c)
        marks << QStringLiteral("?");
    // A connection of its own, driven through the raw sqlite3 handle so that no DBHelper work
    // lands inside the timing.
    SqlConnection connection(helper.databasePath(), QStringLiteral("bench-reference"));
    sqlite3 *db = SqlConnection::handle(connection.database());
    const double seconds = secondsOf([&] {
        sqlite3_stmt *read = nullptr;
        sqlite3_stmt *insert = nullptr;
        // Rows come in key order, and column 0 of each row is read as its key.
        sqlite3_prepare_v2(db, "SELECT * FROM \"input\" ORDER BY \"key\"", -1, &read, nullptr);
        sqlite3_prepare_v2(db,
                           QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(copy, marks.join(QLatin1Char(',')))
                               .toUtf8()
                               .constData(),
                           -1, &insert, nullptr);
        // Inserts are grouped into transactions of TRANSACTION_MAX_SIZE rows; the last commit
        // closes the final partial batch, which is empty when the count is an exact multiple.
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        qint64 inTransaction = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(read, 0);
            // Keys outside the bitmap or not marked are read but never inserted, so the whole
            // input is always scanned.
            if (key < 0 || key >= qint64(kept.size()) || !kept[size_t(key)])
                continue;
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
            sqlite3_step(insert);
            // Reset lets the same prepared insert run for the next row.
            sqlite3_reset(insert);
            if (++inTransaction >= Global::General::TRANSACTION_MAX_SIZE) {
                sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
                inTransaction = 0;
            }
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_finalize(read);
        sqlite3_finalize(insert);
    });
    // Only the time is kept: the copy is dropped so the database is left as it was.
    dropTable(helper, copy);
    return seconds;
}

// Times the frequency list's pages after the search as the panel turns them, in pages of 100 rows:
// First, Next (median and slowest of 20 presses) and the last page.
void printPageTimes(FilterFactory &factory)
{
    constexpr int limit = 100;
    // Each turn is one show_table_view call, reported in milliseconds.
    const auto turn = [&](const QString &nav) {
        return secondsOf([&] { factory.show_table_view(nav, limit); }) * 1000.0;
    };
    const double first = turn(QStringLiteral("first"));
    std::vector<double> next;
    for (int i = 0; i < 20; ++i)
        next.push_back(turn(QStringLiteral("next")));
    // After sorting the 20 times, next[10] serves as the median and the last entry as the slowest.
    std::sort(next.begin(), next.end());
    // Moves to the last full page: 1234 distinct rows give offset 1134, and "current" then shows
    // rows 1134 to 1233; fewer than 100 rows clamp the offset to 0.
    factory.setMainTableOffset(qMax<qint64>(0, factory.uniqMainTableNamePageRows() - limit));
    const double last = turn(QStringLiteral("current"));
    std::printf("first_ms=%.2f next_ms=%.2f next_ms_max=%.2f last_ms=%.2f page_offset=%lld\n", first,
                next[next.size() / 2], next.back(), last, static_cast<long long>(factory.mainTableOffset()));
}

// Runs one population into a new filter table, prints the reference when asked, then the result
// line, and leaves the database as it found it; with --keep the filter table and its frequency
// table stay, and the result line names the filter table.
int runSearch(const BenchArgs &args, const std::function<void(FilterFactory &)> &populate)
{
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    // The panel is built on the column option, as one text panel of the window would be.
    FilterFactory factory(helper.get(), args.option(QStringLiteral("column")));
    const QString budget = args.option(QStringLiteral("tally-budget"));
    if (!budget.isEmpty())
        factory.setTallyBudget(size_t(qMax(1LL, budget.toLongLong())));
    // The filter table must exist before any population; a missing column ends the run with code
    // 2.
    if (!factory.create_unique_table(false) || !factory.inputColNames().contains(factory.dataType())) {
        std::fprintf(stderr, "no column %s in %s\n", qPrintable(factory.dataType()), qPrintable(args.db));
        return 2;
    }
    // Only the population is timed; the reference and page timings come afterwards and are not
    // included.
    const double seconds = secondsOf([&] { populate(factory); });
    if (args.option(QStringLiteral("reference")) == QLatin1String("1"))
        std::printf("reference=read-insert-kept seconds=%.4f\n", readInsertKept(*helper, factory.uniqMainTableName()));
    if (args.flag(QStringLiteral("pages")))
        printPageTimes(factory);
    // The rate divides all input rows, not the kept ones, by the search time.
    const qint64 rows = helper->inputRowsTotal();
    const bool keep = args.flag(QStringLiteral("keep"));
    std::printf("kept=%lld distinct=%lld seconds=%.4f rows_per_s=%.0f peak_rss_mb=%.1f%s\n",
                static_cast<long long>(factory.mainTableRowsTotal()),
                static_cast<long long>(factory.uniqMainTableNamePageRows()), seconds,
                seconds > 0 ? double(rows) / seconds : 0.0, peakRssMb(),
                keep ? qPrintable(QStringLiteral(" table=") + factory.uniqMainTableName()) : "");
    std::fflush(stdout);
    if (!keep) {
        // Both the filter table and its frequency table go, so repeated runs start from the same
        // database.
        for (const QString &table : {factory.uniqMainTableName(), factory.frequencyTableName()})
            dropTable(*helper, table);
    }
    return 0;
}

// One chain panel: opensGroup marks a filter panel, which starts a new group, the factory is owned
// here, and terms keep the raw search text for the saved settings.
struct ChainPanel {
    bool opensGroup = false;
    std::unique_ptr<FilterFactory> factory;
    QString terms;
    bool included = false; ///< an include-kind column: every hit is in its include list
};

// The rule that counted kept list items, as Apply ran it before: each panel's filter-table rows,
// items and all, go to tempResults, and one row of every key seen n times in a group goes, as it
// stands there, into a table shaped like filtered. Kept beside the real rule to show the rows it let
// through and what it cost; its table is dropped.
double countItemsReference(DBHelper &helper, const std::vector<ChainPanel> &panels, qint64 *kept)
{
    const QString scratch = QStringLiteral("bench_reference_filtered");
    dropTable(helper, scratch);
    // The key is the primary key, so INSERT OR REPLACE keeps one row per key even when several
    // groups let it through.
    QStringList columns{QStringLiteral("\"key\" INTEGER PRIMARY KEY")};
    for (const QString &column : helper.getInputTableColumns())
        columns << SqlConnection::quote(column);
    helper.executeQuery(QStringLiteral("CREATE TABLE %1 (%2)").arg(scratch, columns.join(QLatin1String(", "))));
    const QString temp = SqlConnection::quote(helper.tempResults());
    // Keys whose rows in tempResults number at least n. Each row counts, so a panel whose filter
    // table holds two rows for key 5 makes it pass a two-panel group even if the other panel has
    // none.
    const auto combine = [&](int n) {
        helper.executeQuery(
            QStringLiteral("INSERT OR REPLACE INTO %1 SELECT * FROM %2 GROUP BY \"key\" HAVING COUNT(*) >= ?")
                .arg(scratch, temp),
            {n});
        helper.clearTempResults();
    };
    const double seconds = secondsOf([&] {
        helper.clearTempResults();
        // The first panel opens a group while members is 0; that combine runs on an empty
        // tempResults, which yields no groups and inserts nothing.
        int members = 0;
        for (const ChainPanel &panel : panels) {
            if (panel.opensGroup) {
                combine(members);
                members = 0;
            }
            helper.executeQuery(QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                                    .arg(temp, SqlConnection::quote(panel.factory->uniqMainTableName())));
            ++members;
        }
        // The last group is combined after the loop, since no later filter panel closes it.
        combine(members);
    });
    // The count is taken after the timing, so it does not add to the reported seconds.
    QSqlQuery count = helper.executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(scratch));
    *kept = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    dropTable(helper, scratch);
    return seconds;
}

} // namespace

int searchCommand(const BenchArgs &args)
{
    // Whole words, case, regular expression, accent folding and the search text become the
    // patterns; a pattern that cannot be built exits with code 2.
    RegexSearches builder;
    builder.setSearchParameters(args.flag(QStringLiteral("words")), args.flag(QStringLiteral("case")),
                                args.flag(QStringLiteral("regex")), args.option(QStringLiteral("search")),
                                args.flag(QStringLiteral("ignore-accents")));
    if (!builder.createRegexSearchStrings()) {
        std::fprintf(stderr, "%s\n", qPrintable(builder.errorString()));
        return 2;
    }
    // OR is the default logic joining several patterns; --reset is passed on unchanged.
    const QString logic = args.option(QStringLiteral("logic"), QStringLiteral("OR"));
    const bool reset = args.flag(QStringLiteral("reset"));
    return runSearch(args, [&](FilterFactory &factory) {
        factory.setAccentFolding(builder.accentFolding());
        factory.populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), logic, reset);
    });
}

int searchCountCommand(const BenchArgs &args)
{
    // The defaults are 0 and 99; a value that is not a number parses to 0.
    const qint64 countMin = args.option(QStringLiteral("min"), QStringLiteral("0")).toLongLong();
    const qint64 countMax = args.option(QStringLiteral("max"), QStringLiteral("99")).toLongLong();
    const bool reset = args.flag(QStringLiteral("reset"));
    return runSearch(args, [&](FilterFactory &factory) {
        factory.populate_filter_table_with_count(countMin, countMax, reset);
    });
}

int searchDateCommand(const BenchArgs &args)
{
    // Both bounds must be ISO 8601 date-times; a missing or malformed one exits with code 2.
    const QDateTime from = QDateTime::fromString(args.option(QStringLiteral("from")), Qt::ISODate);
    const QDateTime to = QDateTime::fromString(args.option(QStringLiteral("to")), Qt::ISODate);
    if (!from.isValid() || !to.isValid()) {
        std::fprintf(stderr, "--from and --to take ISO 8601 date-times\n");
        return 2;
    }
    const bool reset = args.flag(QStringLiteral("reset"));
    return runSearch(args, [&](FilterFactory &factory) {
        factory.populate_filter_table_with_date(from, to, reset);
    });
}

int readColumnCommand(const BenchArgs &args)
{
    // The helper is used only for the input row count that decides the exit code.
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    SqlConnection connection(args.db, QStringLiteral("bench-read-column"));
    sqlite3 *db = SqlConnection::handle(connection.database());
    // The column name is quoted so that any loaded column can be read.
    const QByteArray statement = QStringLiteral("SELECT %1 FROM \"input\"")
                                     .arg(SqlConnection::quote(args.option(QStringLiteral("column"))))
                                     .toUtf8();
    qint64 rows = 0;
    qint64 bytes = 0;
    const double seconds = secondsOf([&] {
        sqlite3_stmt *read = nullptr;
        // A failed prepare leaves rows at 0, which gives exit code 2 unless the input is empty.
        if (sqlite3_prepare_v2(db, statement.constData(), -1, &read, nullptr) != SQLITE_OK)
            return;
        while (sqlite3_step(read) == SQLITE_ROW) {
            ++rows;
            // The value as stored, touched so that nothing is skipped.
            if (sqlite3_column_type(read, 0) == SQLITE_TEXT && sqlite3_column_text(read, 0))
                bytes += sqlite3_column_bytes(read, 0);
        }
        sqlite3_finalize(read);
    });
    std::printf("text_bytes=%lld\n", static_cast<long long>(bytes));
    printRate("", rows, seconds);
    // Success when some row was read, or when the input has no rows to read.
    return rows > 0 || helper->inputRowsTotal() == 0 ? 0 : 2;
}

int dateBoundsCommand(const BenchArgs &args)
{
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    FilterFactory factory(helper.get(), args.option(QStringLiteral("column")));
    std::pair<std::optional<ParsedDateTime>, std::optional<ParsedDateTime>> bounds;
    // Only the min/max lookup is timed; a bound that was not found prints as none.
    const double seconds = secondsOf([&] { bounds = factory.get_min_and_max_datetimes(); });
    const auto text = [](const std::optional<ParsedDateTime> &value) {
        return value ? value->toQDateTime().toString(Qt::ISODate) : QStringLiteral("none");
    };
    std::printf("earliest=%s latest=%s\n", qPrintable(text(bounds.first)), qPrintable(text(bounds.second)));
    printRate("", helper->inputRowsTotal(), seconds);
    return 0;
}

namespace {

struct BuiltSearch {
    QList<SearchPattern> patterns;
    QString type;
};

// The same builder as the search command, but without the accent option.
std::optional<BuiltSearch> buildSearch(bool words, bool matchCase, bool regex, const QString &text)
{
    RegexSearches builder;
    builder.setSearchParameters(words, matchCase, regex, text);
    if (!builder.createRegexSearchStrings()) {
        std::fprintf(stderr, "%s\n", qPrintable(builder.errorString()));
        return std::nullopt;
    }
    return BuiltSearch{builder.regexSearchPatterns(), builder.regexSearchType()};
}

// Set in the contended search's own thread: its waits for the gate are not a GUI write's.
thread_local bool t_contendedSearch = false;

// The processor time the calling thread has used: the search's own work, whatever else the machine runs.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void raiseTo(std::atomic<qint64> &maximum, qint64 value)
{
    // A compare-and-swap loop: a failed exchange reloads seen, and the loop stops once value is no
    // longer larger. With the maximum at 30 and racing values 40 and 35, it ends at 40.
    for (qint64 seen = maximum.load(); value > seen && !maximum.compare_exchange_weak(seen, value);) {
    }
}

} // namespace

int contendCommand(const BenchArgs &args)
{
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    const QString column = args.option(QStringLiteral("column"));
    const QString otherColumn = args.option(QStringLiteral("other-column"), QStringLiteral("user_screen_name"));
    const std::optional<BuiltSearch> search =
        buildSearch(args.flag(QStringLiteral("words")), args.flag(QStringLiteral("case")),
                    args.flag(QStringLiteral("regex")), args.option(QStringLiteral("search")));
    // The second panel keeps a few rows: one screen name of the generated data by default, as a
    // regular expression (TEXT2 is one).
    const std::optional<BuiltSearch> otherSearch =
        buildSearch(false, false, true, args.option(QStringLiteral("other-search"), QStringLiteral("^user7$")));
    if (!search || !otherSearch)
        return 2;
    // At least one round, even for 0 or a value that is not a number.
    const int rounds = qMax(1, args.option(QStringLiteral("rounds"), QStringLiteral("1")).toInt());

    FilterFactory searched(helper.get(), column);
    FilterFactory included(helper.get(), otherColumn);
    FilterFactory second(helper.get(), otherColumn);
    // The included panel needs its include table as well as its filter table; both columns must
    // exist in the input.
    if (!searched.create_unique_table(false) || !included.create_unique_table(false)
        || !included.createUniqIncludeTableName(false) || !second.create_unique_table(false)
        || !searched.inputColNames().contains(column) || !searched.inputColNames().contains(otherColumn)) {
        std::fprintf(stderr, "no column %s or %s in %s\n", qPrintable(column), qPrintable(otherColumn),
                     qPrintable(args.db));
        return 2;
    }
    const QString logic = QStringLiteral("OR");
    // Each run repopulates the same filter table without reset, so every round does the same work.
    const auto runSearched = [&] { searched.populate_filter_table(search->patterns, search->type, logic, false); };

    // The include panel's values: what its own search keeps.
    included.populate_filter_table(otherSearch->patterns, otherSearch->type, logic, false);
    QVariantList values;
    {
        QSqlQuery query = helper->executeQuery(QStringLiteral("SELECT DISTINCT %1 FROM %2")
                                                   .arg(SqlConnection::quote(otherColumn),
                                                        SqlConnection::quote(included.uniqMainTableName())));
        while (query.next())
            values << query.value(0);
    }
    if (values.isEmpty())
        values << QStringLiteral("none");

    // Warm the page cache, then the search alone.
    runSearched();
    double alone = 0.0;
    double contended = 0.0;
    double aloneCpu = 0.0;
    double contendedCpu = 0.0;
    qint64 keptAlone = 0;
    qint64 distinctAlone = 0;
    std::atomic<qint64> longestWaitNs{0};
    qint64 longestApplyNs = 0;
    int writes = 0;
    bool sameResult = true;
    WriteGate &gate = helper->writeGate();
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = threadCpuSeconds();
        const double seconds = secondsOf(runSearched);
        const double cpu = threadCpuSeconds() - cpuBefore;
        // Each figure is the best over all rounds: the minimum wall and processor time, alone and
        // contended.
        alone = round == 0 ? seconds : qMin(alone, seconds);
        aloneCpu = round == 0 ? cpu : qMin(aloneCpu, cpu);
        keptAlone = searched.mainTableRowsTotal();
        distinctAlone = searched.uniqMainTableNamePageRows();

        // Records the longest gate wait of any thread but the worker, that is, of the main
        // thread's writes; t_contendedSearch is thread-local, so the worker's flag does not hide
        // those waits.
        gate.setWaitObserver([&longestWaitNs](std::chrono::nanoseconds waited) {
            if (!t_contendedSearch)
                raiseTo(longestWaitNs, waited.count());
        });
        std::atomic<bool> done{false};
        double roundContended = 0.0;
        double roundCpu = 0.0;
        // The worker captures by reference; done tells the main loop to stop writing once the
        // search ends.
        std::thread worker([&] {
            t_contendedSearch = true;
            const double cpuBefore = threadCpuSeconds();
            roundContended = secondsOf(runSearched);
            roundCpu = threadCpuSeconds() - cpuBefore;
            done.store(true);
        });
        QElapsedTimer clock;
        clock.start();
        // The main thread does one write every 50 ms, sleeping in slices of at most 5 ms so that
        // it notices the search ending quickly.
        qint64 nextTick = 50;
        int turn = 0;
        int valueIndex = 0;
        while (!done.load()) {
            const qint64 now = clock.elapsed();
            if (now < nextTick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(5, nextTick - now)));
                continue;
            }
            nextTick = now + 50;
            switch (turn++ % 3) {
            case 0: {
                // An include-list add on the other column; the list starts again once it holds all.
                const bool again = valueIndex % values.size() == 0;
                included.populateTableViewIncluded({values.at(valueIndex++ % values.size())}, again);
                break;
            }
            case 1:
                second.populate_filter_table(otherSearch->patterns, otherSearch->type, logic, false);
                break;
            default: {
                // Apply of Filter(include list), SubFilter(second search), as the chain walks it.
                QElapsedTimer apply;
                apply.start();
                // The first step opens a group with the include-list output, and the second
                // narrows it with the second panel's search.
                const QList<FilterChainStep> steps{{true, included.panelOutputIncluded()},
                                                   {false, second.panelOutput()}};
                FilterChain(helper.get()).apply(steps);
                longestApplyNs = qMax(longestApplyNs, apply.nsecsElapsed());
                break;
            }
            }
            // Every kind of write counts, so writes is the total of all three.
            ++writes;
        }
        // The worker is joined before its times are read, and only then is the observer removed.
        worker.join();
        gate.setWaitObserver({});
        contended = round == 0 ? roundContended : qMin(contended, roundContended);
        contendedCpu = round == 0 ? roundCpu : qMin(contendedCpu, roundCpu);
        // The contended result must match the lone run in both kept and distinct rows; any round
        // that differs prints NO and gives exit code 1.
        sameResult = sameResult && searched.mainTableRowsTotal() == keptAlone
                     && searched.uniqMainTableNamePageRows() == distinctAlone;
    }
    std::printf("alone_seconds=%.4f contended_seconds=%.4f ratio=%.3f alone_cpu_seconds=%.4f "
                "contended_cpu_seconds=%.4f cpu_ratio=%.3f kept=%lld distinct=%lld same_result=%s "
                "apply_ms_max=%.1f filtered=%lld\n",
                alone, contended, alone > 0 ? contended / alone : 0.0, aloneCpu, contendedCpu,
                aloneCpu > 0 ? contendedCpu / aloneCpu : 0.0, static_cast<long long>(keptAlone),
                static_cast<long long>(distinctAlone), sameResult ? "yes" : "NO", double(longestApplyNs) / 1e6,
                static_cast<long long>(helper->filteredRowsTotal()));
    // The longest wait is converted from nanoseconds to whole milliseconds, rounded down.
    std::printf("longest_wait_ms=%lld writes=%d search_seconds=%.4f\n",
                static_cast<long long>(longestWaitNs.load() / 1000000), writes, contended);
    std::fflush(stdout);
    if (!args.flag(QStringLiteral("keep"))) {
        for (const FilterFactory *factory : {&searched, &included, &second}) {
            for (const QString &table : {factory->uniqMainTableName(), factory->frequencyTableName()})
                dropTable(*helper, table);
        }
        dropTable(*helper, included.uniqIncludeTableName());
    }
    return sameResult ? 0 : 1;
}

int chainCommand(const BenchArgs &args)
{
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    std::vector<ChainPanel> panels;
    // A chain written out (recipe, saved database) is one the window builds the same way: a panel on
    // an include-kind column includes every hit, as its Add button does with nothing selected.
    const bool writesChain = !args.option(QStringLiteral("recipe-out")).isEmpty()
                             || !args.option(QStringLiteral("save-db")).isEmpty();
    // Drops the tables of every panel already pushed, including the include table where one was
    // made.
    const auto cleanUp = [&] {
        for (const ChainPanel &panel : panels) {
            dropTable(*helper, panel.factory->uniqMainTableName());
            dropTable(*helper, panel.factory->frequencyTableName());
            if (panel.included)
                dropTable(*helper, panel.factory->uniqIncludeTableName());
        }
    };
    // Each extra argument reads name=column=terms; the terms take everything after the second '=',
    // so filter=text=a=b searches column text for "a=b". Names other than filter and subfilter are
    // skipped.
    for (const QString &pair : args.extra) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (name != QLatin1String("filter") && name != QLatin1String("subfilter"))
            continue;
        const QString column = pair.section(QLatin1Char('='), 1, 1);
        const QString terms = pair.section(QLatin1Char('='), 2);
        RegexSearches builder;
        builder.setSearchParameters(args.flag(QStringLiteral("words")), args.flag(QStringLiteral("case")), false,
                                    terms);
        // A filter panel opens a group and a subfilter joins the current one; included starts
        // false.
        ChainPanel panel{name == QLatin1String("filter"), std::make_unique<FilterFactory>(helper.get(), column), terms};
        if (!builder.createRegexSearchStrings() || !panel.factory->inputColNames().contains(column)
            || !panel.factory->create_unique_table(false)) {
            std::fprintf(stderr, "panel %s=%s: %s\n", qPrintable(column), qPrintable(terms),
                         builder.errorString().isEmpty() ? "no such column" : qPrintable(builder.errorString()));
            cleanUp();
            return 2;
        }
        FilterFactory &factory = *panel.factory;
        const double seconds = secondsOf([&] {
            factory.populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(),
                                          QStringLiteral("OR"), false);
        });
        // Panels are numbered from 1 in the order they were given.
        std::printf("panel=%lld %s %s kept=%lld distinct=%lld seconds=%.4f\n", static_cast<long long>(panels.size() + 1),
                    panel.opensGroup ? "filter" : "subfilter", qPrintable(column),
                    static_cast<long long>(factory.mainTableRowsTotal()),
                    static_cast<long long>(factory.uniqMainTableNamePageRows()), seconds);
        // Only a chain that is written out includes every hit of an include-kind column; otherwise
        // the panel's plain output is used.
        if (writesChain && PanelSettings::kindOf(column).startsWith(QLatin1String("include"))) {
            panel.included = factory.createUniqIncludeTableName(false);
            factory.populateTableViewIncludedAll();
        }
        panels.push_back(std::move(panel));
    }
    if (panels.empty()) {
        std::fprintf(stderr, "chain needs --filter COLUMN=TERMS or --subfilter COLUMN=TERMS\n");
        return 2;
    }
    if (args.option(QStringLiteral("reference")) == QLatin1String("1")) {
        qint64 kept = 0;
        const double seconds = countItemsReference(*helper, panels, &kept);
        std::printf("reference=count-items filtered=%lld seconds=%.4f\n", static_cast<long long>(kept), seconds);
    }
    QList<FilterChainStep> steps;
    for (const ChainPanel &panel : panels) {
        FilterFactory *factory = panel.factory.get();
        // An include panel contributes its include-list output, any other panel its search output.
        steps << FilterChainStep{panel.opensGroup, panel.included ? factory->panelOutputIncluded() : factory->panelOutput()};
    }
    if (args.option(QStringLiteral("reference")) == QLatin1String("1")) {
        // The floor: SQLite copying the same rows of input, by the same key set, in one statement.
        const GroupKeySet keys(FilterChain::groupsOf(steps));
        const QString scratch = QStringLiteral("bench_floor_filtered");
        dropTable(*helper, scratch);
        const QString columns = SqlConnection::quoteList(QStringList{QStringLiteral("key")} + helper->getInputTableColumns());
        const double floor = secondsOf([&] {
            helper->executeQuery(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3 WHERE \"key\" IN (%4)")
                                     .arg(scratch, columns, SqlConnection::quote(helper->inputTable()),
                                          keys.isEmpty() ? QStringLiteral("SELECT NULL") : keys.select()),
                                 keys.values());
        });
        dropTable(*helper, scratch);
        std::printf("floor_seconds=%.4f\n", floor);
    }
    std::optional<qint64> filtered;
    // An apply that yields no count prints filtered=0.
    const double seconds = secondsOf([&] { filtered = FilterChain(helper.get()).apply(steps); });
    if (writesChain) {
        QList<PanelSettings> chain;
        for (const ChainPanel &panel : panels) {
            // Each panel is recorded with the fields the window saves: filter type, column as
            // name, kind, terms, search flags and table names.
            PanelSettings settings;
            settings.filterType = panel.opensGroup ? QStringLiteral("Filter") : QStringLiteral("SubFilter");
            settings.name = settings.column = panel.factory->dataType();
            settings.kind = PanelSettings::kindOf(settings.column);
            settings.searched = true;
            settings.terms = panel.terms;
            settings.wholeWords = args.flag(QStringLiteral("words"));
            settings.caseSensitive = args.flag(QStringLiteral("case"));
            settings.filterTable = panel.factory->uniqMainTableName();
            if (panel.included) {
                settings.includeItems = panel.factory->includedValues();
                settings.includeTable = panel.factory->uniqIncludeTableName();
            }
            chain << settings;
        }
        // When the outputs cannot be written, the panels' tables are still dropped and the run
        // exits with code 1.
        if (!writeChainOutputs(args, *helper, chain)) {
            cleanUp();
            return 1;
        }
    }
    // The panel tables are always dropped here; the chain command has no --keep.
    cleanUp();
    std::printf("filtered=%lld seconds=%.4f\n", static_cast<long long>(filtered.value_or(0)), seconds);
    std::fflush(stdout);
    return 0;
}
