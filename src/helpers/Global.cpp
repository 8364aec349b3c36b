// SPDX-License-Identifier: GPL-3.0-or-later
#include "Global.h"

namespace Global {

int General::SHOW_INPUT_ROWS_SIZE = 25;
int General::TRANSACTION_MAX_SIZE = 50000;
QStringList General::TARGET_CORPUS_PATHS;

bool Load::checkBoxSkipRepeated = false;
QString Load::skipRepeatedField = QStringLiteral("id_str");

QList<int> ExportGraph::currentSourceIndexes{1, 0, 0};
QList<int> ExportGraph::currentTargetIndexes{1, 0, 0};
bool Pseudonymise::enabled = false;
QStringList Pseudonymise::accountColumns;
QStringList Pseudonymise::textColumns;

bool ExportData::checkBoxKeepListText = false;
bool ExportGraph::checkBoxUseMultiGraph = false;
bool ExportGraph::radioButtonShowLabels = true;
bool ExportGraph::radioButtonHideLabels = false;

QList<int> ExportGeo::currentIndexes{1, 1, 1};
bool ExportGeo::checkBoxKeepListText = false;
bool ExportGeo::radioButtonShowLabels = true;
bool ExportGeo::radioButtonHideLabels = false;

int ExportTimeSeries::spinBoxSampleNumber = 1;
int ExportTimeSeries::comboBoxSampleUnit = 7;
bool ExportTimeSeries::radioButtonShowLabels = true;
bool ExportTimeSeries::radioButtonHideLabels = false;

} // namespace Global
