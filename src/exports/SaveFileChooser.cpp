// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFileChooser.h"

#include "FileIOGUI.h"

#include <QDir>
#include <QFileInfo>

// Has the SaveFileChooser signature, so it can be stored as the default chooser.
QString platformSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters)
{
    return FileIOGUI::saveFileWithFilters(parent, caption, startPath, filters);
}

QString chooseExportPath(const SaveFileChooser &chooser, QWidget *parent, const QString &caption, QString &folder,
                         const QString &fileName, const QStringList &filters)
{
    // The start path joins folder and name: "exports" and "posts.csv" give "exports/posts.csv";
    // the filters become one ";;"-separated string.
    const QString path = chooser(parent, caption, QDir(folder).filePath(fileName), filters.join(QStringLiteral(";;")));
    // A cancel leaves `folder` unchanged, so the next dialog opens where the last one did.
    if (!path.isEmpty())
        folder = QFileInfo(path).absolutePath();
    return path;
}
