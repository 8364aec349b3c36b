// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/// Asks for a path to save to: (parent, caption, start path, ";;"-joined filters) -> path, empty
/// when cancelled. Dialogs hold one so that tests can replace the platform's dialog.
using SaveFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

/// The platform's save-file dialog (FileIOGUI::saveFileWithFilters), which asks before replacing a
/// file and gives a name chosen without a suffix the selected filter's one.
QString platformSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters);

/// Asks `chooser` for the path of an export, starting in `folder` with the name `fileName`; a
/// chosen path makes its folder the new `folder`. Empty when the user cancelled.
QString chooseExportPath(const SaveFileChooser &chooser, QWidget *parent, const QString &caption, QString &folder,
                         const QString &fileName, const QStringList &filters);
