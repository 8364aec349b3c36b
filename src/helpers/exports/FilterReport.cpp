// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/FilterReport.h"

#include "exports/Pseudonymiser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <vector>

#include "database/SqlConnection.h"
#include "database/groups/GroupKeySet.h"
#include "search/FilterChain.h"

namespace {

// An empty name selects Qt's default connection. The false argument means the connection is not
// opened here, so it must already be open for the queries to run.
QSqlDatabase databaseFor(const QString &connection)
{
    return QSqlDatabase::database(connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection,
                                  false);
}

/// The first value of a one-row count; 0 when the statement fails (a table that is gone).
qint64 countOf(const QString &connection, const QString &statement, const QVariantList &values = {})
{
    // The query is forward-only because at most one row is read.
    QSqlQuery query(databaseFor(connection));
    query.setForwardOnly(true);
    // A failed prepare, a failed exec or no row all give 0, so the report shows a zero instead of
    // failing.
    if (!query.prepare(statement))
        return 0;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

// An empty key set gives 0 without any query. Otherwise the select's bind values are added in
// order, matching its placeholders.
qint64 keysOf(const GroupKeySet &keys, const QString &connection)
{
    if (keys.isEmpty())
        return 0;
    // A lone panel's select may name a key more than once (one per kept list item).
    return countOf(connection, QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT * FROM (%1))").arg(keys.select()),
                   keys.values());
}

/// A Markdown table cell: one line, its pipes and backslashes escaped.
QString cell(QString text)
{
    // Backslashes are doubled first. If this ran after the pipe step, the backslash added before
    // each pipe would be doubled too. Example: "a|b" becomes "a\|b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    // A Markdown table row must stay on one line, so line breaks become spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString row(const QStringList &cells)
{
    QStringList escaped;
    for (const QString &text : cells)
        escaped << cell(text);
    return QStringLiteral("| %1 |\n").arg(escaped.join(QStringLiteral(" | ")));
}

// The title row is followed by a rule row with one "---" per title: titles A and B give "| A | B
// |\n|---|---|\n".
QString header(const QStringList &titles)
{
    QStringList rules;
    for (int i = 0; i < titles.size(); ++i)
        rules << QStringLiteral("---");
    return row(titles) + QStringLiteral("|%1|\n").arg(rules.join(QLatin1Char('|')));
}

// Each setting becomes "label: value", and the settings are joined with "; ". No settings give an
// empty cell.
QString settingsText(const FilterReport::Panel &panel)
{
    QStringList parts;
    for (const auto &setting : panel.settings)
        parts << QStringLiteral("%1: %2").arg(setting.first, setting.second);
    return parts.join(QStringLiteral("; "));
}

} // namespace

std::optional<FilterReport> FilterReport::gather(const QList<Panel> &panels, const QString &inputTable,
                                                 const QString &filteredTable, const QString &connection,
                                                 const std::atomic<bool> *stop)
{
    // stop may be null. It is checked before each panel's count and each group's count, so a
    // raised flag returns nothing between queries, never during one.
    const auto stopped = [stop] { return stop && stop->load(); };
    FilterReport report;
    report.program = QCoreApplication::applicationName();
    report.version = QCoreApplication::applicationVersion();
    report.createdAt = QDateTime::currentDateTimeUtc();
    // Every count below runs on `connection`, not on the caller's, so gather() can run as a job.
    report.load = LoadDescription::read(connection);
    report.panels = panels;
    // The table names are quoted before they are pasted into the statement.
    report.inputRows = countOf(connection, QStringLiteral("SELECT count(*) FROM %1").arg(SqlConnection::quote(inputTable)));
    report.filteredRows =
        countOf(connection, QStringLiteral("SELECT count(*) FROM %1").arg(SqlConnection::quote(filteredTable)));
    // The percentage comes from the two counts just read.
    report.percentage = FilterChain::filteredPercentage(report.filteredRows, report.inputRows);
    QList<FilterChainStep> steps;
    int filters = 0;
    // The loop works on the copied panels in report.panels, so the caller's list gets no rowsKept.
    for (Panel &panel : report.panels) {
        if (stopped())
            return std::nullopt;
        // rowsKept counts the distinct keys of the panel's own last output, on its own.
        panel.rowsKept = keysOf(GroupKeySet({{panel.output}}), connection);
        // Named as the exports offer groups; a chain that starts with a SubFilter has a group no
        // export offers.
        if (panel.opensGroup || steps.isEmpty())
            report.groups.append({panel.opensGroup ? QStringLiteral("%1_%2").arg(++filters).arg(panel.name)
                                                   : QStringLiteral("(before the first Filter)"),
                                  0});
        // Every panel becomes a step, but a group name is added only for a Filter or for a chain's
        // first panel. Example: SubFilter, Filter "A", SubFilter, Filter "B" give "(before the
        // first Filter)", "1_A", "2_B". The counter grows only on Filters.
        steps.append({panel.opensGroup, panel.output});
    }
    // The groups as Apply cuts them.
    const std::vector<GroupKeySet::Group> groups =
        steps.isEmpty() ? std::vector<GroupKeySet::Group>() : FilterChain::groupsOf(steps);
    // The loop is bounded by both lists. If groupsOf cuts a different number of groups than names
    // were added, no entry is read or written out of range, and unmatched names keep 0 rows.
    for (size_t i = 0; i < groups.size() && int(i) < report.groups.size(); ++i) {
        if (stopped())
            return std::nullopt;
        report.groups[int(i)].rows = keysOf(GroupKeySet({groups[i]}), connection);
    }
    // chainRows counts distinct keys across all groups together. toMarkdown compares it with
    // filteredRows to tell whether the chain changed since Apply.
    report.chainRows = keysOf(GroupKeySet(groups), connection);
    return report;
}

QString FilterReport::toMarkdown() const
{
    // The sections come in a fixed order: header, input files, panels and groups, then the result.
    QString text = QStringLiteral("# Filter report\n\n");
    text += QStringLiteral("- Program: %1 %2\n").arg(program, version);
    text += QStringLiteral("- Date: %1\n\n").arg(createdAt.toString(Qt::ISODate));

    text += QStringLiteral("## Input files\n\n");
    // An empty load description gives an explanatory sentence instead of the file table.
    if (load.isEmpty()) {
        text += QStringLiteral("The working database holds no description of its load (it was saved by another "
                               "program or an earlier version).\n\n");
    } else {
        text += QStringLiteral("- Format: %1\n").arg(load.format);
        text += QStringLiteral("- Fields: %1\n").arg(load.fields.join(QStringLiteral(", ")));
        text += QStringLiteral("- Loaded at: %1\n\n").arg(load.loadedAt.toString(Qt::ISODate));
        text += header({QStringLiteral("#"), QStringLiteral("File"), QStringLiteral("Size (bytes)"),
                        QStringLiteral("SHA-256"), QStringLiteral("Rows loaded"), QStringLiteral("Rows left out"),
                        QStringLiteral("Why")});
        for (const LoadDescription::File &file : load.files) {
            // A negative size shows "unknown" and an empty hash shows "not computed". Each cell is
            // escaped by row().
            text += row({QString::number(file.position), file.name,
                         file.size >= 0 ? QString::number(file.size) : QStringLiteral("unknown"),
                         file.sha256.isEmpty() ? QStringLiteral("not computed") : file.sha256,
                         QString::number(file.rowsLoaded), QString::number(file.rowsLeftOut), file.leftOutReasons});
        }
        text += QLatin1Char('\n');
    }

    text += QStringLiteral("## Filter panels\n\n");
    if (panels.isEmpty()) {
        text += QStringLiteral("The chain has no panels.\n\n");
    } else {
        text += header({QStringLiteral("#"), QStringLiteral("Place"), QStringLiteral("Name"), QStringLiteral("Kind"),
                        QStringLiteral("Column"), QStringLiteral("Terms and options"), QStringLiteral("Hits"),
                        QStringLiteral("Rows kept"), QStringLiteral("Note")});
        // The panels are numbered from 1 in chain order.
        for (int i = 0; i < panels.size(); ++i) {
            const Panel &panel = panels.at(i);
            // A negative hit count, meaning unknown, leaves the Hits cell empty.
            text += row({QString::number(i + 1), panel.opensGroup ? QStringLiteral("Filter") : QStringLiteral("SubFilter"),
                         panel.name, panel.kind, panel.column, settingsText(panel),
                         panel.hits >= 0 ? QString::number(panel.hits) : QString(), QString::number(panel.rowsKept),
                         panel.note});
        }
        text += QLatin1Char('\n');
        // The Groups section appears only when there are panels, because gather() names no groups
        // without them.
        text += QStringLiteral("## Groups\n\n");
        text += header({QStringLiteral("Group"), QStringLiteral("Rows")});
        for (const Group &group : groups)
            text += row({group.choice, QString::number(group.rows)});
        text += QLatin1Char('\n');
    }

    text += QStringLiteral("## Result\n\n");
    text += QStringLiteral("- Input rows: %1\n").arg(inputRows);
    text += QStringLiteral("- Filtered rows: %1 (%2%)\n").arg(filteredRows).arg(percentage);
    // This line appears only when the counts differ and the chain has panels. With no panels, a
    // differing chainRows is not reported.
    if (chainRows != filteredRows && !panels.isEmpty())
        text += QStringLiteral("- The chain as it stands keeps %1 rows: it changed after the last Apply.\n").arg(chainRows);
    return text;
}

// The JSON carries the same facts as the Markdown. An unknown size, a missing hash, unknown hits
// or an invalid load time become null, and 64-bit counts are stored as doubles because QJsonValue
// holds numbers as double.
QByteArray FilterReport::toJson() const
{
    QJsonArray files;
    for (const LoadDescription::File &file : load.files) {
        files.append(QJsonObject{{QStringLiteral("position"), file.position},
                                 {QStringLiteral("name"), file.name},
                                 {QStringLiteral("path"), file.path},
                                 {QStringLiteral("size"), file.size >= 0 ? QJsonValue(double(file.size)) : QJsonValue()},
                                 {QStringLiteral("sha256"), file.sha256.isEmpty() ? QJsonValue() : QJsonValue(file.sha256)},
                                 {QStringLiteral("rows_loaded"), double(file.rowsLoaded)},
                                 {QStringLiteral("rows_left_out"), double(file.rowsLeftOut)},
                                 {QStringLiteral("left_out_reasons"), file.leftOutReasons}});
    }
    QJsonArray panelArray;
    for (const Panel &panel : panels) {
        QJsonArray settings;
        for (const auto &setting : panel.settings)
            settings.append(QJsonObject{{QStringLiteral("name"), setting.first}, {QStringLiteral("value"), setting.second}});
        panelArray.append(QJsonObject{{QStringLiteral("place"), panel.opensGroup ? QStringLiteral("Filter") : QStringLiteral("SubFilter")},
                                      {QStringLiteral("name"), panel.name},
                                      {QStringLiteral("kind"), panel.kind},
                                      {QStringLiteral("column"), panel.column},
                                      {QStringLiteral("settings"), settings},
                                      {QStringLiteral("hits"), panel.hits >= 0 ? QJsonValue(double(panel.hits)) : QJsonValue()},
                                      {QStringLiteral("rows_kept"), double(panel.rowsKept)},
                                      {QStringLiteral("note"), panel.note}});
    }
    QJsonArray groupArray;
    for (const Group &group : groups)
        groupArray.append(QJsonObject{{QStringLiteral("group"), group.choice}, {QStringLiteral("rows"), double(group.rows)}});
    const QJsonObject loadObject{{QStringLiteral("format"), load.format},
                                 {QStringLiteral("fields"), QJsonArray::fromStringList(load.fields)},
                                 {QStringLiteral("loaded_at"), load.loadedAt.isValid() ? QJsonValue(load.loadedAt.toString(Qt::ISODate)) : QJsonValue()},
                                 {QStringLiteral("files"), files}};
    const QJsonObject root{{QStringLiteral("program"), program},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("date"), createdAt.toString(Qt::ISODate)},
                           {QStringLiteral("load"), loadObject},
                           {QStringLiteral("panels"), panelArray},
                           {QStringLiteral("groups"), groupArray},
                           {QStringLiteral("input_rows"), double(inputRows)},
                           {QStringLiteral("filtered_rows"), double(filteredRows)},
                           {QStringLiteral("percentage"), percentage},
                           {QStringLiteral("chain_rows"), double(chainRows)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool FilterReport::save(const QString &path, Format format, QString *error) const
{
    QSaveFile file(path);
    // Markdown text is encoded as UTF-8. JSON comes from toJson already as bytes.
    const QByteArray bytes = format == Format::Json ? toJson() : toMarkdown().toUtf8();
    // QSaveFile replaces the file only on commit(), so an open failure, a short write or a failed
    // commit leaves any existing file at `path` as it was. The reason comes from errorString().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString FilterReport::pathBeside(const QString &exportPath)
{
    // completeBaseName keeps everything before the last dot, and the report goes in the same
    // folder: "/d/a.b.csv" gives "/d/a.b.report.md". The suffix is ".md" whatever the report's
    // format.
    const QFileInfo info(exportPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".report.md"));
}

void FilterReport::pseudonymise(QList<Panel> &panels, const Pseudonymiser &pseudonyms)
{
    // With an inactive pseudonymiser the panels are left exactly as they are.
    if (!pseudonyms.isActive())
        return;
    for (Panel &panel : panels) {
        panel.name = pseudonyms.rewriteText(panel.name);
        // Only the "terms" setting of a panel on an account column is treated term by term. All
        // other settings, and every setting of other panels, go through rewriteText.
        const bool accounts = pseudonyms.roleOf(panel.column) == Pseudonymiser::Role::Account;
        for (auto &[label, value] : panel.settings) {
            if (!accounts || label != QLatin1String("terms")) {
                value = pseudonyms.rewriteText(value);
                continue;
            }
            // The terms of a search on names are names themselves.
            QStringList terms = value.split(QLatin1Char(','));
            for (QString &term : terms)
                term = pseudonyms.pseudonym(term.trimmed());
            value = terms.join(QStringLiteral(", "));
        }
    }
}
