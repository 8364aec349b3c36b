// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

QRect WindowPlacement::fitted(const QRect &available, const QMargins &frame, const QSize &preferred)
{
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = preferred.boundedTo(room);
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(available.center());
    outer.moveTopLeft(QPoint(qMax(available.left(), outer.left()), qMax(available.top(), outer.top())));
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

QRect WindowPlacement::placeBeforeShown(QWidget &window, const QSize &preferred)
{
    QScreen *screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(preferred);
        return QRect();
    }
    // The frame is not known before the window is shown: a title bar and borders of common desktops
    // are assumed now, and the real frame is fitted once it is known (fitFrameIntoScreen).
    const int titleBar = qMax(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 32);
    const QRect placed = fitted(screen->availableGeometry(), QMargins(4, titleBar, 4, 4), preferred);
    window.setGeometry(placed);
    return placed;
}

void WindowPlacement::fitFrameIntoScreen(QWidget &window, QRect &placed)
{
    // A window already resized (by the user or the caller) keeps its size; a window manager may have moved it.
    QScreen *screen = window.screen();
    if (!screen || window.isMaximized() || window.isFullScreen() || window.size() != placed.size())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (available.contains(frame))
        return;
    const QRect inner = window.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    placed = fitted(available, margins, inner.size());
    window.setGeometry(placed);
}
