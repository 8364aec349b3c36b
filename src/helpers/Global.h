// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

/// Process-wide settings, in memory only: every start begins from these values, and the export
/// dialogs write the user's last choices back so that a dialog built later in the run starts from them.
namespace Global {

struct General {
    static int SHOW_INPUT_ROWS_SIZE;
    static int TRANSACTION_MAX_SIZE;
    static QStringList TARGET_CORPUS_PATHS;
};

struct Load {
    static bool skipRepeated;
    static QString skipRepeatedField;
};

struct Pseudonymise {
    static bool enabled;
    static QStringList accountColumns;
    static QStringList textColumns;
};

struct ExportData {
    static bool keepListText;
};

struct ExportGraph {
    static QList<int> currentSourceIndexes;
    static QList<int> currentTargetIndexes;
    static bool multiGraph;
    static bool showLabels;
};

struct ExportGeo {
    static QList<int> currentIndexes;
    static bool keepListText;
    static bool showLabels;
};

struct ExportTimeSeries {
    static int sampleNumber;
    static int sampleUnit;
    static bool showLabels;
};

} // namespace Global
