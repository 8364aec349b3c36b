// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterChainFiles.h"

#include <QFile>
#include <QSaveFile>

#include "FilterToolBox.h"
#include "WidgetListWidgetDragDrop.h"
#include "search/SavedChain.h"

QString FilterChainFiles::saveRecipe(const FilterToolBox &toolBox, const QString &path)
{
    // QSaveFile writes beside the target and replaces it only on commit(), so a failed write
    // leaves an existing file at `path` untouched.
    QSaveFile file(path);
    // The checks short-circuit in order, so errorString() describes whichever step failed first.
    if (!file.open(QIODevice::WriteOnly) || file.write(SavedChain::recipe(toolBox.settings())) < 0 || !file.commit())
        return QStringLiteral("The filter chain cannot be saved: %1").arg(file.errorString());
    return QString();
}

std::optional<QList<PanelSettings>> FilterChainFiles::readRecipe(const QString &path, QString *error)
{
    QFile file(path);
    QString reason;
    std::optional<QList<PanelSettings>> panels =
        file.open(QIODevice::ReadOnly) ? SavedChain::fromRecipe(file.readAll(), &reason) : std::nullopt;
    // `error` may be null; the caller then gets only the empty result.
    if (!panels && error)
        *error = QStringLiteral("The filter chain cannot be loaded. %1").arg(reason.isEmpty() ? file.errorString() : reason);
    return panels;
}

QString FilterChainFiles::buildRecipe(FilterToolBox &toolBox, const QList<PanelSettings> &panels)
{
    // Searches are stopped before their panels are removed, so no running search outlives its
    // panel.
    toolBox.stopSearches();
    toolBox.removeAllPanels();
    const QStringList missing = toolBox.restore(panels, false);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("These panels of the filter chain were not built because the data has no such column: %1.")
        .arg(missing.join(QStringLiteral(", ")));
}

QString FilterChainFiles::restoreSaved(FilterToolBox &toolBox, DBHelper &helper)
{
    const SavedChain::Stored stored = SavedChain::read(helper);
    // Saved panels are added after the existing ones and nothing is removed first, unlike
    // buildRecipe.
    QStringList lost = toolBox.restore(stored.panels, true);
    for (QString &panel : lost)
        panel += QStringLiteral(" (no such column)");
    // Missing columns get a suffix but unreadable entries do not: lost ["Dates"] and unreadable
    // ["x"] read "Dates (no such column), x".
    lost += stored.unreadable;
    if (lost.isEmpty())
        return QString();
    return QStringLiteral("The data was imported, but these filter panels could not be restored: %1.")
        .arg(lost.join(QStringLiteral(", ")));
}

void FilterChainFiles::showSourceFiles(WidgetListWidgetDragDrop &files, DBHelper &helper)
{
    QStringList names;
    QList<bool> present;
    // `names` and `present` stay parallel: entry i of each describes the same file.
    for (const SavedChain::SourceFile &file : SavedChain::sourceFiles(helper)) {
        names << file.name;
        present << file.present;
    }
    files.showSourceFiles(names, present);
}
