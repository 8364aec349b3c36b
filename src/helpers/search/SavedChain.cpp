// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SavedChain.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "search/FilterFactory.h"
#include "search/RegexSearches.h"

namespace {

// The format marker every recipe carries; fromRecipe refuses any document whose "format" field
// differs, so recipe() and fromRecipe() must both use this one constant.
const QString kRecipeFormat = QStringLiteral("tavrick-filter-chain");

// Asks sqlite_master for a table of exactly this name; next() is true only when a row came back,
// so a query that fails also reads as "no such table".
bool tableExists(DBHelper &helper, const QString &table)
{
    QSqlQuery query = helper.executeQuery(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return query.next();
}

// Builds the "Name [column]" text, e.g. a panel named Place on column city gives "Place [city]";
// missingColumns and headlessSteps both use it, so their lists read alike.
QString panelLabel(const PanelSettings &panel)
{
    return QStringLiteral("%1 [%2]").arg(panel.name, panel.column);
}

// Runs the panel's search on this thread, as its widget would on its worker.
void search(FilterFactory &factory, const PanelSettings &panel)
{
    // The panel's kind picks the search: "count" and "date" use their ranges, and any other kind
    // runs a text search.
    if (panel.kind == QLatin1String("count")) {
        factory.populate_filter_table_with_count(panel.countFrom, panel.countTo, panel.listAll);
    } else if (panel.kind == QLatin1String("date")) {
        factory.populate_filter_table_with_date(panel.dateFrom, panel.dateTo, panel.listAll);
    } else {
        RegexSearches patterns;
        patterns.setSearchParameters(panel.wholeWords, panel.caseSensitive, panel.regex, panel.terms,
                                     panel.ignoreAccents);
        // When the terms give no usable patterns, the function returns before any search, so the
        // panel keeps the empty tables made for it and its include items are not added either.
        if (!patterns.createRegexSearchStrings())
            return;
        // Folding is set on the factory before the text search runs with it.
        factory.setAccentFolding(patterns.accentFolding());
        factory.populate_filter_table(patterns.regexSearchPatterns(), patterns.regexSearchType(), panel.logic,
                                      panel.listAll);
    }
    // Include items are added only after the search, and only for an include kind whose list is
    // not empty.
    if (panel.isIncludeKind() && !panel.includeItems.isEmpty())
        factory.populateTableViewIncluded(panel.includeItems, true);
}

} // namespace

QString SavedChain::tableName()
{
    return QStringLiteral("filter_chain");
}

// Opens its own named connection to the file rather than the helper's, then drops any older chain
// table, recreates it and inserts one row per panel, all in one transaction; any failure rolls
// back, so the file keeps whatever chain it had before.
bool SavedChain::write(const QString &databasePath, const QList<PanelSettings> &panels, QString *error)
{
    SqlConnection connection(databasePath, QStringLiteral("chain-save"));
    QSqlDatabase db = connection.database();
    // Shared exit for every failure after the transaction has begun: it records the query's error
    // when asked, rolls back and returns false.
    const auto failed = [&](const QSqlQuery &query) {
        if (error)
            *error = query.lastError().text();
        db.rollback();
        return false;
    };
    // Nothing has begun yet, so there is nothing to roll back, and the error comes from the
    // database rather than from a query.
    if (!connection.isOpen() || !db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    const QString table = SqlConnection::quote(tableName());
    // The || chain stops at the first failing step, so the error that failed() reports belongs to
    // that step.
    if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table))
        || !query.exec(QStringLiteral("CREATE TABLE %1 (\"position\" INTEGER PRIMARY KEY, \"kind\" TEXT, \"name\" TEXT, "
                                      "\"column_name\" TEXT, \"place\" TEXT, \"settings\" TEXT)")
                           .arg(table))
        || !query.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)").arg(table)))
        return failed(query);
    // Positions start at 1 (the first panel is 1) and read() sorts by them; the settings are
    // stored as compact JSON from toJson(true), while recipe() uses toJson(false).
    for (int i = 0; i < panels.size(); ++i) {
        const PanelSettings &panel = panels.at(i);
        const QVariantList values{i + 1, panel.kind, panel.name, panel.column, panel.filterType,
                                  QString::fromUtf8(QJsonDocument(panel.toJson(true)).toJson(QJsonDocument::Compact))};
        // Binds by index in the table's column order: position, kind, name, column_name, place
        // (the panel's filter type), settings.
        for (int v = 0; v < values.size(); ++v)
            query.bindValue(v, values.at(v));
        if (!query.exec())
            return failed(query);
    }
    // Releases the prepared insert before the commit.
    query.finish();
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    return true;
}

