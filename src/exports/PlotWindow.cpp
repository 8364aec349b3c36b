// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotWindow.h"

#include "ui_PlotWindow.h"

#include "PlotOptionsDialog.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QStyle>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <limits>

namespace {

// The grey of the plot area. setAxesVisible swaps it for white when the axes are hidden.
const QColor kPlotAreaColour(229, 229, 229);
const QColor kTextColour(77, 77, 77);
// How long the view must stay unchanged (milliseconds) before it counts as settled and becomes a
// step of the history.
constexpr int kViewSettleMs = 250;
// The gap in pixels between the legend and the edge of the plot area, used when placeLegend scores
// the candidate corners.
constexpr int kLegendMargin = 8;
// The fraction of a range's span that framed adds on each side.
constexpr double kFrameMargin = 0.05;

// A date axis whose labels show as much of the date-time as the visible span needs.
class SpanDateTicker : public QCPAxisTickerDateTime
{
public:
    // Ticks are in UTC, like the dialog's date edits and the coordinate read-out.
    SpanDateTicker() { setDateTimeSpec(Qt::UTC); }

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        // The format is picked afresh for each range before the ticks are made, so zooming in adds
        // detail to the labels.
        setDateTimeFormat(formatFor(range.size()));
        QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    }

private:
    static QString formatFor(double seconds)
    {
        constexpr double day = 86400.0;
        // For example, a span of 10 days (864000 s) is above 3 days but not above 90, so it gets
        // yyyy-MM-dd. A span of 100 s gets HH:mm:ss.zzz.
        if (seconds > 3 * 365 * day)
            return QStringLiteral("yyyy");
        if (seconds > 90 * day)
            return QStringLiteral("yyyy-MM");
        if (seconds > 3 * day)
            return QStringLiteral("yyyy-MM-dd");
        if (seconds > 120)
            return QStringLiteral("yyyy-MM-dd\nHH:mm");
        return QStringLiteral("HH:mm:ss.zzz");
    }
};

// A range widened by the frame margin on each side; a single value gets a width of its own.
QCPRange framed(QCPRange range)
{
    // A zero span, where all values are equal, gets 5% of the value on each side: 4 gives [3.8,
    // 4.2]. At zero it gets [-1, 1].
    if (range.size() <= 0) {
        const double half = range.lower == 0 ? 1.0 : std::abs(range.lower) * kFrameMargin;
        return {range.lower - half, range.upper + half};
    }
    // For example, [0, 100] becomes [-5, 105].
    const double margin = range.size() * kFrameMargin;
    return {range.lower - margin, range.upper + margin};
}

Qt::Alignment legendAlignment(PlotOptions::LegendPlace place)
{
    using Place = PlotOptions::LegendPlace;
    switch (place) {
    case Place::UpperLeft: return Qt::AlignTop | Qt::AlignLeft;
    case Place::LowerLeft: return Qt::AlignBottom | Qt::AlignLeft;
    case Place::LowerRight: return Qt::AlignBottom | Qt::AlignRight;
    case Place::Right: return Qt::AlignVCenter | Qt::AlignRight;
    case Place::Left: return Qt::AlignVCenter | Qt::AlignLeft;
    case Place::LowerCenter: return Qt::AlignBottom | Qt::AlignHCenter;
    case Place::UpperCenter: return Qt::AlignTop | Qt::AlignHCenter;
    case Place::Center: return Qt::AlignCenter;
    // Best, Hidden and UpperRight all fall back to the top right. placeLegend picks Best's corner
    // itself, and a hidden legend is never placed.
    case Place::Best:
    case Place::Hidden:
    case Place::UpperRight: break;
    }
    return Qt::AlignTop | Qt::AlignRight;
}

// A logarithmic axis shows only positive values: a limit at or below zero moves to a small positive one.
QCPRange positiveRange(double lower, double upper)
{
    // For example, [-5, 0] becomes [0.001, 1], [0, 50] becomes [0.001, 50], and [0, 0.5] becomes
    // [0.0005, 0.5].
    if (upper <= 0)
        upper = 1;
    if (lower <= 0)
        lower = qMin(1.0, upper) / 1000.0;
    return {lower, upper};
}

