// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/NetworkLayout.h"

#include <igraph/igraph.h>

#include <cmath>
#include <mutex>

#include "Console.h"
#include "exports/NetworkGraph.h"

namespace {

// igraph's own handler aborts the process on an error: ours reports it and lets the call fail.
void reportError(const char *reason, const char *file, int line, igraph_error_t error)
{
    // Prints igraph's reason, the source file and line it gives, and igraph's own text for the
    // error code, on one console line.
    Console::line(QStringLiteral("igraph: %1 (%2:%3, %4)")
                      .arg(QString::fromUtf8(reason), QString::fromUtf8(file))
                      .arg(line)
                      .arg(QString::fromUtf8(igraph_strerror(error))));
    // This handler returns instead of aborting, so it must free what igraph registered on its
    // finally stack; the failing igraph call then returns its error code to the caller.
    IGRAPH_FINALLY_FREE();
}

void installErrorHandler()
{
    // call_once sets the handlers once per process, even when layouts start on several threads
    // together; warnings are dropped.
    static std::once_flag once;
    std::call_once(once, [] {
        igraph_set_error_handler(reportError);
        igraph_set_warning_handler(igraph_warning_handler_ignore);
    });
}

} // namespace

std::vector<int> NetworkLayout::endsOf(const NetworkGraph &graph)
{
    // Two entries per edge of edges(), its pair's from then to, so edge k's ends sit at 2k and
    // 2k+1; a pair with several parallel edges appears once per edge.
    std::vector<int> ends;
    ends.reserve(graph.edges().size() * 2);
    for (const NetworkGraph::Edge &edge : graph.edges()) {
        const NetworkGraph::Pair &pair = graph.pairs()[size_t(edge.pair)];
        ends.push_back(pair.from);
        ends.push_back(pair.to);
    }
    return ends;
}

std::vector<QPointF> NetworkLayout::fruchtermanReingold(const NetworkGraph &graph, int iterations)
{
    return fruchtermanReingold(int(graph.nodes().size()), endsOf(graph), graph.directed(), iterations);
}

std::vector<QPointF> NetworkLayout::fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed,
                                                        int iterations, Variant variant)
{
    return fruchtermanReingold(nodes, ends, directed, iterations, Progress(), variant);
}

std::vector<QPointF> NetworkLayout::fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed,
                                                        int iterations, const Progress &progress)
{
    return fruchtermanReingold(nodes, ends, directed, iterations, progress, Variant::Auto);
}

std::vector<QPointF> NetworkLayout::fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed,
                                                        int iterations, const Progress &progress, Variant variant)
{
    // Done before any igraph call, so a failing call hands back an error code instead of ending
    // the process.
    installErrorHandler();
    std::vector<QPointF> positions;
    // Zero or a negative node count gives no positions.
    if (nodes <= 0)
        return positions;
    igraph_vector_int_t edgeList;
    if (igraph_vector_int_init(&edgeList, igraph_integer_t(ends.size())) != IGRAPH_SUCCESS)
        return positions;
    for (size_t i = 0; i < ends.size(); ++i)
        VECTOR(edgeList)[igraph_integer_t(i)] = ends[i];
    igraph_t graph;
    igraph_matrix_t result;
    bool made = igraph_create(&graph, &edgeList, nodes, directed) == IGRAPH_SUCCESS;
    // The input vector is freed at once, whether or not the graph was made; the graph keeps its
    // own edges.
    igraph_vector_int_destroy(&edgeList);
    if (!made)
        return positions;
    if (igraph_matrix_init(&result, 0, 0) == IGRAPH_SUCCESS) {
        // The start temperature igraph's own interfaces use: a tenth of the square root of the node count.
        const bool useGrid = variant == Variant::Grid || (variant == Variant::Auto && nodes > GridThreshold);
        // The grid variant runs when asked for, or under Auto above GridThreshold nodes; Exact
        // never uses it. Example: 100 nodes give a start temperature of 1.0.
        const igraph_layout_grid_t grid = useGrid ? IGRAPH_LAYOUT_GRID : IGRAPH_LAYOUT_NOGRID;
        const double startTemperature = std::sqrt(double(nodes)) / 10.0;
        // Without a listener one run; with one, ten steps, each starting where the run's linear
        // cooling would be, so that the listener hears of progress and can stop the work.
        const int steps = progress ? std::min(10, iterations) : 1;
        // Any failed or stopped step ends the loop and leaves positions empty.
        bool laidOut = true;
        int done = 0;
        for (int step = 0; step < steps && laidOut; ++step) {
            // Each step takes what brings the running total to (step + 1) / steps of the
            // iterations: 25 in 10 steps run 2, 3, 2, 3, 2, 3, 2, 3, 2, 3. After 5 are done the
            // temperature is 0.8 of the start.
            const int count = iterations * (step + 1) / steps - done;
            const double temperature = startTemperature * (1.0 - double(done) / double(iterations));
            // step > 0 is igraph's seed flag: the first step starts from random positions, every
            // later one from the matrix the last step left. The null arguments leave the edges
            // unweighted and the positions unbounded.
            laidOut = igraph_layout_fruchterman_reingold(&graph, &result, step > 0, count, temperature, grid, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr)
                      == IGRAPH_SUCCESS;
            done += count;
            // A listener returning false counts as a failure, so a stopped layout gives no
            // positions either.
            if (laidOut && progress && !progress(done, iterations))
                laidOut = false;
        }
        if (laidOut) {
            // Row i of the matrix holds node i's x and y, so positions follow the input's node
            // order.
            positions.reserve(size_t(nodes));
            for (igraph_integer_t i = 0; i < nodes; ++i)
                positions.emplace_back(MATRIX(result, i, 0), MATRIX(result, i, 1));
        }
        // Freed only on the path where its init succeeded; the graph is freed on both paths below.
        igraph_matrix_destroy(&result);
    }
    igraph_destroy(&graph);
    return positions;
}
