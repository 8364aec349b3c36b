// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchChain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>

#include "BenchArgs.h"
#include "BenchSearch.h"
#include "database/DBHelper.h"
#include "database/DatabaseFile.h"
#include "database/SqlConnection.h"
#include "search/FilterChain.h"
#include "search/SavedChain.h"

// Each output is produced only when its option is non-empty. With neither option given, the
// function does nothing and returns true. The recipe is written first, and a failure there returns
// before any database copy is made.
bool writeChainOutputs(const BenchArgs &args, DBHelper &helper, const QList<PanelSettings> &chain)
{
    if (const QString recipe = args.option(QStringLiteral("recipe-out")); !recipe.isEmpty()) {
        QSaveFile file(recipe);
        // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
        // failed write leaves any earlier recipe in place. The short-circuit order reports the
        // first step that failed.
        if (!file.open(QIODevice::WriteOnly) || file.write(SavedChain::recipe(chain)) < 0 || !file.commit()) {
            std::fprintf(stderr, "cannot write the recipe %s: %s\n", qPrintable(recipe), qPrintable(file.errorString()));
            return false;
        }
    }
    if (const QString saved = args.option(QStringLiteral("save-db")); !saved.isEmpty()) {
        QString reason;
        // The copy must exist before SavedChain::write can store the chain into it. When
        // saveCopy() itself fails, reason stays empty and the message names only the path.
        if (!DatabaseFile(helper).saveCopy(saved) || !SavedChain::write(saved, chain, &reason)) {
            std::fprintf(stderr, "cannot save the database to %s %s\n", qPrintable(saved), qPrintable(reason));
            return false;
        }
    }
    return true;
}

int recipeCommand(const BenchArgs &args)
{
    // With no FILE argument, files.value(0) is an empty name, the open fails, and the command
    // exits with 2.
    QFile file(args.files.value(0));
    QString reason;
    // When the open fails, fromRecipe is never called and reason stays empty, which is why the
    // message falls back to the file's errorString().
    const std::optional<QList<PanelSettings>> panels =
        file.open(QIODevice::ReadOnly) ? SavedChain::fromRecipe(file.readAll(), &reason) : std::nullopt;
    if (!panels) {
        std::fprintf(stderr, "recipe %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(reason.isEmpty() ? file.errorString() : reason));
        return 2;
    }
    std::unique_ptr<DBHelper> helper = openLoaded(args);
    // The timer starts after the recipe is parsed and the data opened, so seconds covers only
    // building the steps and Apply.
    QElapsedTimer timer;
    timer.start();
    QStringList missing;
    QStringList made;
    // missing receives the panels that could not be built on this data, and made receives the
    // tables the steps created, which are dropped afterwards.
    const QList<FilterChainStep> steps = SavedChain::headlessSteps(*helper, *panels, &missing, &made);
    const std::optional<qint64> filtered = FilterChain(helper.get()).apply(steps);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The drops run after seconds is taken, so clean-up is not timed. Empty names in made are
    // skipped.
    for (const QString &table : std::as_const(made)) {
        if (!table.isEmpty())
            helper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
    }
    for (const QString &panel : std::as_const(missing))
        std::printf("missing=%s\n", qPrintable(panel));
    // A failed Apply, which returns no value, prints filtered=0, and the exit status is still 0.
    std::printf("panels=%lld missing=%lld filtered=%lld seconds=%.4f\n", static_cast<long long>(steps.size()),
                static_cast<long long>(missing.size()), static_cast<long long>(filtered.value_or(0)), seconds);
    std::fflush(stdout);
    return 0;
}

int restoreCommand(const BenchArgs &args)
{
    const QString saved = args.db;
    BenchArgs working = args;
    // Without --work, the working file is the saved path with ".work" appended, for example
    // "run.db" becomes "run.db.work".
    working.db = args.option(QStringLiteral("work"), saved + QStringLiteral(".work"));
    // Removes the main file and its SQLite -wal and -shm companions, so the import starts from a
    // fresh file with no journal left over from an earlier run.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(working.db + suffix);
    // A new working file, empty until the import: nothing to count yet.
    auto helper = std::make_unique<DBHelper>(working.db, QStringLiteral("Tavrick"));
    helper->setInputTable(QStringLiteral("input"));
    helper->setFilteredTable(QStringLiteral("filtered"));
    helper->setTempResults(QStringLiteral("tempResults"));
    QElapsedTimer timer;
    timer.start();
    // The copy is timed on its own as copySeconds, and a failed import exits with 2 before any
    // chain is read.
    if (!DatabaseFile(*helper).switchTo(saved)) {
        std::fprintf(stderr, "%s cannot be imported\n", qPrintable(saved));
        return 2;
    }
    const double copySeconds = double(timer.nsecsElapsed()) / 1e9;
    // Read straight after the import, before any chain is applied, so it reports the filtered row
    // count the saved file carried.
    const qint64 savedFiltered = helper->getTotalFilteredRows();
    helper->getTotalInputRows();
    // The restart makes seconds cover only reading the stored chain and rebuilding its steps, not
    // the copy or Apply.
    timer.restart();
    const SavedChain::Stored stored = SavedChain::read(*helper);
    QStringList notBuilt;
    const QList<FilterChainStep> steps = SavedChain::headlessSteps(*helper, stored.panels, &notBuilt);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Apply of the restored chain: its rows show that the hits came back whole.
    timer.restart();
    const std::optional<qint64> filtered = FilterChain(helper.get()).apply(steps);
    const double applySeconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("copy_seconds=%.4f apply_seconds=%.4f saved_filtered=%lld chain=%s not_restored=%lld\n", copySeconds,
                applySeconds, static_cast<long long>(savedFiltered), stored.present ? "yes" : "no",
                static_cast<long long>(notBuilt.size() + stored.unreadable.size()));
    std::printf("panels=%lld filtered=%lld seconds=%.4f\n", static_cast<long long>(steps.size()),
                static_cast<long long>(filtered.value_or(0)), seconds);
    std::fflush(stdout);
    // Exits with 1 only when Apply returns no value. A count of zero rows still exits with 0.
    return filtered ? 0 : 1;
}