// The number of drawn points of the plot's graphs that fall inside `area` (pixels).
qint64 pointsInside(QCustomPlot *plot, const QRectF &area)
{
    // Every data point of each visible graph is mapped to pixels. placeLegend calls this for each
    // of its 9 candidates, so its cost grows with the number of points.
    qint64 count = 0;
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QCPGraph *graph = plot->graph(i);
        if (!graph->visible())
            continue;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (area.contains(graph->coordsToPixels(it->key, it->value)))
                ++count;
        }
    }
    return count;
}

} // namespace

PlotWindow::PlotWindow(QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::PlotWindow>()),
      m_viewSettled(new QTimer(this)),
      m_saveFileChooser(platformSaveFileName)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    applyStyle();
    setDateAxis(true);
    // The toolbar must exist before setPanMode and frameData below, which use its actions.
    buildToolBar();

    // Single shot, and restarted by viewChanged at each range change, so it fires 250 ms after the
    // last change.
    m_viewSettled->setSingleShot(true);
    m_viewSettled->setInterval(kViewSettleMs);
    connect(m_viewSettled, &QTimer::timeout, this, [this] {
        // A drag still under way is one step: wait for the button to come up.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            m_viewSettled->start();
        else
            viewSettled();
    });
    QCustomPlot *plot = canvas();
    // Both axes report range changes. Changes the code makes itself are skipped in viewChanged
    // through m_showingView.
    connect(plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, &PlotWindow::viewChanged);
    connect(plot->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, &PlotWindow::viewChanged);
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *event) { showCoordinates(event->pos()); });
    // Lets eventFilter see the canvas's button releases and resizes.
    plot->installEventFilter(this);
    setPanMode(true);
    // With no graphs yet, this still sets the first history entry and the state of Back and
    // Forward.
    frameData();
}

PlotWindow::~PlotWindow() = default;

QCustomPlot *PlotWindow::canvas() const
{
    return ui->customPlot;
}

QToolBar *PlotWindow::navigationToolBar() const
{
    return m_toolBar;
}

QString PlotWindow::readOut() const
{
    return m_readOut->text();
}

void PlotWindow::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBarNavigation"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds an action with a standard style icon, a tool tip and an object name, and returns it.
    const auto add = [this](QStyle::StandardPixmap icon, const QString &text, const QString &tip, const char *name) {
        QAction *action = m_toolBar->addAction(style()->standardIcon(icon), text);
        action->setToolTip(tip);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction *home = add(QStyle::SP_DirHomeIcon, tr("Reset"), tr("Reset to the original view"), "actionResetView");
    m_backAction = add(QStyle::SP_ArrowBack, tr("Back"), tr("Back to the previous view"), "actionBack");
    m_forwardAction = add(QStyle::SP_ArrowForward, tr("Forward"), tr("Forward to the next view"), "actionForward");
    m_toolBar->addSeparator();
    m_panAction = add(QStyle::SP_TitleBarNormalButton, tr("Pan"), tr("Drag to pan, wheel to zoom"), "actionPan");
    m_zoomAction = add(QStyle::SP_FileDialogContentsView, tr("Zoom"), tr("Drag a rectangle to zoom into it"), "actionZoom");
    // Pan and Zoom are exclusive: checking one unchecks the other through setPanMode and
    // setZoomMode.
    m_panAction->setCheckable(true);
    m_zoomAction->setCheckable(true);
    m_toolBar->addSeparator();
    QAction *options = add(QStyle::SP_FileDialogDetailedView, tr("Options"),
                           tr("Axis titles, limits and scales, lines, legend and margins"), "actionOptions");
    QAction *save = add(QStyle::SP_DialogSaveButton, tr("Save"), tr("Save the figure as PNG, PDF or SVG"), "actionSaveFigure");
    // The expanding spacer pushes the coordinate read-out to the right end of the toolbar.
    auto *spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_readOut = new QLabel(m_toolBar);
    m_readOut->setObjectName(QStringLiteral("labelReadOut"));
    m_toolBar->addWidget(m_readOut);
    // Inserted at index 0, so the toolbar sits above the plot in the window's layout.
    ui->verticalLayout->insertWidget(0, m_toolBar);

    connect(home, &QAction::triggered, this, &PlotWindow::resetView);
    connect(m_backAction, &QAction::triggered, this, &PlotWindow::back);
    connect(m_forwardAction, &QAction::triggered, this, &PlotWindow::forward);
    // Connected to toggled: the setChecked calls inside setPanMode and setZoomMode re-emit
    // toggled. The chain stops because setChecked with an unchanged state emits nothing.
    connect(m_panAction, &QAction::toggled, this, &PlotWindow::setPanMode);
    connect(m_zoomAction, &QAction::toggled, this, &PlotWindow::setZoomMode);
    connect(save, &QAction::triggered, this, &PlotWindow::saveFigureAs);
    connect(options, &QAction::triggered, this, &PlotWindow::editOptions);
}

