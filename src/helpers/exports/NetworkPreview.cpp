// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/NetworkPreview.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Marker areas of a large network: the least connected node small, the most connected large.
constexpr double kSmallestArea = 12.0;
constexpr double kLargestArea = 400.0;

// Walks up the union-find forest to the set's root, pointing each visited node at its grandparent
// on the way, so later walks are shorter.
int rootOf(std::vector<int> &parent, int node)
{
    while (parent[size_t(node)] != node) {
        parent[size_t(node)] = parent[size_t(parent[size_t(node)])];
        node = parent[size_t(node)];
    }
    return node;
}

// With wanted below 0 every position counts and component is never read, so an empty vector may be
// passed.
QRectF boundsOf(const std::vector<QPointF> &positions, const std::vector<int> &component, int wanted)
{
    // By hand: QRectF::united ignores the empty rectangle of a single point.
    double left = 0;
    // Starts from the first counted point, since `any` is false until then; with no point counted
    // all four stay 0.
    double right = 0;
    double top = 0;
    double bottom = 0;
    bool any = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (wanted >= 0 && component[i] != wanted)
            continue;
        const QPointF &p = positions[i];
        left = any ? std::min(left, p.x()) : p.x();
        right = any ? std::max(right, p.x()) : p.x();
        top = any ? std::min(top, p.y()) : p.y();
        bottom = any ? std::max(bottom, p.y()) : p.y();
        any = true;
    }
    // A margin of a twentieth, and some room around a lone node.
    const double dx = std::max((right - left) * 0.05, 1.0);
    const double dy = std::max((bottom - top) * 0.05, 1.0);
    // Example: x from 0 to 40 gives dx = 2, so the frame runs from -2 to 42; a lone point gets 1
    // on each side.
    return QRectF(QPointF(left - dx, top - dy), QPointF(right + dx, bottom + dy));
}

} // namespace

std::vector<int> NetworkPreviewScene::components(int nodes, const std::vector<int> &ends, int &largest)
{
    // A negative count gives an empty forest and an empty result.
    std::vector<int> parent(size_t(std::max(nodes, 0)));
    std::iota(parent.begin(), parent.end(), 0);
    // Reads ends in pairs; an odd last entry is ignored. Every entry must be a valid node index.
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        const int a = rootOf(parent, ends[i]);
        const int b = rootOf(parent, ends[i + 1]);
        // The larger root is hung under the smaller, so every component's root is its smallest
        // node index.
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
    std::vector<int> sizes(parent.size(), 0);
    std::vector<int> component(parent.size());
    largest = -1;
    // A component's number is that smallest index, so numbers are not consecutive.
    for (int node = 0; node < nodes; ++node) {
        component[size_t(node)] = rootOf(parent, node);
        const int size = ++sizes[size_t(component[size_t(node)])];
        // Changes only on a strictly bigger size, so of two equal components the one first
        // reaching that size stays largest; with no nodes largest stays -1.
        if (largest < 0 || size > sizes[size_t(largest)])
            largest = component[size_t(node)];
    }
    return component;
}

NetworkPreviewScene NetworkPreviewScene::make(int nodes, const std::vector<int> &ends, bool directed, int iterations,
                                              const NetworkLayout::Progress &progress)
{
    NetworkPreviewScene scene;
    scene.positions = NetworkLayout::fruchtermanReingold(nodes, ends, directed, iterations, progress);
    // Complete only when every node got a position; zero nodes count as complete and leave an
    // empty scene.
    scene.complete = int(scene.positions.size()) == nodes;
    if (!scene.complete || nodes == 0)
        return scene;
    // Up to LargeNetwork nodes, every node gets the same area and a label, and the frame takes in
    // every node.
    scene.large = nodes > LargeNetwork;
    if (!scene.large) {
        scene.areas.assign(size_t(nodes), NodeArea);
        scene.labelled.assign(size_t(nodes), true);
        scene.frame = boundsOf(scene.positions, {}, -1);
        return scene;
    }
    // Each end adds one to its node, so a self-loop adds two.
    std::vector<int> degree(size_t(nodes), 0);
    for (const int end : ends)
        ++degree[size_t(end)];
    // The divisor is at least 1, so a network without edges gets the smallest area on every node.
    const int most = std::max(1, *std::max_element(degree.begin(), degree.end()));
    scene.areas.resize(size_t(nodes));
    // Area grows with the square root of the degree's share of the most: with most 100, degree 25
    // gives 12 + 388 × 0.5 = 206, degree 0 gives 12, degree 100 gives 400.
    for (size_t i = 0; i < degree.size(); ++i)
        scene.areas[i] = kSmallestArea + (kLargestArea - kSmallestArea) * std::sqrt(double(degree[i]) / most);
    std::vector<int> order(static_cast<size_t>(nodes));
    std::iota(order.begin(), order.end(), 0);
    const size_t kept = std::min(order.size(), size_t(LabelledNodes));
    // Only the first `kept` places are sorted, by degree high to low; among equal degrees which
    // nodes make the cut is not fixed.
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(kept), order.end(),
                      [&degree](int a, int b) { return degree[size_t(a)] > degree[size_t(b)]; });
    scene.labelled.assign(size_t(nodes), false);
    for (size_t i = 0; i < kept; ++i)
        scene.labelled[size_t(order[i])] = true;
    int largest = -1;
    const std::vector<int> component = components(nodes, ends, largest);
    // A large network's view opens on its largest component alone; the other nodes can fall
    // outside the frame.
    scene.frame = boundsOf(scene.positions, component, largest);
    return scene;
}
