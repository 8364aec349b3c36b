// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "search/FilterChain.h"
#include "search/PanelSettings.h"

class DBHelper;

/// The filter chain kept apart from its widgets: written into a saved database as the table
/// `filter_chain` (one row per panel, its settings as JSON), read back on import, and written and
/// read alone as a recipe (a small JSON file). It also builds a chain's steps without widgets, over
/// the tables a saved database brings or by running each panel's search, for the benchmarks.
class SavedChain
{
public:
    /// The recipe format's version; a recipe of a later version is refused.
    static constexpr int RecipeVersion = 1;
    /// The table's name in a saved database.
    static QString tableName();

    /// Writes the chain into the SQLite file at `databasePath` (a saved copy), replacing an older
    /// chain there, in one transaction. False, with the reason in `error`, when that fails.
    static bool write(const QString &databasePath, const QList<PanelSettings> &panels, QString *error = nullptr);

    /// What a working database holds of a chain.
    struct Stored {
        bool present = false;          ///< the file has a chain table
        QList<PanelSettings> panels;   ///< the readable panels in chain order
        QStringList unreadable;        ///< "panel N: reason" for rows that could not be read
    };
    /// Reads the chain of the working database through the helper's connection.
    static Stored read(DBHelper &helper);

    /// The recipe: {"format": "tavrick-filter-chain", "version": 1, "panels": [...]}, without tables.
    static QByteArray recipe(const QList<PanelSettings> &panels);
    /// Reads a recipe; nothing, with the reason in `error`, when it is not one this version reads.
    static std::optional<QList<PanelSettings>> fromRecipe(const QByteArray &json, QString *error = nullptr);

    /// One input file of the load a working database came from, as its load description names it.
    struct SourceFile {
        QString name;
        QString path;
        bool present = false; ///< a file exists at `path` now
    };
    /// The input files of the working database's load (table `load_files`), in load order; empty
    /// when the database has no load description.
    static QList<SourceFile> sourceFiles(DBHelper &helper);

    /// The panels whose column `input` lacks, as "Name [column]" texts.
    static QStringList missingColumns(DBHelper &helper, const QList<PanelSettings> &panels);

    /// The chain's steps without widgets. A panel whose tables the database holds uses them; any
    /// other panel with `searched` runs its search here, on this thread (and its include items);
    /// a panel on a missing column is left out and named in `notBuilt`. The tables made here are
    /// added to `madeTables`.
    static QList<FilterChainStep> headlessSteps(DBHelper &helper, const QList<PanelSettings> &panels,
                                                QStringList *notBuilt = nullptr, QStringList *madeTables = nullptr);
};
