// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

struct BenchArgs;
class DBHelper;
struct PanelSettings;

/// Writes what `chain --recipe-out FILE --save-db FILE` asks for: the recipe, and a copy of the
/// working database with the chain in it; false, with a line on stderr, when one cannot be written.
bool writeChainOutputs(const BenchArgs &args, DBHelper &helper, const QList<PanelSettings> &chain);

/// recipe --db PATH FILE: builds the recipe's panels on the loaded data headless, runs their
/// searches and Apply; prints last panels=P missing=M filtered=N seconds=S (everything after reading
/// the recipe). The tables it made go again.
int recipeCommand(const BenchArgs &args);

/// restore --db SAVED [--work PATH]: imports a saved database into a working file (PATH, else
/// SAVED.work) as Import Database does, then restores its chain headless over the tables the file
/// holds, then applies it; prints copy_seconds=C apply_seconds=A saved_filtered=F ..., then last
/// panels=P filtered=N seconds=S (S: reading the chain and rebuilding its panels over the saved
/// tables, after the copy and before Apply; N: the rows Apply of the restored chain keeps).
int restoreCommand(const BenchArgs &args);
