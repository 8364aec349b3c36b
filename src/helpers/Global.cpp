// SPDX-License-Identifier: GPL-3.0-or-later
#include "Global.h"

namespace Global {

// These definitions are the starting values of every run. Nothing here reads or saves them, so
// changes made during a run end with it.
int General::SHOW_INPUT_ROWS_SIZE = 25;
int General::TRANSACTION_MAX_SIZE = 50000;
QStringList General::TARGET_CORPUS_PATHS;

bool Load::skipRepeated = false;
QString Load::skipRepeatedField = QStringLiteral("id_str");

// The source and target index lists each hold three entries and start with the same values.
QList<int> ExportGraph::currentSourceIndexes{1, 0, 0};
QList<int> ExportGraph::currentTargetIndexes{1, 0, 0};
bool Pseudonymise::enabled = false;
QStringList Pseudonymise::accountColumns;
QStringList Pseudonymise::textColumns;

bool ExportData::keepListText = false;
bool ExportGraph::multiGraph = false;
bool ExportGraph::showLabels = true;

QList<int> ExportGeo::currentIndexes{1, 1, 1};
bool ExportGeo::keepListText = false;
bool ExportGeo::showLabels = true;

// sampleNumber and sampleUnit are kept together as one pair of numbers.
int ExportTimeSeries::sampleNumber = 1;
int ExportTimeSeries::sampleUnit = 7;
bool ExportTimeSeries::showLabels = true;

} // namespace Global
