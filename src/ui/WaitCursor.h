// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

/// The wait cursor for as long as the object lives, for work that holds the window's thread (the
/// export dialogs forming their groups, laying out and writing).
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
