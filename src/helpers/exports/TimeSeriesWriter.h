// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "exports/ExportResult.h"

#include <atomic>

struct TimeSeries;

/// Writes a time series as a table: the header (the date/time column, then one name per group), then
/// one row per bin: its label and each group's count. A group without a series (no rows) has no column. Every cell is
/// text. ".csv", ".xlsx" and ".xls" by their extension, any other as ".tsv".
class TimeSeriesWriter
{
public:
    /// Writes `series` to `path` in the format of its extension.
    static ExportResult write(const TimeSeries &series, const QString &path, const QStringList &header);
    /// The same in the format of the extension `extension`. Once `stop` is raised the file beside
    /// the target is dropped and the result says cancelled: the target stays as it was.
    static ExportResult write(const TimeSeries &series, const QString &path, const QStringList &header,
                              const QString &extension, const std::atomic<bool> *stop = nullptr);
};
