// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QObject;

/// Opens a document with the desktop's default viewer without waiting for it, and tells when no
/// viewer could show it. On Windows and macOS the desktop services answer at once; elsewhere
/// xdg-open runs with the path as its one argument, and a non-zero exit status (no program for the
/// file's type, a missing file) or a failure to start it counts as not shown.
namespace DocumentViewer {

/// Starts the viewer for `path`; `notShown` runs later on `context`'s thread when it could not show
/// the document, and never runs once `context` is gone.
void open(const QString &path, QObject *context, std::function<void()> notShown);

} // namespace DocumentViewer