void PlotWindow::applyStyle()
{
    QCustomPlot *plot = canvas();
    // Legend entries come only from legend(), which names plottables and adds them one by one.
    plot->setAutoAddPlottableToLegend(false);
    plot->setNoAntialiasingOnDrag(true);
    // Long lines stroked as one wide polygon cost seconds a frame; segment by segment they stay fast.
    plot->setPlottingHint(QCP::phFastPolylines, true);
    // Wheel zoom is always on. Dragging is switched on and off by setPanMode.
    plot->setInteraction(QCP::iRangeZoom, true);
    plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    plot->axisRect()->setBackground(kPlotAreaColour);
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis}) {
        axis->setBasePen(Qt::NoPen);
        axis->setTickPen(QPen(kTextColour));
        axis->setSubTickPen(Qt::NoPen);
        axis->setTickLabelColor(kTextColour);
        axis->setLabelColor(kTextColour);
        axis->grid()->setPen(QPen(Qt::white, 1));
        axis->grid()->setZeroLinePen(QPen(Qt::white, 1));
        axis->grid()->setSubGridVisible(false);
    }
    plot->legend->setBrush(QColor(255, 255, 255, 210));
    plot->legend->setBorderPen(QPen(QColor(204, 204, 204)));
    plot->legend->setTextColor(kTextColour);
}

QColor PlotWindow::cycleColor(int index)
{
    static const std::array<QColor, 10> cycle{
        QColor(0xE2, 0x4A, 0x33), QColor(0x34, 0x8A, 0xBD), QColor(0x98, 0x8E, 0xD5), QColor(0x77, 0x77, 0x77),
        QColor(0xFB, 0xC1, 0x5E), QColor(0x8E, 0xBA, 0x42), QColor(0xFF, 0xB5, 0xB8), QColor(0x1B, 0x9E, 0x77),
        QColor(0x8C, 0x56, 0x4B), QColor(0x17, 0xBE, 0xCF)};
    // The ten colours repeat: index 12 gives cycle[2], and a negative index gives the first
    // colour.
    return cycle[size_t(index < 0 ? 0 : index) % cycle.size()];
}

void PlotWindow::setDateAxis(bool on)
{
    m_dateAxis = on;
    QCPAxis *x = canvas()->xAxis;
    // Only the ticker changes here. options() reports m_dateAxis, so the dialog shows date edits
    // and offers no log scale for x.
    if (on)
        x->setTicker(QSharedPointer<SpanDateTicker>::create());
    else
        x->setTicker(QSharedPointer<QCPAxisTicker>::create());
    canvas()->replot();
}

