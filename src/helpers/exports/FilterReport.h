// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <optional>

#include "database/LoadDescription.h"
#include "database/groups/PanelOutput.h"

class Pseudonymiser;

/// What produced `filtered`, for a methods section: the input files (name, size, SHA-256, rows
/// loaded and left out), each panel of the chain (kind, column, terms and options, hits, rows kept),
/// each group's rows, the totals, the program and the date. The window gathers the panels' facts;
/// gather() counts the rest on a connection of its own, so it may run as a job.
class FilterReport
{
public:
    struct Panel {
        QString name;
        bool opensGroup = false;  ///< a "Filter" panel; else a "SubFilter"
        QString kind;             ///< the panel's filter kind: "text", "count", "date" or "include"
        QString column;
        QList<QPair<QString, QString>> settings; ///< terms and options as labelled values
        qint64 hits = -1;         ///< distinct values the panel's list holds; -1 when unknown
        PanelOutput output;       ///< the keys of its last result
        QString note;             ///< why its result is not current; empty when it is
        qint64 rowsKept = 0;      ///< counted by gather()
    };
    struct Group {
        QString choice;  ///< "k_Name", as the export dialogs offer it
        qint64 rows = 0;
    };
    enum class Format { Markdown, Json };

    QString program;
    QString version;
    QDateTime createdAt; ///< UTC
    LoadDescription load;
    QList<Panel> panels;
    QList<Group> groups;
    qint64 inputRows = 0;
    qint64 filteredRows = 0;
    int percentage = 0;
    qint64 chainRows = 0; ///< rows the chain as it stands keeps; differs from filteredRows after changes since Apply

    /// Reads the load's description and counts, on `connection` (empty: the default one), the rows
    /// each panel keeps, each group's rows and the totals of `inputTable` and `filteredTable`;
    /// nothing when `stop` was raised.
    static std::optional<FilterReport> gather(const QList<Panel> &panels, const QString &inputTable,
                                              const QString &filteredTable, const QString &connection = QString(),
                                              const std::atomic<bool> *stop = nullptr);

    /// The panels as a pseudonymised export shows them: names and "@name"s in names and settings
    /// become pseudonyms, and so does each term of a search on an account column.
    static void pseudonymise(QList<Panel> &panels, const Pseudonymiser &pseudonyms);

    QString toMarkdown() const;
    QByteArray toJson() const;
    /// Writes the report in `format` to `path` whole or not at all; false with a reason.
    bool save(const QString &path, Format format, QString *error = nullptr) const;
    /// "NAME.report.md" beside an export file "NAME.ext".
    static QString pathBeside(const QString &exportPath);
};
