// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlrdPython.h"

#include <QProcess>
#include <QStringList>

QString pythonWithXlrd()
{
    static const QString found = [] {
        // Debian's python3-xlrd serves the system interpreter, which may not be the first on PATH.
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd, xlrd.compdoc")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}
