// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QStringList>

#include <qcustomplot.h>

#include <utility>
#include <vector>

/// A whole network as one plottable: every edge, arrowhead, node and label is drawn by this one
/// item, so that tens of thousands of them pan and zoom without one plot item each.
///
/// Nodes are dots of their area in square points (50 unless sized by degree) with a grey border,
/// edges lines of 0.75 points, with a filled arrowhead at the target when the network is directed;
/// labels are centred on their nodes in 8-point type, only on the nodes marked labelled (the others
/// are found by nodeAt, for a hover tip). Sizes are in points, so they stay the same on screen at
/// any zoom.
///
/// No Q_OBJECT: it adds no signals, and its header (with qcustomplot.h) stays out of the moc files.
class NetworkPlottable : public QCPAbstractPlottable
{
public:
    /// One node as drawn: where, in which colour, with which label.
    struct DrawnNode {
        QPointF position;
        QColor colour;
        QString label;
        double area;
        bool labelled;
    };

    /// A plottable on the two axes, owned by their plot.
    NetworkPlottable(QCPAxis *keyAxis, QCPAxis *valueAxis);

    /// Sets what is drawn: nodes, edges as pairs of node indexes, and whether edges get arrowheads.
    void setNetwork(std::vector<DrawnNode> nodes, std::vector<std::pair<int, int>> edges, bool directed);
    /// While the view moves, a large network draws an even sample of its edges (every edge again once
    /// the view settles): tens of thousands of lines across the plot cost most of a second a frame.
    void setInteracting(bool interacting) { m_interacting = interacting; }
    bool interacting() const { return m_interacting; }
    /// Marks the network as interacting on each wheel step and press on `plot`, and redraws it whole
    /// once the view has been still for a moment.
    void followInteraction(QCustomPlot *plot);
    /// The part of the plane that framing shows (every node when empty).
    void setFrame(const QRectF &frame) { m_frame = frame; }
    /// Shows or hides the labels.
    void setLabelsShown(bool shown) { m_labelsShown = shown; }

    const std::vector<DrawnNode> &drawnNodes() const { return m_nodes; }
    const std::vector<std::pair<int, int>> &drawnEdges() const { return m_edges; }
    bool labelsShown() const { return m_labelsShown; }
    bool directed() const { return m_directed; }
    /// The node drawn under the pixel `pixel` of the plot, or -1.
    int nodeAt(const QPointF &pixel) const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    double pixelsPerPoint() const;
    double radiusOf(const DrawnNode &node) const;
    void drawEdges(QCPPainter *painter, const std::vector<QPointF> &pixels) const;
    void drawNodes(QCPPainter *painter, const std::vector<QPointF> &pixels) const;
    void drawLabels(QCPPainter *painter, const std::vector<QPointF> &pixels) const;

    std::vector<DrawnNode> m_nodes;
    std::vector<std::pair<int, int>> m_edges;
    // Kept between frames: a large network's buffers would otherwise be mapped afresh at each wheel step.
    std::vector<QPointF> m_pixels;
    mutable QVector<QLineF> m_lines;
    bool m_directed = true;
    bool m_labelsShown = true;
    QRectF m_frame;
    bool m_interacting = false;
};
