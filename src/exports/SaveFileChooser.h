// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QWidget;

/// Asks for a path to save to: (parent, caption, start path, ";;"-joined filters) -> path, empty
/// when cancelled. Dialogs hold one so that tests can replace the platform's dialog.
using SaveFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

/// The platform's save-file dialog, which asks before replacing a file. A name chosen without a
/// suffix gets the first suffix of the selected filter, so the format is the one the user picked.
QString platformSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters);

/// `path` with the first suffix of `filter` ("CSV (comma delimited) (*.csv)" gives ".csv") added
/// when the file name has no suffix; unchanged otherwise.
QString withFilterSuffix(const QString &path, const QString &filter);