void PlotWindow::setAxesVisible(bool visible)
{
    QCustomPlot *plot = canvas();
    for (QCPAxis *axis : {plot->xAxis, plot->yAxis}) {
        axis->setVisible(visible);
        axis->grid()->setVisible(visible);
    }
    // Hiding the axes and grids also turns the grey plot area white.
    plot->axisRect()->setBackground(visible ? QBrush(kPlotAreaColour) : QBrush(Qt::white));
    plot->replot();
}

void PlotWindow::plot(const QVector<double> &x, const QVector<double> &y)
{
    QCPGraph *graph = canvas()->addGraph();
    // Each graph takes the next colour of the cycle at half opacity with a 1-pixel pen. Adding a
    // graph reframes all data and restarts the view history.
    QColor colour = cycleColor(m_lines++);
    colour.setAlphaF(0.5);
    graph->setPen(QPen(colour, 1));
    graph->setAdaptiveSampling(true);
    graph->setData(x, y);
    frameData();
}

void PlotWindow::legend(const QStringList &names)
{
    QCustomPlot *plot = canvas();
    plot->legend->clearItems();
    // Names are matched to plottables by index; extra names, or plottables without a name, get no
    // entry.
    for (int i = 0; i < plot->plottableCount() && i < names.size(); ++i) {
        plot->plottable(i)->setName(names.at(i));
        plot->plottable(i)->addToLegend();
    }
    // The legend shows only when it has entries and its place is not Hidden.
    plot->legend->setVisible(plot->legend->itemCount() > 0 && m_legendPlace != PlotOptions::LegendPlace::Hidden);
    placeLegend();
    plot->replot();
}

void PlotWindow::labels(const QString &xTitle, const QString &yTitle)
{
    canvas()->xAxis->setLabel(xTitle);
    canvas()->yAxis->setLabel(yTitle);
    canvas()->replot();
}

bool PlotWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A zoom rectangle or a pan ends with the button: that view is a step of the history at once,
    // whatever the settle timer makes of the pointer's state. The canvas handles the release after
    // this filter, so the step is taken once it has.
    if (watched == canvas() && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, [this] {
            // A plain click with no view change leaves the timer idle and m_moving false, so it
            // records nothing.
            if (m_moving || m_viewSettled->isActive())
                viewSettled();
        });
    // The best corner depends on the canvas's size, known only once it is laid out.
    if (watched == canvas() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] {
            placeLegend();
            canvas()->replot();
        });
    return QDialog::eventFilter(watched, event);
}

void PlotWindow::placeLegend()
{
    QCustomPlot *plot = canvas();
    if (!plot->legend->visible())
        return;
    if (m_legendPlace != PlotOptions::LegendPlace::Best) {
        plot->axisRect()->insetLayout()->setInsetAlignment(0, legendAlignment(m_legendPlace));
        return;
    }
    // The immediate replot lays out the axis rect, so rect() gives the current plot area before
    // the corners are measured.
    plot->replot(QCustomPlot::rpImmediateRefresh); // lays out the axis rect at the present size
    const QRect area = plot->axisRect()->rect();
    const QSize size = plot->legend->minimumOuterSizeHint();
    const std::array<Qt::Alignment, 9> candidates{
        Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignLeft,
        Qt::AlignBottom | Qt::AlignRight, Qt::AlignVCenter | Qt::AlignRight, Qt::AlignVCenter | Qt::AlignLeft,
        Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignTop | Qt::AlignHCenter, Qt::AlignCenter};
    // The candidates are scored in order, and the strict < below keeps the earliest on a tie. When
    // no corner hides any point, the legend goes to the top right.
    Qt::Alignment best = candidates.front();
    qint64 fewest = std::numeric_limits<qint64>::max();
    for (Qt::Alignment alignment : candidates) {
        // Centred by default. For example, a plot area 400 px wide starting at x=50, with a legend
        // 100 px wide: centred left = 50 + 150 = 200. With AlignRight, right() is 449, so left =
        // 449 - 8 - 100 = 341.
        int left = area.left() + (area.width() - size.width()) / 2;
        if (alignment & Qt::AlignLeft)
            left = area.left() + kLegendMargin;
        else if (alignment & Qt::AlignRight)
            left = area.right() - kLegendMargin - size.width();
        int top = area.top() + (area.height() - size.height()) / 2;
        if (alignment & Qt::AlignTop)
            top = area.top() + kLegendMargin;
        else if (alignment & Qt::AlignBottom)
            top = area.bottom() - kLegendMargin - size.height();
        const qint64 hidden = pointsInside(plot, QRectF(left, top, size.width(), size.height()));
        if (hidden < fewest) {
            fewest = hidden;
            best = alignment;
        }
    }
    // Only the alignment is set; the legend stays the inset at index 0 of the axis rect.
    plot->axisRect()->insetLayout()->setInsetAlignment(0, best);
}

