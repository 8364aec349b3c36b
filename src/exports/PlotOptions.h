// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QVector>

/// What the plot window's options dialog edits: axis titles, limits and scales, each line's colour,
/// width and style, the legend's place and the margins around the plot area.
struct PlotOptions {
    struct Axis {
        QString title;
        double lower = 0;
        double upper = 1;
        bool logarithmic = false;
        bool operator==(const Axis &) const = default;
    };
    struct Line {
        QString name; ///< as the legend shows it, or "Line n"
        QColor colour;
        double width = 1;
        Qt::PenStyle style = Qt::SolidLine;
        bool operator==(const Line &) const = default;
    };
    /// Where the legend goes: Best moves it to the corner that hides the fewest points.
    enum class LegendPlace { Best, Hidden, UpperRight, UpperLeft, LowerLeft, LowerRight, Right, Left, LowerCenter, UpperCenter, Center };

    Axis x;
    Axis y;
    bool dateAxis = true; ///< x values are seconds since 1970 (UTC), and the x scale stays linear
    QVector<Line> lines;
    LegendPlace legend = LegendPlace::Best;
    bool hasLegend = false; ///< the plot has legend entries at all
    bool autoMargins = true;
    QMargins margins; ///< pixels around the plot area when not automatic

    bool operator==(const PlotOptions &) const = default;
};
