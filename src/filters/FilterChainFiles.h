// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "search/PanelSettings.h"

class DBHelper;
class FilterToolBox;
class WidgetListWidgetDragDrop;

/// The window's side of a kept filter chain: recipes written and built, the chain and the source
/// files a saved database brings. Each operation gives back the sentence to show, empty when all went well.
class FilterChainFiles
{
public:
    /// Writes the chain of `toolBox` as a recipe to `path`; the failure's sentence, or empty.
    static QString saveRecipe(const FilterToolBox &toolBox, const QString &path);
    /// Reads the recipe at `path`; nothing, with the sentence in `error`, when it cannot be used.
    static std::optional<QList<PanelSettings>> readRecipe(const QString &path, QString *error);
    /// Replaces the chain by `panels` built on the loaded data, each searching as saved; the
    /// sentence naming the panels whose column is missing, or empty.
    static QString buildRecipe(FilterToolBox &toolBox, const QList<PanelSettings> &panels);
    /// Appends the chain the working database holds, with its hits; the sentence naming the panels
    /// that could not be restored, or empty (also when the database holds no chain).
    static QString restoreSaved(FilterToolBox &toolBox, DBHelper &helper);
    /// Shows in `files` the input files the working database's load description names.
    static void showSourceFiles(WidgetListWidgetDragDrop &files, DBHelper &helper);
};