void PlotWindow::frameData()
{
    QCustomPlot *plot = canvas();
    // The flag marks the range changes below as the code's own, so framing starts no move and no
    // settle timer.
    m_showingView = true;
    plot->rescaleAxes();
    plot->xAxis->setRange(framed(plot->xAxis->range()));
    plot->yAxis->setRange(framed(plot->yAxis->range()));
    m_showingView = false;
    m_viewSettled->stop();
    // The history restarts with the framed view as its only entry, so Back and Forward are both
    // disabled.
    m_history = {currentView()};
    m_historyPos = 0;
    updateHistoryActions();
    plot->replot();
}

PlotWindow::View PlotWindow::currentView() const
{
    const QCPRange x = canvas()->xAxis->range();
    const QCPRange y = canvas()->yAxis->range();
    return {x.lower, x.upper, y.lower, y.upper};
}

// Shows a stored view without recording it. It stops any pending settle and ends a move, so
// antialiasing comes back before the replot.
void PlotWindow::showView(const View &view)
{
    m_showingView = true;
    canvas()->xAxis->setRange(view.xLower, view.xUpper);
    canvas()->yAxis->setRange(view.yLower, view.yUpper);
    m_showingView = false;
    m_viewSettled->stop();
    endMove();
    canvas()->replot();
}

void PlotWindow::viewChanged()
{
    // Skips ranges set by frameData, showView and applyOptions.
    if (m_showingView)
        return;
    // While the user moves the view, lines are drawn without antialiasing (twice as fast on large
    // previews); the settled view is drawn smooth again.
    if (!m_moving) {
        m_moving = true;
        // The flags in force before the move are saved, so endMove restores them exactly instead
        // of clearing flags set elsewhere.
        m_smoothElements = int(canvas()->notAntialiasedElements());
        canvas()->setNotAntialiasedElements(QCP::AntialiasedElements(QFlag(m_smoothElements)) | QCP::aePlottables);
    }
    // Each change restarts the 250 ms wait.
    m_viewSettled->start();
}

void PlotWindow::viewSettled()
{
    // The view is recorded first; the replot runs only when a move ended, to draw it smooth again.
    recordView();
    if (endMove())
        canvas()->replot();
}

bool PlotWindow::endMove()
{
    // Returns whether a move was under way and has now ended.
    if (!m_moving)
        return false;
    m_moving = false;
    canvas()->setNotAntialiasedElements(QCP::AntialiasedElements(QFlag(m_smoothElements)));
    return true;
}

void PlotWindow::recordView()
{
    // Stopping the timer keeps a pending settle from recording the same view a second time.
    m_viewSettled->stop();
    const View view = currentView();
    // A view equal to the current entry adds no step.
    if (m_historyPos >= 0 && m_history.at(m_historyPos) == view)
        return;
    // Views ahead of the current position are dropped. For example, history [A, B, C] at position
    // 0 followed by a new view D becomes [A, D] at position 1.
    m_history.resize(m_historyPos + 1);
    m_history.append(view);
    m_historyPos = int(m_history.size()) - 1;
    updateHistoryActions();
    // The best corner can change with the view, so a visible legend is placed again.
    if (canvas()->legend->visible()) {
        placeLegend();
        canvas()->replot();
    }
}

