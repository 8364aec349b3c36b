// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CellValue.h"

/// What a network file is written from: the graph's facts, then its nodes, its drawn edges and its
/// typed edges, each handed over one at a time in the order the file lists them. A graph held in
/// memory lists its vectors; a graph too large for memory lists rows of a scratch database, so a
/// writer never needs the whole graph at once.
class GraphListing
{
public:
    /// The time of a node or edge without any readable time.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    struct Node {
        qint64 id = 0;
        std::string label;
        std::string color;
        int size = 50;
        CellRow attributes;
        /// The earliest time of its edge entries, in milliseconds since 1970; NoTime when none.
        qint64 firstTime = NoTime;
    };
    /// One edge as the DOT file writes it: the ids of its ends and, in the kind with parallel
    /// edges, its key (0 for the first edge of a pair, then 1, 2, ...).
    struct DrawnEdge {
        qint64 from = 0;
        qint64 to = 0;
        int key = 0;
    };
    /// The edges of one kind between one pair of ends as one weighted edge: the ids of its ends,
    /// its kind (an index into kindNames()), its entries, the first and last time of them, every
    /// dated entry's time in reading order when spells were asked for, and the names of the filters
    /// that gave an edge between its two ends (of any kind).
    struct TypedEdge {
        qint64 from = 0;
        qint64 to = 0;
        int kind = 0;
        qint64 weight = 0;
        qint64 firstTime = NoTime;
        qint64 lastTime = NoTime;
        const std::vector<qint64> *times = nullptr;
        const std::vector<std::string> *filters = nullptr;
    };
    /// A visitor returns false to end the listing early (a writer that failed).
    using NodeVisitor = std::function<bool(const Node &)>;
    using DrawnEdgeVisitor = std::function<bool(const DrawnEdge &)>;
    using TypedEdgeVisitor = std::function<bool(const TypedEdge &)>;

    virtual ~GraphListing() = default;

    virtual bool directed() const = 0;
    /// True for the kind that keeps parallel edges.
    virtual bool multi() const = 0;
    /// True when the network was built with a time column (or from timed entries).
    virtual bool timed() const = 0;
    /// True when an edge joins a node to itself.
    virtual bool hasSelfLoop() const = 0;
    /// The names of the node attributes, in the order of each node's values.
    virtual QStringList attributeNames() const = 0;
    /// The kinds of the typed edges, in first-seen order.
    virtual const std::vector<std::string> &kindNames() const = 0;

    virtual qint64 nodeCount() const = 0;
    virtual qint64 drawnEdgeCount() const = 0;
    virtual qint64 typedEdgeCount() const = 0;
    /// Edge rows left out for want of a value at an end, and rows whose time could not be read.
    virtual qint64 edgeRowsLeftOut() const = 0;
    virtual qint64 undatedEdgeRows() const = 0;

    /// Each listing returns false when it could not be read whole or a visitor ended it.
    virtual bool forEachNode(const NodeVisitor &visit) const = 0;
    virtual bool forEachDrawnEdge(const DrawnEdgeVisitor &visit) const = 0;
    virtual bool forEachTypedEdge(const TypedEdgeVisitor &visit) const = 0;
};
