// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterChoices.h"
#include "SaveFileChooser.h"
#include "dates/ParsedDateTime.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DBHelper;
class FilterReportOption;
class FilterMain;
class JobRunner;
class QToolBox;
struct ExportResult;
struct TimeSeries;

namespace Ui {
class ExportTimeSeries;
}

/// The time-series export: counts of the rows of each chosen filter group per time bin of a
/// date/time column, previewed as lines in a plot window and saved as a table (TSV, CSV, .xlsx,
/// .xls). Every preview and save recomputes the groups from their panels.
class ExportTimeSeries : public QDialog
{
    Q_OBJECT

public:
    /// Shows a warning (title, text); tests replace the message box.
    using MessageSink = std::function<void(const QString &title, const QString &text)>;

    /// A dialog over `dbHelper` and the filter chain of `toolBox`, whose save dialog starts in
    /// `exportFolder` (the home folder when empty). It restores the remembered sampling and legend
    /// settings, fills the date/time columns once, and then remembers every change of them.
    ExportTimeSeries(DBHelper *dbHelper, QToolBox *toolBox, const QString &exportFolder = QString(),
                     QWidget *parent = nullptr);
    ~ExportTimeSeries() override;

    /// Replaces the platform's save-file dialog; tests pass a function.
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    /// Replaces the warning boxes; tests pass a function.
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    /// Forms the series and writes the file as jobs of `runner` (the window's), with progress and
    /// Cancel; without one both happen before Preview or Save returns.
    void setJobRunner(JobRunner *runner) { m_jobs = runner; }
    /// The folder in which the next save dialog starts.
    QString exportFolder() const { return m_exportFolder; }

    /// Checks the picks and the first and last value of the date/time column and builds the rule;
    /// false, after a warning, when something is missing or the column holds no date/time.
    bool setupTimeSeriesAnalysis();
    /// Warns and gives false when no date/time column or no filter is chosen.
    bool validateSelection();
    /// True when `value` is a date-time; else warns and gives false.
    bool validateDateTimeColumn(const std::optional<ParsedDateTime> &value);

    /// The filter choices ("k_Name") with their Filter panels' positions, in chain order.
    QList<FilterChoices::Choice> getFilterNameIndexes() const { return m_choices.getFilterNameIndexes(); }
    /// Empties the filter picks when one of them is no longer a choice.
    void updateFiltersOutList();
    /// The position and filter name of a choice's Filter panel; -1 and "" for no choice.
    std::pair<int, QString> getMainFilterNameIndex(const QString &choice) const { return m_choices.getMainFilterNameIndex(choice); }
    /// The panels of the filter group at `position`.
    QList<FilterMain *> getTargetFilters(int position) const { return m_choices.getTargetFilters(position); }

public slots:
    /// Refreshes the filter choices from the chain; the main window calls it before every showing.
    void populateFilterColumns();
    /// "Show Preview": draws one line per chosen filter group in a new modal plot window.
    void previewTimeSeries();
    /// Save: computes the series, asks for a path and writes the table there.
    void generateSaveData();
    /// Writes the computed table to the chosen path in the format of `ext`; false when it failed.
    bool outputExportValues(const QString &ext, const QStringList &legends);
    /// The legends of the file: the filter names, with "@name"s made pseudonyms when exports
    /// pseudonymise; nullopt when the export must not start.
    std::optional<QStringList> exportLegends();
    /// Remembers the sampling controls and the legend setting for dialogs made later in the run.
    void update_settings();

signals:
    /// A table was written: what and where, for the main window's status bar.
    void saved(const QString &text);

private:
    using SeriesUse = std::function<void(std::shared_ptr<const TimeSeries> series)>;
    void formSeries(const QString &label, SeriesUse use);
    void showPreview(const TimeSeries &series);
    void saveSeries(std::shared_ptr<const TimeSeries> series);
    bool reportWrite(const ExportResult &result, const QString &path);
    void warnEmptyGroups(const QStringList &emptyGroups, const QString &path);
    bool showNote(const TimeSeries &series);
    void warn(const QString &text);

    std::unique_ptr<Ui::ExportTimeSeries> ui;
    bool m_legendsPseudonymised = false;
    DBHelper *m_dBHelper;
    FilterChoices m_choices;
    QString m_exportFolder;
    QString m_dateTimeColumn;
    QString m_rule;
    QStringList m_filters;
    QString m_savePath;
    std::shared_ptr<const TimeSeries> m_series;
    JobRunner *m_jobs = nullptr;
    SaveFileChooser m_saveFileChooser;
    FilterReportOption *m_filterReport = nullptr;
    MessageSink m_messageSink;
};