void PlotWindow::resetView()
{
    if (m_history.isEmpty())
        return;
    // The framed view is shown and then recorded as a new step, so Back returns to the view before
    // the reset. If that view is already the current entry, no step is added.
    showView(m_history.front());
    recordView();
}

void PlotWindow::back()
{
    recordView(); // a change not yet settled is a step of its own
    // At the first entry there is nothing to go back to.
    if (m_historyPos <= 0)
        return;
    showView(m_history.at(--m_historyPos));
    updateHistoryActions();
}

void PlotWindow::forward()
{
    // At the last entry there is nothing to go forward to.
    if (m_historyPos + 1 >= m_history.size())
        return;
    showView(m_history.at(++m_historyPos));
    updateHistoryActions();
}

void PlotWindow::updateHistoryActions()
{
    // Before buildToolBar has made the actions, there is nothing to enable.
    if (!m_backAction)
        return;
    m_backAction->setEnabled(m_historyPos > 0);
    m_forwardAction->setEnabled(m_historyPos + 1 < m_history.size());
}

void PlotWindow::setPanMode(bool on)
{
    QCustomPlot *plot = canvas();
    // Turning pan on also turns off the zoom rectangle. Turning it off only stops dragging.
    if (on) {
        m_zoomAction->setChecked(false);
        plot->setSelectionRectMode(QCP::srmNone);
    }
    m_panAction->setChecked(on);
    plot->setInteraction(QCP::iRangeDrag, on);
}

void PlotWindow::setZoomMode(bool on)
{
    QCustomPlot *plot = canvas();
    if (on)
        m_panAction->setChecked(false);
    m_zoomAction->setChecked(on);
    // Zoom uses QCustomPlot's selection rectangle: a dragged rectangle becomes the new ranges, and
    // the release is recorded by eventFilter.
    plot->setSelectionRectMode(on ? QCP::srmZoom : QCP::srmNone);
}

void PlotWindow::showCoordinates(const QPoint &pixel)
{
    QCustomPlot *plot = canvas();
    // Outside the plot area, the read-out is cleared.
    if (!plot->axisRect()->rect().contains(pixel)) {
        m_readOut->clear();
        return;
    }
    const double x = plot->xAxis->pixelToCoord(pixel.x());
    const double y = plot->yAxis->pixelToCoord(pixel.y());
    // floor keeps the shown second from rounding up: x = 59.9996 shows :59, not the next minute.
    const QString xText = m_dateAxis
        ? QDateTime::fromMSecsSinceEpoch(qint64(std::floor(x * 1000.0)), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        : QString::number(x, 'g', 6);
    m_readOut->setText(QStringLiteral("x=%1  y=%2").arg(xText, QString::number(y, 'g', 6)));
}

bool PlotWindow::saveFigure(const QString &path)
{
    QCustomPlot *plot = canvas();
    // The format comes from the suffix, in any case. An unknown suffix returns false and writes
    // nothing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return plot->savePng(path);
    if (suffix == QLatin1String("pdf"))
        return plot->savePdf(path);
    if (suffix != QLatin1String("svg"))
        return false;
    // QSaveFile writes to a temporary file and replaces `path` only on commit. An early return
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    // The SVG's size and view box are the widget's size in pixels, so it matches the figure on
    // screen.
    generator.setSize(plot->size());
    generator.setViewBox(plot->rect());
    generator.setTitle(windowTitle());
    QCPPainter painter;
    if (!painter.begin(&generator))
        return false;
    plot->toPainter(&painter, plot->width(), plot->height());
    painter.end();
    return file.commit();
}

void PlotWindow::saveFigureAs()
{
    // Qt's file dialog filter string, with the formats separated by ";;". The default name sits in
    // the home folder.
    const QString filters = QStringList{QStringLiteral("PNG (*.png)"), QStringLiteral("PDF (*.pdf)"),
                                        QStringLiteral("SVG (*.svg)")}.join(QStringLiteral(";;"));
    const QString path = m_saveFileChooser(this, tr("Save the figure"),
                                           QDir::home().filePath(QStringLiteral("tavrick_figure.png")), filters);
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    if (!saveFigure(path))
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The figure could not be saved as %1: choose a name ending in .png, .pdf or .svg in a writable folder.")
                                 .arg(QFileInfo(path).fileName()));
}

