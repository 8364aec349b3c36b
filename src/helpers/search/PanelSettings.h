// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

/// Everything that makes one filter panel what it is, without its widgets: its place in the chain,
/// name and column, the search form of its kind (terms and options, count or date bounds, include
/// items) and whether it holds a search. The panels fill and read it; the saved chain and recipes
/// write it as JSON, so that tests and benchmarks can build and read chains headless.
struct PanelSettings {
    /// The version of the JSON form written by toJson.
    static constexpr int Version = 1;

    QString filterType = QStringLiteral("Filter"); ///< "Filter" (opens a group) or "SubFilter"
    QString name;
    QString column;
    QString kind = QStringLiteral("default"); ///< "default", "count", "date", "include" or "includeList"

    /// A search was run and its hits are part of the panel (Find, or Reset when `listAll`).
    bool searched = false;
    /// The last search listed every value (Reset) instead of testing the terms or bounds.
    bool listAll = false;

    // Text search (default and include kinds).
    QString terms;
    QString logic = QStringLiteral("OR"); ///< "OR", "AND" or "NOT"
    bool wholeWords = false;
    bool caseSensitive = false;
    bool regex = false;
    bool ignoreAccents = false;

    // Count bounds.
    qint64 countFrom = 0;
    qint64 countTo = 0;

    // Date bounds: the fields' date and time, read as UTC.
    QDateTime dateFrom;
    QDateTime dateTo;

    /// The include list's values (include kinds), with their types: 7 is not "7".
    QVariantList includeItems;

    /// In a saved database only: the tables holding the panel's hits (filter table, include table).
    QString filterTable;
    QString includeTable;

    /// The filter kind a column's name calls for: "count", "date", "include", "includeList" or "default".
    static QString kindOf(const QString &column);
    /// True for the kinds with a text search.
    bool isTextKind() const;
    bool isIncludeKind() const;

    /// The JSON form; `withTables` adds the table names (saved database, never recipes).
    QJsonObject toJson(bool withTables) const;
    /// Reads the JSON form; nothing, with the reason in `error`, when it is not one (a newer version,
    /// no column, an unknown kind or chain place).
    static std::optional<PanelSettings> fromJson(const QJsonObject &json, QString *error = nullptr);

    /// True when `name` has the form of a filter or include table name ("a" or "b" and 32 hex digits).
    static bool isTableName(const QString &name, char prefix);

    bool operator==(const PanelSettings &other) const;
    bool operator!=(const PanelSettings &other) const { return !(*this == other); }
};
