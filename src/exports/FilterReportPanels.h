// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include "exports/FilterReport.h"

class QToolBox;

/// The panels of the filter chain as the filter report names them, read from the tool box as it
/// stands: each panel's place, name, kind and column, the terms and options of its last search, the
/// distinct values its list holds and the keys its result keeps. Read on the window's thread.
class FilterReportPanels
{
public:
    static QList<FilterReport::Panel> fromToolBox(const QToolBox *toolBox);
    /// Readable names and values for a search's "objectName=value" inputs, in a fixed order.
    static QList<QPair<QString, QString>> readableSettings(const QStringList &inputs);
};
