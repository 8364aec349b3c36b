// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetworkPlottable.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEdgeWidthPoints = 0.75;
constexpr double kArrowLengthPoints = 7.0;
constexpr double kArrowHalfWidthPoints = 2.5;
constexpr int kLabelPointSize = 8;

QCPRange rangeOf(const std::vector<NetworkPlottable::DrawnNode> &nodes, bool keys, bool &found)
{
    found = !nodes.empty();
    if (!found)
        return {};
    double low = keys ? nodes.front().position.x() : nodes.front().position.y();
    double high = low;
    for (const NetworkPlottable::DrawnNode &node : nodes) {
        const double v = keys ? node.position.x() : node.position.y();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return {low, high};
}

} // namespace

NetworkPlottable::NetworkPlottable(QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis)
{
    setSelectable(QCP::stNone);
}

void NetworkPlottable::setNetwork(std::vector<DrawnNode> nodes, std::vector<std::pair<int, int>> edges, bool directed)
{
    m_nodes = std::move(nodes);
    m_edges = std::move(edges);
    m_directed = directed;
}

double NetworkPlottable::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const
{
    Q_UNUSED(pos)
    Q_UNUSED(onlySelectable)
    Q_UNUSED(details)
    return -1;
}

QCPRange NetworkPlottable::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const
{
    Q_UNUSED(inSignDomain)
    if (!m_frame.isEmpty()) {
        foundRange = true;
        return {m_frame.left(), m_frame.right()};
    }
    return rangeOf(m_nodes, true, foundRange);
}

QCPRange NetworkPlottable::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain, const QCPRange &inKeyRange) const
{
    Q_UNUSED(inSignDomain)
    Q_UNUSED(inKeyRange)
    if (!m_frame.isEmpty()) {
        foundRange = true;
        return {m_frame.top(), m_frame.bottom()};
    }
    return rangeOf(m_nodes, false, foundRange);
}

double NetworkPlottable::pixelsPerPoint() const
{
    return mParentPlot ? mParentPlot->logicalDpiY() / 72.0 : 96.0 / 72.0;
}

double NetworkPlottable::radiusOf(const DrawnNode &node) const
{
    // A marker's area in square points gives its diameter in points.
    return std::sqrt(node.area) / 2.0 * pixelsPerPoint();
}

int NetworkPlottable::nodeAt(const QPointF &pixel) const
{
    int found = -1;
    double nearest = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const QPointF at = coordsToPixels(m_nodes[i].position.x(), m_nodes[i].position.y());
        const double radius = std::max(radiusOf(m_nodes[i]), 3.0);
        const double dx = at.x() - pixel.x();
        const double dy = at.y() - pixel.y();
        const double distance = dx * dx + dy * dy;
        if (distance <= radius * radius && (found < 0 || distance < nearest)) {
            found = int(i);
            nearest = distance;
        }
    }
    return found;
}

void NetworkPlottable::draw(QCPPainter *painter)
{
    if (m_nodes.empty())
        return;
    std::vector<QPointF> pixels;
    pixels.reserve(m_nodes.size());
    for (const DrawnNode &node : m_nodes)
        pixels.push_back(coordsToPixels(node.position.x(), node.position.y()));
    applyDefaultAntialiasingHint(painter);
    drawEdges(painter, pixels);
    drawNodes(painter, pixels);
    if (m_labelsShown)
        drawLabels(painter, pixels);
}

void NetworkPlottable::drawEdges(QCPPainter *painter, const std::vector<QPointF> &pixels) const
{
    const double scale = pixelsPerPoint();
    QVector<QLineF> lines;
    lines.reserve(int(m_edges.size()));
    // Every head is wound the same way, so overlapping heads stay filled.
    QPainterPath heads;
    heads.setFillRule(Qt::WindingFill);
    QPainterPath loops;
    const double length = kArrowLengthPoints * scale;
    const double halfWidth = kArrowHalfWidthPoints * scale;
    for (const auto &[from, to] : m_edges) {
        const QPointF a = pixels[size_t(from)];
        const QPointF b = pixels[size_t(to)];
        const double nodeRadius = radiusOf(m_nodes[size_t(to)]);
        if (from == to) {
            // A self-loop: a small ring touching the node from above.
            loops.addEllipse(QPointF(a.x(), a.y() - nodeRadius * 1.6), nodeRadius * 0.9, nodeRadius * 0.9);
            continue;
        }
        const QLineF line(a, b);
        const double distance = line.length();
        if (!m_directed || distance <= nodeRadius + length) {
            lines.append(line);
            continue;
        }
        // The arrowhead's tip touches the target's border; the line ends at its base.
        const QPointF unit = (b - a) / distance;
        const QPointF normal(-unit.y(), unit.x());
        const QPointF tip = b - unit * nodeRadius;
        const QPointF base = tip - unit * length;
        lines.append(QLineF(a, base));
        heads.moveTo(tip);
        heads.lineTo(base + normal * halfWidth);
        heads.lineTo(base - normal * halfWidth);
        heads.closeSubpath();
    }
    painter->setPen(QPen(Qt::black, kEdgeWidthPoints * scale));
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(lines);
    painter->drawPath(loops);
    painter->fillPath(heads, Qt::black);
}

void NetworkPlottable::drawNodes(QCPPainter *painter, const std::vector<QPointF> &pixels) const
{
    painter->setPen(QPen(QColor(QStringLiteral("gray")), 1.0));
    const QRectF clip = clipRect();
    QColor current;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const double nodeRadius = radiusOf(m_nodes[i]);
        if (!clip.adjusted(-nodeRadius, -nodeRadius, nodeRadius, nodeRadius).contains(pixels[i]))
            continue;
        if (m_nodes[i].colour != current) {
            current = m_nodes[i].colour;
            painter->setBrush(current);
        }
        painter->drawEllipse(pixels[i], nodeRadius, nodeRadius);
    }
}

void NetworkPlottable::drawLabels(QCPPainter *painter, const std::vector<QPointF> &pixels) const
{
    QFont font = painter->font();
    font.setPointSize(kLabelPointSize);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QFontMetricsF metrics(font, painter->device());
    const QRectF visible = clipRect();
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const QString &label = m_nodes[i].label;
        if (label.isEmpty() || !m_nodes[i].labelled)
            continue;
        const double width = metrics.horizontalAdvance(label);
        const QRectF box(pixels[i].x() - width / 2.0, pixels[i].y() - metrics.height() / 2.0, width, metrics.height());
        if (visible.intersects(box))
            painter->drawText(box, Qt::AlignCenter | Qt::TextDontClip, label);
    }
}

void NetworkPlottable::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    Q_UNUSED(painter)
    Q_UNUSED(rect)
}
