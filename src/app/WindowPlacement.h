// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

/// Where the main window goes: its preferred size shrunk until it fits the free area of its screen
/// with its frame, and centred there.
class WindowPlacement
{
public:
    /// Where a window of `preferred` size goes on a screen whose free area is `available`, with a
    /// frame of `frame` around it: shrunk until the frame fits, and centred (the window's own area).
    static QRect fitted(const QRect &available, const QMargins &frame, const QSize &preferred);
    /// Places `window` before it is shown, assuming a common title bar and border; gives where.
    static QRect placeBeforeShown(QWidget &window, const QSize &preferred);
    /// Once the real frame is known: moves and shrinks `window` into its screen's free area, unless
    /// it was resized since it was placed at `placed`; `placed` follows.
    static void fitFrameIntoScreen(QWidget &window, QRect &placed);
};
