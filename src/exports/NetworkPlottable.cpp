// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetworkPlottable.h"

#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double kEdgeWidthPoints = 0.75;
constexpr double kArrowLengthPoints = 7.0;
constexpr double kArrowHalfWidthPoints = 2.5;
constexpr int kLabelPointSize = 8;
// From this many edges the drawing is a large network's: edges without antialiasing, arrowheads as
// two strokes instead of filled triangles (filling one path of a hundred thousand overlapping
// triangles takes seconds), so that a wheel step redraws at once.
constexpr size_t kManyEdges = 20000;
// The edges a moving view of a large network draws, at most.
constexpr size_t kInteractiveEdges = 20000;
// How long the view stays still before the whole network is drawn again.
constexpr int kSettleMs = 200;
// From this many nodes they are stamped from ready-drawn dots.
constexpr size_t kStampedNodes = 3000;

// A dot of `radius` pixels in `colour` with its border, on a transparent square.
QPixmap stampOf(const QColor &colour, const QPen &border, double radius)
{
    const int side = int(std::ceil(radius * 2.0 + border.widthF() + 2.0));
    QPixmap stamp(side, side);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    return stamp;
}

// True when the segment a-b lies wholly beside the rectangle, so that it cannot be seen.
bool outside(const QRectF &clip, const QPointF &a, const QPointF &b)
{
    return (a.x() < clip.left() && b.x() < clip.left()) || (a.x() > clip.right() && b.x() > clip.right())
           || (a.y() < clip.top() && b.y() < clip.top()) || (a.y() > clip.bottom() && b.y() > clip.bottom());
}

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

void NetworkPlottable::followInteraction(QCustomPlot *plot)
{
    auto *settle = new QTimer(plot);
    settle->setSingleShot(true);
    settle->setInterval(kSettleMs);
    // The plot outlives neither this plottable nor the timer: both belong to it.
    QObject::connect(settle, &QTimer::timeout, plot, [this, plot] {
        if (!m_interacting)
            return;
        m_interacting = false;
        plot->replot(QCustomPlot::rpQueuedReplot);
    });
    const auto moving = [this, settle] {
        m_interacting = true;
        settle->start();
    };
    QObject::connect(plot, &QCustomPlot::mouseWheel, plot, moving);
    QObject::connect(plot, &QCustomPlot::mousePress, plot, moving);
    QObject::connect(plot, &QCustomPlot::mouseMove, plot, [moving](QMouseEvent *event) {
        if (event->buttons() != Qt::NoButton)
            moving();
    });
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
    m_pixels.clear();
    m_pixels.reserve(m_nodes.size());
    for (const DrawnNode &node : m_nodes)
        m_pixels.push_back(coordsToPixels(node.position.x(), node.position.y()));
    applyDefaultAntialiasingHint(painter);
    drawEdges(painter, m_pixels);
    drawNodes(painter, m_pixels);
    if (m_labelsShown)
        drawLabels(painter, m_pixels);
}

void NetworkPlottable::drawEdges(QCPPainter *painter, const std::vector<QPointF> &pixels) const
{
    const double scale = pixelsPerPoint();
    QVector<QLineF> &lines = m_lines;
    lines.clear();
    lines.reserve(int(m_edges.size()));
    // Every head is wound the same way, so overlapping heads stay filled.
    QPainterPath heads;
    heads.setFillRule(Qt::WindingFill);
    QPainterPath loops;
    const double length = kArrowLengthPoints * scale;
    const double halfWidth = kArrowHalfWidthPoints * scale;
    const bool many = m_edges.size() >= kManyEdges;
    const QRectF clip = QRectF(clipRect()).adjusted(-length, -length, length, length);
    const bool moving = m_interacting && many;
    const size_t stride = moving ? (m_edges.size() + kInteractiveEdges - 1) / kInteractiveEdges : 1;
    for (size_t e = 0; e < m_edges.size(); e += stride) {
        const auto &[from, to] = m_edges[e];
        const QPointF a = pixels[size_t(from)];
        const QPointF b = pixels[size_t(to)];
        if (outside(clip, a, b))
            continue;
        const double nodeRadius = radiusOf(m_nodes[size_t(to)]);
        if (from == to) {
            // A self-loop: a small ring touching the node from above.
            loops.addEllipse(QPointF(a.x(), a.y() - nodeRadius * 1.6), nodeRadius * 0.9, nodeRadius * 0.9);
            continue;
        }
        const QLineF line(a, b);
        const double distance = line.length();
        // A moving view draws lines only: heads as strokes would treble the lines of each step.
        if (!m_directed || moving || distance <= nodeRadius + length) {
            lines.append(line);
            continue;
        }
        // The arrowhead's tip touches the target's border; the line ends at its base.
        const QPointF unit = (b - a) / distance;
        const QPointF normal(-unit.y(), unit.x());
        const QPointF tip = b - unit * nodeRadius;
        const QPointF base = tip - unit * length;
        lines.append(QLineF(a, base));
        if (many) {
            lines.append(QLineF(tip, base + normal * halfWidth));
            lines.append(QLineF(tip, base - normal * halfWidth));
            continue;
        }
        heads.moveTo(tip);
        heads.lineTo(base + normal * halfWidth);
        heads.lineTo(base - normal * halfWidth);
        heads.closeSubpath();
    }
    painter->setPen(QPen(Qt::black, kEdgeWidthPoints * scale));
    painter->setBrush(Qt::NoBrush);
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    if (many)
        painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawLines(lines);
    painter->drawPath(loops);
    painter->fillPath(heads, Qt::black);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void NetworkPlottable::drawNodes(QCPPainter *painter, const std::vector<QPointF> &pixels) const
{
    const QPen border(QColor(QStringLiteral("gray")), 1.0);
    const QRectF clip = clipRect();
    // Many nodes on screen are stamped from a few ready-drawn dots (one per colour and size in half
    // pixels): tens of thousands of antialiased ellipses would take most of a second per frame.
    const bool stamped = m_nodes.size() > kStampedNodes && !painter->modes().testFlag(QCPPainter::pmVectorized);
    std::unordered_map<quint64, QPixmap> stamps;
    painter->setPen(border);
    QColor current;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const double nodeRadius = radiusOf(m_nodes[i]);
        if (!clip.adjusted(-nodeRadius, -nodeRadius, nodeRadius, nodeRadius).contains(pixels[i]))
            continue;
        if (stamped) {
            const int halfPixels = std::max(1, int(std::lround(nodeRadius * 2.0)));
            const quint64 key = (quint64(m_nodes[i].colour.rgba()) << 32) | quint32(halfPixels);
            auto found = stamps.find(key);
            if (found == stamps.end())
                found = stamps.emplace(key, stampOf(m_nodes[i].colour, border, halfPixels / 2.0)).first;
            const QPixmap &stamp = found->second;
            painter->drawPixmap(QPointF(pixels[i].x() - stamp.width() / 2.0, pixels[i].y() - stamp.height() / 2.0),
                                stamp);
            continue;
        }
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