PlotOptions PlotWindow::options() const
{
    // Read from the plot as it stands (current ranges, the graphs' pens, the margins), not from
    // the options last applied.
    QCustomPlot *plot = canvas();
    PlotOptions options;
    options.dateAxis = m_dateAxis;
    const auto axisOf = [](const QCPAxis *axis) {
        return PlotOptions::Axis{axis->label(), axis->range().lower, axis->range().upper,
                                 axis->scaleType() == QCPAxis::stLogarithmic};
    };
    options.x = axisOf(plot->xAxis);
    options.y = axisOf(plot->yAxis);
    for (int i = 0; i < plot->graphCount(); ++i) {
        const QCPGraph *graph = plot->graph(i);
        const QString name = graph->name().isEmpty() ? tr("Line %1").arg(i + 1) : graph->name();
        options.lines.append({name, graph->pen().color(), graph->pen().widthF(), graph->pen().style()});
    }
    options.legend = m_legendPlace;
    options.hasLegend = plot->legend->itemCount() > 0;
    // Automatic margins on any side count as automatic.
    options.autoMargins = plot->axisRect()->autoMargins() != QCP::msNone;
    options.margins = plot->axisRect()->margins();
    return options;
}

void PlotWindow::applyOptions(const PlotOptions &options)
{
    QCustomPlot *plot = canvas();
    const auto applyAxis = [](QCPAxis *axis, const PlotOptions::Axis &wanted, bool mayBeLog) {
        axis->setLabel(wanted.title);
        // A date axis is never logarithmic. The scale and ticker change only when the scale itself
        // changes, so the x axis keeps its date ticker while it stays linear.
        const bool log = mayBeLog && wanted.logarithmic;
        if (log != (axis->scaleType() == QCPAxis::stLogarithmic)) {
            axis->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
            if (log)
                axis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
            else
                axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
        }
        // Limits entered the wrong way round are swapped: lower 10 and upper 2 give [2, 10].
        const double lower = qMin(wanted.lower, wanted.upper);
        const double upper = qMax(wanted.lower, wanted.upper);
        axis->setRange(log ? positiveRange(lower, upper) : QCPRange(lower, upper));
    };
    // The axis changes are the code's own; recordView below makes the applied limits one step of
    // the history instead.
    m_showingView = true;
    applyAxis(plot->xAxis, options.x, !m_dateAxis);
    applyAxis(plot->yAxis, options.y, true);
    m_showingView = false;
    for (int i = 0; i < plot->graphCount() && i < options.lines.size(); ++i) {
        const PlotOptions::Line &line = options.lines.at(i);
        // The graph's pen is copied and changed, so its other properties are kept.
        QPen pen = plot->graph(i)->pen();
        pen.setColor(line.colour);
        pen.setWidthF(line.width);
        pen.setStyle(line.style);
        plot->graph(i)->setPen(pen);
    }
    if (options.autoMargins) {
        plot->axisRect()->setAutoMargins(QCP::msAll);
    } else {
        plot->axisRect()->setAutoMargins(QCP::msNone);
        plot->axisRect()->setMargins(options.margins);
    }
    m_legendPlace = options.legend;
    // Visibility follows the same rule as in legend().
    plot->legend->setVisible(plot->legend->itemCount() > 0 && m_legendPlace != PlotOptions::LegendPlace::Hidden);
    recordView();
    placeLegend();
    plot->replot();
}

void PlotWindow::editOptions()
{
    // The dialog deletes itself on close. show() returns at once, and applyOptions runs on each
    // Apply and on OK.
    auto *dialog = new PlotOptionsDialog(options(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &PlotOptionsDialog::applied, this, &PlotWindow::applyOptions);
    dialog->setModal(true);
    dialog->show();
}
