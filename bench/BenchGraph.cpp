// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchGraph.h"

#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "BenchArgs.h"
#include "BenchPseudonyms.h"
#include "BenchSearch.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "database/SqlConnection.h"
#include "database/SqliteRowCursor.h"
#include "database/groups/FilterGroupRows.h"
#include "exports/GraphFileWriter.h"
#include "exports/Pseudonymiser.h"
#include "exports/GraphPresets.h"
#include "exports/NetworkGraph.h"
#include "exports/NetworkLayout.h"
#include "exports/NetworkSave.h"
#include "exports/StreamedGraph.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

namespace {

// S:T, S:T:s, S:T:t or S:T:st.
bool parseRelationships(const QStringList &texts, QList<GraphRelationship> &out)
{
    // Each text splits on ':' into two or three parts. The third part sets the source flag when it
    // contains 's' and the target flag when it contains 't', in any order. So "user:mention:st"
    // sets both, "user:mention" sets neither, and "a:b:x" is accepted with neither set. On the
    // first bad text it returns false, and earlier relationships stay in out.
    for (const QString &text : texts) {
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.size() < 2 || parts.size() > 3)
            return false;
        const QString flags = parts.value(2);
        out << GraphRelationship{parts.at(0), parts.at(1), flags.contains(QLatin1Char('s')),
                                 flags.contains(QLatin1Char('t')), QString()};
    }
    return true;
}

// Each --preset as the dialog fills it from the loaded columns.
bool presetRelationships(const QStringList &names, const QStringList &columns, QList<GraphRelationship> &out)
{
    // Stops at the first preset that fails. An empty missing means the name is unknown, and
    // otherwise it names the absent column.
    for (const QString &name : names) {
        GraphRelationship relationship;
        QString missing;
        if (!GraphPresets::relationship(name, columns, relationship, &missing)) {
            std::fprintf(stderr, "preset %s: %s\n", qPrintable(name),
                         missing.isEmpty() ? "unknown (retweet|quote|reply|mention|cohashtag|hashtag)"
                                           : qPrintable(QStringLiteral("no column ") + missing));
            return false;
        }
        out << relationship;
    }
    return true;
}

double secondsSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor time of the process: on a shared machine it shows the work apart from the waiting.
double cpuSeconds()
{
    // std::clock counts processor time for the whole process, so threads working in parallel can
    // make it exceed wall time.
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// The entries of all typed edges: the rows' pairs that made the network; -1 when the listing fails.
qint64 weightOf(const GraphListing &graph)
{
    // Adds up the weight of every typed edge. The callback returns true to keep listing, and -1
    // reports a listing that stopped early.
    qint64 weight = 0;
    const bool listed = graph.forEachTypedEdge([&weight](const GraphListing::TypedEdge &edge) {
        weight += edge.weight;
        return true;
    });
    return listed ? weight : -1;
}

// Writes the built network to `file` and prints its timings and counts; 1 when the write fails.
int writeAndReport(const GraphListing &graph, const QString &file, const QElapsedTimer &timer, double cpuStart,
                   bool pseudonymised)
{
    // Both clocks are read before the file write, so file_s and file_cpu_s are the totals minus
    // the build part.
    const double builtSeconds = secondsSince(timer);
    const double builtCpu = cpuSeconds();
    QString error;
    if (!GraphFileWriter::write(graph, file, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double seconds = secondsSince(timer);
    const double cpu = cpuSeconds();
    // The dynamic_cast reports whether the listing is a StreamedGraph, which the last line prints
    // as streamed.
    const bool streamed = dynamic_cast<const StreamedGraph *>(&graph) != nullptr;
    // The weight is listed after the file is written. This call runs inside the job, as the
    // listing of a streamed graph requires.
    const qint64 weight = weightOf(graph);
    if (weight < 0) {
        std::fprintf(stderr, "The typed edges could not be listed.\n");
        return 1;
    }
    std::printf("build_s=%.4f file_s=%.4f\n", builtSeconds, seconds - builtSeconds);
    std::printf("build_cpu_s=%.4f file_cpu_s=%.4f cpu_s=%.4f\n", builtCpu - cpuStart, cpu - builtCpu, cpu - cpuStart);
    std::printf("typed_edges=%lld weight=%lld left_out_rows=%lld undated_rows=%lld\n",
                static_cast<long long>(graph.typedEdgeCount()), static_cast<long long>(weight),
                static_cast<long long>(graph.edgeRowsLeftOut()), static_cast<long long>(graph.undatedEdgeRows()));
    std::printf("nodes=%lld edges=%lld seconds=%.4f pseudonymised=%d streamed=%d peak_rss_mb=%.1f\n",
                static_cast<long long>(graph.nodeCount()), static_cast<long long>(graph.drawnEdgeCount()), seconds,
                pseudonymised ? 1 : 0, streamed ? 1 : 0, peakRssMb());
    std::fflush(stdout);
    return 0;
}

} // namespace

int graphCommand(const BenchArgs &args)
{
    QList<GraphRelationship> relationships;
    const QStringList presets = args.options(QStringLiteral("preset"));
    // Needs exactly one output file and at least one relationship or preset. A malformed
    // --relation text also exits with 2.
    if (args.files.size() != 1 || !parseRelationships(args.options(QStringLiteral("relation")), relationships)
        || (relationships.isEmpty() && presets.isEmpty())) {
        std::fprintf(stderr, "graph needs --relation S:T[:s|:t|:st] or --preset NAME, and one output file\n");
        return 2;
    }
    std::optional<Pseudonymiser> pseudonyms = benchPseudonyms(args);
    if (!pseudonyms)
        return 2;
    // Presets are resolved after opening the data because they pick columns from the loaded input.
    // They are appended after the --relation entries.
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    if (!presetRelationships(presets, helper->getInputTableColumns(), relationships))
        return 2;
    FilterFactory factory(helper.get(), args.option(QStringLiteral("column")));
    factory.create_unique_table(false);
    RegexSearches builder;
    builder.setSearchParameters(false, false, false, args.option(QStringLiteral("search")));
    // A search text that cannot become patterns exits with 2 and prints the builder's reason.
    if (!builder.createRegexSearchStrings()) {
        std::fprintf(stderr, "%s\n", qPrintable(builder.errorString()));
        return 2;
    }
    factory.populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(), QStringLiteral("OR"), false);
    std::printf("result_rows=%lld\n", static_cast<long long>(factory.mainTableRowsTotal()));

    // The used columns: both ends of every relationship, the attributes and the time.
    QStringList used;
    for (const GraphRelationship &relationship : std::as_const(relationships))
        used << relationship.source << relationship.target;
    used << args.options(QStringLiteral("attribute"));
    if (!args.option(QStringLiteral("time")).isEmpty())
        used << args.option(QStringLiteral("time"));
    // A column shared by several relationships or attributes is read once. For example,
    // user:mention plus user:hashtag gives user, mention, hashtag.
    used.removeDuplicates();
    QElapsedTimer timer;
    // Forming the group's rows with the used columns (as the exports form groups), beside reading the
    // used columns of every input row and nothing else.
    const std::vector<PanelOutput> group{factory.panelOutput()};
    // The form pass times the group's rows with the used columns, and the read pass below reads
    // the same columns of the whole input table as a baseline.
    timer.start();
    qint64 formed = 0;
    {
        FilterGroupRows rows(*helper, group, used);
        CellRow row;
        while (rows.next(row))
            ++formed;
    }
    std::printf("form_rows=%lld form_seconds=%.4f\n", static_cast<long long>(formed), secondsSince(timer));
    timer.restart();
    qint64 read = 0;
    {
        SqliteRowCursor cursor(SqlConnection::handle(helper->database()),
                               QStringLiteral("SELECT %1 FROM %2")
                                   .arg(SqlConnection::quoteList(used), SqlConnection::quote(helper->inputTable())));
        CellRow row;
        while (cursor.next(row))
            ++read;
    }
    std::printf("read_rows=%lld read_seconds=%.4f\n", static_cast<long long>(read), secondsSince(timer));

    // The network as the export's job builds it: the graph tables through a connection of its own,
    // then the graph read back from them.
    NetworkRequest request;
    request.nodeTable = QStringLiteral("graphView_Nodes");
    request.edgeTable = QStringLiteral("graphView_Edges");
    request.relationships = relationships;
    request.attributeColumns = args.options(QStringLiteral("attribute"));
    request.timeColumn = args.option(QStringLiteral("time"));
    // A single source: the panel's row select under --name, which defaults to "FilterName".
    request.sources = {{factory.graphRowsSelect(), args.option(QStringLiteral("name"), QStringLiteral("FilterName"))}};
    request.duplicates = args.flag(QStringLiteral("multi"));
    request.options.entryTimes = args.flag(QStringLiteral("spells"));
    const bool pseudonymised = pseudonyms->isActive();
    // The Pseudonymiser is moved into a shared pointer only when active. Otherwise
    // request.pseudonyms is left unset.
    if (pseudonymised)
        request.pseudonyms = std::make_shared<Pseudonymiser>(std::move(*pseudonyms));
    timer.restart();
    // The wall timer and the CPU start are both taken here, so build and file figures include the
    // memory-rows setting and the job.
    const double cpuStart = cpuSeconds();
    const QString memoryRows = args.option(QStringLiteral("memory-rows"));
    // setMemoryRows is a static call on NetworkSave, so the setting applies to the build that
    // follows, and to any later build in this process.
    if (!memoryRows.isEmpty())
        NetworkSave::setMemoryRows(memoryRows.toLongLong());
    // A streamed listing reads its stop flag as it lists: it is written and read inside the job
    // that owns the flag.
    int status = 0;
    // The job gets its own named connection to the same database file, separate from the helper's.
    SqlConnection connection(helper->databasePath(), QStringLiteral("bench-graph"));
    JobRunner::runHere(connection.name(), [&](JobContext &job) {
        const std::unique_ptr<GraphListing> built = NetworkSave::build(*helper, request, job);
        // A null build gives status 1. Otherwise the status is that of writeAndReport, which is 1
        // on a failed write or listing.
        status = built ? writeAndReport(*built, args.files.first(), timer, cpuStart, pseudonymised) : 1;
        if (!built)
            std::fprintf(stderr, "The Graph data could not be generated.\n");
    });
    return status;
}

int layoutCommand(const BenchArgs &args)
{
    const int nodes = args.option(QStringLiteral("nodes"), QStringLiteral("10000")).toInt();
    const qint64 edges = args.option(QStringLiteral("edges"), QStringLiteral("50000")).toLongLong();
    const int iterations = args.option(QStringLiteral("iterations"), QStringLiteral("50")).toInt();
    const QString variantName = args.option(QStringLiteral("variant"), QStringLiteral("auto"));
    // An unknown --variant falls back to Auto, but the printed variant= shows the text as given.
    const NetworkLayout::Variant variant = variantName == QLatin1String("exact") ? NetworkLayout::Variant::Exact
                                           : variantName == QLatin1String("grid") ? NetworkLayout::Variant::Grid
                                                                                  : NetworkLayout::Variant::Auto;
    // Non-numeric --nodes or --iterations read as 0 and fail this check. A non-numeric --edges
    // reads as 0 and is allowed.
    if (nodes <= 0 || edges < 0 || iterations <= 0) {
        std::fprintf(stderr, "layout needs --nodes N (> 0), --edges M and --iterations I (> 0)\n");
        return 2;
    }
    // A fixed seed, 1 by default, gives the same node indices on every run, so timings compare
    // like with like.
    std::mt19937_64 random(args.option(QStringLiteral("seed"), QStringLiteral("1")).toULongLong());
    std::uniform_int_distribution<int> node(0, nodes - 1);
    // Holds 2 × edges node indices, each drawn uniformly from 0 to nodes − 1. For example, --edges
    // 3 draws six indices, and repeats and equal pairs can occur.
    std::vector<int> ends;
    ends.reserve(size_t(edges) * 2);
    for (qint64 i = 0; i < edges * 2; ++i)
        ends.push_back(node(random));
    QElapsedTimer timer;
    timer.start();
    const std::vector<QPointF> positions = NetworkLayout::fruchtermanReingold(nodes, ends, false, iterations, variant);
    const double seconds = secondsSince(timer);
    // A result with a different number of positions than nodes exits with 1 and prints nothing.
    if (positions.size() != size_t(nodes))
        return 1;
    std::printf("nodes=%d edges=%lld iterations=%d variant=%s seconds=%.4f\n", nodes, static_cast<long long>(edges),
                iterations, qPrintable(variantName), seconds);
    std::fflush(stdout);
    return 0;
}
