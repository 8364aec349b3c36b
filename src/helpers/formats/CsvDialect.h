// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// The one CSV dialect of reading and writing: fields optionally enclosed in double quotes, a double
/// quote inside a quoted field written twice, no escape character, blanks after a delimiter kept.
/// Only the delimiter varies: "," for CSV, a tab for TSV.
struct CsvDialect {
    static constexpr char quote = '"';
    static constexpr char comma = ',';
    static constexpr char tab = '\t';

    char delimiter = comma;

    /// The dialect of a format name: "csv" gives the comma, any other ("tsv") the tab.
    static CsvDialect forFormat(const QString &format)
    {
        return {format == QLatin1String("csv") ? comma : tab};
    }

    /// The dialect of an input file: ".csv" and ".CSV" read with the comma, everything else with the tab.
    static CsvDialect forPath(const QString &path)
    {
        return {path.endsWith(QLatin1String(".csv")) || path.endsWith(QLatin1String(".CSV")) ? comma : tab};
    }
};
