// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlotOptions.h"
#include "SaveFileChooser.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QAction;
class QCustomPlot;
class QLabel;
class QTimer;
class QToolBar;

namespace Ui {
class PlotWindow;
}

/// A window with one figure: a canvas with one plot area and, above it, a navigation toolbar of our
/// own (reset view, back, forward, pan, zoom to rectangle, the figure's options, save the figure, and
/// a read-out of the coordinates under the pointer). Plots share one look: a grey plot area with white grid lines
/// and a fixed cycle of line colours. The x axis is a date axis unless switched off; its values
/// are seconds since 1970-01-01, shown as UTC fields.
///
/// The time-series preview draws lines with plot(); the graph preview draws its own plottables
/// into canvas() and then calls frameData() so that the navigation knows the view.
class PlotWindow : public QDialog
{
    Q_OBJECT

public:
    explicit PlotWindow(QWidget *parent = nullptr);
    ~PlotWindow() override;

    /// The plotting canvas, for callers that draw their own plottables.
    QCustomPlot *canvas() const;
    /// The navigation toolbar.
    QToolBar *navigationToolBar() const;
    /// The text of the coordinate read-out.
    QString readOut() const;

    /// Switches the x axis between a date axis (on, the default) and plain numbers.
    void setDateAxis(bool on);
    bool dateAxis() const { return m_dateAxis; }
    /// Hides or shows both axes with their grids, ticks and titles (a network drawing has none).
    void setAxesVisible(bool visible);

    /// Draws one line through (x, y) in the next colour of the cycle at 50% opacity, frames every
    /// plottable with 5% margins and redraws.
    void plot(const QVector<double> &x, const QVector<double> &y);
    /// Shows a legend naming the drawn lines in drawing order, in the corner where it hides
    /// the fewest points, and redraws; an empty list hides the legend.
    void legend(const QStringList &names);
    /// Sets the two axis titles and redraws.
    void labels(const QString &xTitle, const QString &yTitle);

    /// Frames every plottable with 5% margins, makes that the reset view and starts the view history.
    void frameData();
    /// The colour of the n-th line of the fixed cycle.
    static QColor cycleColor(int index);

    /// Writes the figure as it is shown to `path`, as PNG, PDF or SVG by the extension (case
    /// ignored); false for any other extension or a failed write.
    bool saveFigure(const QString &path);
    /// The figure's options as shown now: axes, lines, legend place and margins.
    PlotOptions options() const;
    /// Applies `options` to the figure (a later save writes it so); a change of limits is a step of
    /// the view history.
    void applyOptions(const PlotOptions &options);

    /// Replaces the platform's save dialog of the Save button; tests pass a function.
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }

public slots:
    /// Back to the framed view, recorded as a new step of the history.
    void resetView();
    /// The previous view of the history.
    void back();
    /// The next view of the history.
    void forward();
    /// Dragging pans the view (on) or does nothing (off); zoom mode goes off.
    void setPanMode(bool on);
    /// Dragging a rectangle zooms into it (on) or does nothing (off); pan mode goes off.
    void setZoomMode(bool on);
    /// The Save button: asks for a path and writes the figure there.
    void saveFigureAs();
    /// The Options button: shows the figure's options, applied with Apply or OK.
    void editOptions();
    /// Records the view now shown as the newest step of the history, dropping the steps ahead.
    void recordView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct View {
        double xLower, xUpper, yLower, yUpper;
        bool operator==(const View &) const = default;
    };

    void buildToolBar();
    void applyStyle();
    View currentView() const;
    void showView(const View &view);
    void updateHistoryActions();
    void showCoordinates(const QPoint &pixel);
    void placeLegend();
    void viewChanged();
    void viewSettled();
    bool endMove();

    std::unique_ptr<Ui::PlotWindow> ui;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_readOut = nullptr;
    QAction *m_backAction = nullptr;
    QAction *m_forwardAction = nullptr;
    QAction *m_panAction = nullptr;
    QAction *m_zoomAction = nullptr;
    QTimer *m_viewSettled = nullptr;
    QVector<View> m_history;
    int m_historyPos = -1;
    bool m_showingView = false;
    bool m_moving = false;
    int m_smoothElements = 0; ///< the canvas's own not-antialiased elements, kept while the view moves
    bool m_dateAxis = true;
    int m_lines = 0;
    PlotOptions::LegendPlace m_legendPlace = PlotOptions::LegendPlace::Best;
    SaveFileChooser m_saveFileChooser;
};
