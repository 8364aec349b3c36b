// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

QString platformSaveFileName(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters)
{
    QString selected;
    const QString path = QFileDialog::getSaveFileName(parent, caption, startPath, filters, &selected);
    return path.isEmpty() ? path : withFilterSuffix(path, selected);
}

QString withFilterSuffix(const QString &path, const QString &filter)
{
    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    static const QRegularExpression firstSuffix(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = firstSuffix.match(filter);
    return match.hasMatch() ? path + match.captured(1) : path;
}
