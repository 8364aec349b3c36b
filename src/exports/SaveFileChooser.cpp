// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFileChooser.h"

#include "FileIOGUI.h"

QString platformSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters)
{
    return FileIOGUI::saveFileWithFilters(parent, caption, startPath, filters);
}
