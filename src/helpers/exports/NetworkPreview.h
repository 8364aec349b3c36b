// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

#include "exports/NetworkLayout.h"

/// What the preview of a network draws, worked out away from the window: the layout, and for a large
/// network (above `LargeNetwork` nodes) the view on its largest connected component, node sizes by
/// degree and labels only on the `LabelledNodes` most connected nodes (the rest are shown on hover).
/// A small network is drawn as it always was: every node of area 50, every label.
struct NetworkPreviewScene {
    /// Above this many nodes a network is drawn as a large one.
    static constexpr int LargeNetwork = 3000;
    /// The nodes of a large network whose labels are always drawn.
    static constexpr int LabelledNodes = 50;
    /// The node area of a small network, in square points.
    static constexpr double NodeArea = 50.0;

    std::vector<QPointF> positions;
    /// Per node: its marker's area in square points.
    std::vector<double> areas;
    /// Per node: whether its label is drawn (else it shows on hover only).
    std::vector<bool> labelled;
    /// The part of the plane the view opens on.
    QRectF frame;
    bool large = false;
    /// False when the layout failed or was stopped.
    bool complete = false;

    /// The scene of a network of `nodes` nodes with edges `ends` (pairs of node indexes),
    /// laid out in `iterations` rounds; `progress` hears of the layout and may stop it.
    static NetworkPreviewScene make(int nodes, const std::vector<int> &ends, bool directed, int iterations,
                                    const NetworkLayout::Progress &progress = {});
    /// For each node, the number of the component it belongs to; `largest` gets the biggest one's.
    static std::vector<int> components(int nodes, const std::vector<int> &ends, int &largest);
};
