// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>

#include <functional>
#include <vector>

class NetworkGraph;

/// The force-directed (Fruchterman-Reingold) layout of a network, by igraph, from random start
/// positions, so that two layouts of the same graph differ.
///
/// Above `GridThreshold` nodes it uses igraph's grid variant, which computes repulsion only between
/// nearby nodes: the exact variant costs the square of the node count per iteration (about a minute
/// for 10,000 nodes at 50 iterations), the grid variant about a second.
namespace NetworkLayout {

constexpr int GridThreshold = 50;

/// The edge list of `graph` as the layout takes it (pairs of node indexes): one edge per parallel edge
/// of the undirected kind, one per pair of the directed kind.
std::vector<int> endsOf(const NetworkGraph &graph);

/// Which variant runs: by the node count, or one of the two whatever the count.
enum class Variant { Auto, Exact, Grid };

/// One position per node of `graph`, in its node order; `iterations` rounds of the algorithm.
/// Empty when igraph fails (the reason goes to standard output).
std::vector<QPointF> fruchtermanReingold(const NetworkGraph &graph, int iterations);

/// The same for a bare graph of `nodes` nodes and the edges `ends` (pairs of node indexes).
std::vector<QPointF> fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed, int iterations,
                                         Variant variant = Variant::Auto);
/// Tells how many of the iterations are done; returns false to stop the layout.
using Progress = std::function<bool(int done, int total)>;
/// The same in steps, reporting after each: every step continues from the last one's positions at
/// the temperature the whole run would have reached there. Empty when stopped or when igraph fails.
std::vector<QPointF> fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed, int iterations,
                                         const Progress &progress);
/// Both: steps with a listener, and the variant chosen.
std::vector<QPointF> fruchtermanReingold(int nodes, const std::vector<int> &ends, bool directed, int iterations,
                                         const Progress &progress, Variant variant);

} // namespace NetworkLayout
