// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebEngineCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

QString webEngineProblem()
{
    // The engine looks where QTWEBENGINEPROCESS_PATH says, else in Qt's folder of helper programs.
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QDir(QLibraryInfo::location(QLibraryInfo::LibraryExecutablesPath)).filePath(QStringLiteral("QtWebEngineProcess"));
    const QFileInfo info(helper);
    if (info.isFile() && info.isExecutable())
        return QString();
    return QStringLiteral("The map cannot be shown: the web engine's helper program %1 is missing or cannot be run.")
        .arg(QDir::toNativeSeparators(helper));
}