// A missing table gives present false with empty lists; otherwise every row is read in position
// order.
SavedChain::Stored SavedChain::read(DBHelper &helper)
{
    Stored stored;
    if (!tableExists(helper, tableName()))
        return stored;
    stored.present = true;
    QSqlQuery query = helper.executeQuery(
        QStringLiteral("SELECT \"position\", \"settings\" FROM %1 ORDER BY \"position\"").arg(SqlConnection::quote(tableName())));
    while (query.next()) {
        QString reason;
        // A row whose settings are not a JSON object is never passed to fromJson, so its reason
        // stays empty; e.g. broken JSON at position 3 yields "panel 3: unreadable settings".
        const QJsonDocument document = QJsonDocument::fromJson(query.value(1).toString().toUtf8());
        const std::optional<PanelSettings> panel =
            document.isObject() ? PanelSettings::fromJson(document.object(), &reason) : std::nullopt;
        // A bad row goes to unreadable instead of ending the read, so the readable panels around
        // it are still returned.
        if (panel)
            stored.panels << *panel;
        else
            stored.unreadable << QStringLiteral("panel %1: %2")
                                     .arg(query.value(0).toString(), reason.isEmpty() ? QStringLiteral("unreadable settings") : reason);
    }
    return stored;
}

// Writes only the panels' table-free settings under the format marker and RecipeVersion, as
// indented JSON.
QByteArray SavedChain::recipe(const QList<PanelSettings> &panels)
{
    QJsonArray list;
    for (const PanelSettings &panel : panels)
        list.append(panel.toJson(false));
    const QJsonObject document{{QStringLiteral("format"), kRecipeFormat},
                               {QStringLiteral("version"), RecipeVersion},
                               {QStringLiteral("panels"), list}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Checks run in order: a JSON object, the format marker, then a version from 1 to RecipeVersion. A
// missing or non-numeric version reads as 0 and is refused as "version 0".
std::optional<QList<PanelSettings>> SavedChain::fromRecipe(const QByteArray &json, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject())
        return fail(QStringLiteral("The file is not JSON (%1).").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kRecipeFormat)
        return fail(QStringLiteral("The file is not a filter chain."));
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < 1 || version > RecipeVersion)
        return fail(QStringLiteral("The filter chain is of version %1, which this version cannot read.").arg(version));
    QList<PanelSettings> panels;
    const QJsonArray list = root.value(QStringLiteral("panels")).toArray();
    // Unlike read(), one unreadable panel rejects the whole recipe; it is named by its place
    // counting from 1.
    for (int i = 0; i < list.size(); ++i) {
        QString reason;
        const std::optional<PanelSettings> panel = PanelSettings::fromJson(list.at(i).toObject(), &reason);
        if (!panel)
            return fail(QStringLiteral("Panel %1 of the filter chain cannot be read: %2.").arg(i + 1).arg(reason));
        panels << *panel;
    }
    return panels;
}

// An empty name falls back to the path's file name, e.g. path data/a.csv gives "a.csv". A row
// counts as present only when its path is non-empty and names a regular file at this moment.
QList<SavedChain::SourceFile> SavedChain::sourceFiles(DBHelper &helper)
{
    QList<SourceFile> files;
    if (!tableExists(helper, QStringLiteral("load_files")))
        return files;
    QSqlQuery query =
        helper.executeQuery(QStringLiteral("SELECT \"name\", \"path\" FROM \"load_files\" ORDER BY \"position\""));
    while (query.next()) {
        SourceFile file{query.value(0).toString(), query.value(1).toString(), false};
        if (file.name.isEmpty())
            file.name = QFileInfo(file.path).fileName();
        file.present = !file.path.isEmpty() && QFileInfo(file.path).isFile();
        files << file;
    }
    return files;
}

// Column names are compared exactly, case included; a panel is listed once for each time it
// appears in panels.
QStringList SavedChain::missingColumns(DBHelper &helper, const QList<PanelSettings> &panels)
{
    const QStringList columns = helper.getInputTableColumns();
    QStringList missing;
    for (const PanelSettings &panel : panels) {
        if (!columns.contains(panel.column))
            missing << panelLabel(panel);
    }
    return missing;
}

// Only panels on an existing column are built. Saved tables are adopted only when a filter table
// name was stored, and the include table is passed only for include kinds; otherwise new tables
// are created and searched only when the panel was searched.
QList<FilterChainStep> SavedChain::headlessSteps(DBHelper &helper, const QList<PanelSettings> &panels,
                                                 QStringList *notBuilt, QStringList *madeTables)
{
    const QStringList columns = helper.getInputTableColumns();
    QList<FilterChainStep> steps;
    for (const PanelSettings &panel : panels) {
        if (!columns.contains(panel.column)) {
            if (notBuilt)
                *notBuilt << panelLabel(panel);
            continue;
        }
        FilterFactory factory(&helper, panel.column);
        const bool adopted = !panel.filterTable.isEmpty()
                             && factory.adoptTables(panel.filterTable, panel.isIncludeKind() ? panel.includeTable : QString());
        if (!adopted) {
            factory.create_unique_table(false);
            if (panel.isIncludeKind())
                factory.createUniqIncludeTableName(false);
            if (panel.searched)
                search(factory, panel);
            // Adds four names for each panel built here; the fourth is empty for a panel that is
            // not an include kind.
            if (madeTables)
                *madeTables << factory.uniqMainTableName() << factory.frequencyTableName() << factory.keysTableName()
                            << (panel.isIncludeKind() ? factory.uniqIncludeTableName() : QString());
        }
        FilterChainStep step;
        // The step opens a group only when the filter type is exactly "Filter".
        step.opensGroup = panel.filterType == QLatin1String("Filter");
        step.output = panel.isIncludeKind() ? factory.panelOutputIncluded() : factory.panelOutput();
        steps << step;
    }
    return steps;
}
