// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/NetworkSave.h"

#include <atomic>

#include "Console.h"
#include "database/JobRunner.h"
#include "exports/GraphPseudonyms.h"
#include "exports/NetworkGraph.h"
#include "exports/StreamedGraph.h"

namespace {

// A relaxed atomic: the budget is one value read once per build, and no other data is ordered by
// it.
std::atomic<qint64> g_memoryRows{NetworkSave::DefaultMemoryRows};

// Logs the reason, copies it into `error` when given, and returns null, so callers return its
// result as is.
std::unique_ptr<GraphListing> failed(QString *error, const QString &why)
{
    Console::line(why);
    if (error)
        *error = why;
    return nullptr;
}

} // namespace

qint64 NetworkSave::memoryRows()
{
    return g_memoryRows.load(std::memory_order_relaxed);
}

void NetworkSave::setMemoryRows(qint64 rows)
{
    g_memoryRows.store(rows, std::memory_order_relaxed);
}

std::unique_ptr<GraphListing> NetworkSave::build(DBHelper &db, const NetworkRequest &request, JobContext &job,
                                                 QString *error)
{
    // Steps: the tables, each filter's share, then the passes of whichever build reads them back.
    const qint64 filled = request.sources.size() + 1;
    // Example: two filters give three fill steps, so the total is 3 + StreamedGraph::Passes.
    job.setTotal(filled + StreamedGraph::Passes);
    job.setDone(0);
    GraphTables tables;
    if (!NetworkGraph::fillTables(db, request, job, tables, error))
        return nullptr;
    const NetworkGraph::Kind kind = NetworkGraph::kindFor(request.duplicates, request.relationships);
    const qint64 rows = tables.nodeRows(db) + tables.edgeRows(db);
    std::unique_ptr<GraphListing> listing;
    // A network of exactly the budget stays in memory; only more rows go to the scratch database.
    if (rows > memoryRows()) {
        listing = StreamedGraph::build(db, tables, kind, request.options, request.pseudonyms, job.stopFlag(),
                                       &job.doneCounter());
        // Null after the stop flag was raised is a stop, not a failure: it gets no message and
        // ends at the stopped check below.
        if (!listing && !job.stopped())
            return failed(error, QStringLiteral("The network could not be built in its scratch file"));
    } else {
        auto graph = std::make_unique<NetworkGraph>(NetworkGraph::fromTables(db, tables, kind, request.options));
        // In memory the names are pseudonymised on the finished graph; the streamed build takes
        // the pseudonyms itself.
        if (request.pseudonyms && !GraphPseudonyms::apply(db, tables, *request.pseudonyms, *graph))
            return failed(error, QStringLiteral("The names could not be pseudonymised"));
        listing = std::move(graph);
    }
    if (job.stopped())
        return nullptr;
    // Sets the count to the total on both paths, because the in-memory build does not tick the
    // streamed passes.
    job.setDone(filled + StreamedGraph::Passes);
    return listing;
}
