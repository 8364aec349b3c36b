// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportTimeSeries.h"

#include "ui_ExportTimeSeries.h"

#include "FilterReportOption.h"
#include "PseudonymiseDialog.h"
#include "exports/Pseudonymiser.h"

#include "Global.h"
#include "JobProgressDialog.h"
#include "PlotWindow.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "dates/TimeBins.h"
#include "exports/DataExporter.h"
#include "exports/TimeSeries.h"
#include "exports/TimeSeriesWriter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBox>

namespace {

// The offered formats, joined with ";;" at save. The written format comes from the chosen path's
// extension through DataExporter::extensionOf, not from which entry was picked.
const QStringList kFilters{
    QStringLiteral("TSV (tab delimited) (*.tsv)"),
    QStringLiteral("CSV (comma delimited) (*.csv)"),
    QStringLiteral("Excel Workbook (*.xlsx)"),
    QStringLiteral("Excel Workbook (*.xls)"),
};

// The default message sink. It shows a modal warning box over the dialog, which blocks until it is
// dismissed.
void showWarningBox(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

// Legend entries: the filter names, except that names which would read the same keep their
// prefixed choice ("1_FilterName", "2_FilterName") so that each line stays told apart.
QStringList legendNames(const QStringList &choices, const QStringList &names)
{
    // Example: choices {"1_A","2_B","3_A"} and names {"A","B","A"} give {"1_A","B","3_A"}, since
    // "A" occurs twice and "B" once.
    QStringList legend;
    for (qsizetype i = 0; i < names.size(); ++i)
        legend << (names.count(names.at(i)) > 1 ? choices.at(i) : names.at(i));
    return legend;
}

} // namespace

ExportTimeSeries::ExportTimeSeries(DBHelper *dbHelper, QToolBox *toolBox, const QString &exportFolder, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::ExportTimeSeries>()),
      m_dBHelper(dbHelper),
      m_choices(toolBox),
      m_exportFolder(exportFolder.isEmpty() ? QDir::homePath() : exportFolder),
      m_saveFileChooser(platformSaveFileName)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_messageSink = [this](const QString &title, const QString &text) { showWarningBox(this, title, text); };
    // The report option is tied to the checkbox under the key "ExportTimeSeries". reportWrite
    // calls its exportWritten after each successful write.
    m_filterReport = new FilterReportOption(ui->checkBoxFilterReport, m_dBHelper, toolBox, QStringLiteral("ExportTimeSeries"));

    // The remembered settings are restored before the connections below are made, so restoring
    // them does not fire update_settings.
    ui->spinBoxSampleNumber->setValue(Global::ExportTimeSeries::sampleNumber);
    ui->comboBoxSampleUnit->setCurrentIndex(Global::ExportTimeSeries::sampleUnit);
    // Exactly one radio button is checked. Only Show's toggled signal is connected, since Hide
    // flips with it.
    if (Global::ExportTimeSeries::showLabels)
        ui->radioButtonShowLabels->setChecked(true);
    else
        ui->radioButtonHideLabels->setChecked(true);

    // Only one date/time column can be picked; setupTimeSeriesAnalysis reads the first out value.
    ui->widgetPairListTime->setSingleSelection(true);
    ui->widgetPairListTime->labelIn()->setText(QStringLiteral("Data Columns"));
    ui->widgetPairListTime->labelOut()->setText(QStringLiteral("Exported Column"));
    // The data columns are read once here. populateFilterColumns later refreshes only the filter
    // list.
    ui->widgetPairListTime->populate(m_dBHelper->getInputTableColumns());
    ui->widgetPairListFilters->labelIn()->setText(QStringLiteral("Filter Choices"));
    ui->widgetPairListFilters->labelOut()->setText(QStringLiteral("Exported Filters"));
    populateFilterColumns();

    connect(ui->spinBoxSampleNumber, qOverload<int>(&QSpinBox::valueChanged), this, &ExportTimeSeries::update_settings);
    connect(ui->comboBoxSampleUnit, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportTimeSeries::update_settings);
    connect(ui->radioButtonShowLabels, &QRadioButton::toggled, this, &ExportTimeSeries::update_settings);
    connect(ui->pushButtonClearTime, &QPushButton::clicked, ui->widgetPairListTime, &WidgetPairList::clearOut);
    connect(ui->pushButtonClearFilters, &QPushButton::clicked, ui->widgetPairListFilters, &WidgetPairList::clearOut);
    connect(ui->pushButtonPreview, &QPushButton::clicked, this, &ExportTimeSeries::previewTimeSeries);
    // Only the Save button's clicked signal is connected, not the box's accepted signal. The
    // dialog therefore stays open until saveSeries calls accept.
    connect(ui->buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &ExportTimeSeries::generateSaveData);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExportTimeSeries::~ExportTimeSeries() = default;

void ExportTimeSeries::update_settings()
{
    // The unit is remembered as a combo index, not as a SamplingUnit.
    Global::ExportTimeSeries::sampleNumber = ui->spinBoxSampleNumber->value();
    Global::ExportTimeSeries::sampleUnit = ui->comboBoxSampleUnit->currentIndex();
    Global::ExportTimeSeries::showLabels = ui->radioButtonShowLabels->isChecked();
}

void ExportTimeSeries::populateFilterColumns()
{
    m_choices.populateFilterColumns(ui->widgetPairListFilters);
}

void ExportTimeSeries::updateFiltersOutList()
{
    FilterChoices::updateFiltersOutList(ui->widgetPairListFilters);
}

bool ExportTimeSeries::validateSelection()
{
    // The date/time column is checked before the filters, so with neither picked the date/time
    // warning is the one shown.
    if (ui->widgetPairListTime->getOutValues().isEmpty()) {
        warn(QStringLiteral("No date/time column selected"));
        return false;
    }
    if (ui->widgetPairListFilters->getOutValues().isEmpty()) {
        warn(QStringLiteral("No filter columns selected"));
        return false;
    }
    return true;
}

bool ExportTimeSeries::validateDateTimeColumn(const std::optional<ParsedDateTime> &value)
{
    if (value)
        return true;
    warn(QStringLiteral("The selected date/time column does not contain valid data."));
    return false;
}

bool ExportTimeSeries::setupTimeSeriesAnalysis()
{
    if (!validateSelection())
        return false;
    // validateSelection has ensured that this list is not empty.
    m_dateTimeColumn = ui->widgetPairListTime->getOutValues().constFirst();
    // Both the first and the last value must parse. When the start fails, the end is not queried,
    // so only one warning appears.
    if (!validateDateTimeColumn(m_dBHelper->getDateTimeStartValue(m_dateTimeColumn))
        || !validateDateTimeColumn(m_dBHelper->getDateTimeEndValue(m_dateTimeColumn)))
        return false;
    // The combo index is clamped to 0..Millisecond. An index of -1 (no current item) becomes 0,
    // the first SamplingUnit.
    const auto unit = SamplingUnit(qBound(0, ui->comboBoxSampleUnit->currentIndex(), int(SamplingUnit::Millisecond)));
    m_rule = SamplingRule{ui->spinBoxSampleNumber->value(), unit}.text();
    // The picked order is kept: group g of the computed series matches m_filters[g] in showPreview
    // and saveSeries.
    m_filters = ui->widgetPairListFilters->getOutValues();
    return true;
}

void ExportTimeSeries::formSeries(const QString &label, SeriesUse use)
{
    // The groups' keys are gathered here; forming and reading the rows is the job's.
    std::vector<std::vector<PanelOutput>> groups;
    // The group outputs are read here from the tool box, outside the job. A choice no longer in
    // the chain gives an empty group.
    for (const QString &filter : std::as_const(m_filters))
        groups.push_back(m_choices.groupOutputs(filter));
    auto series = std::make_shared<TimeSeries>();
    DBHelper *db = m_dBHelper;
    // The job captures copies of the column and rule, not this, so it never reads the dialog's
    // members while it runs.
    JobRunner::Work work = [db, groups = std::move(groups), column = m_dateTimeColumn, rule = m_rule,
                            series](JobContext &context) {
        *series = TimeSeries::compute(*db, groups, column, rule, &context);
    };
    // The guard lets done skip a dialog that was deleted before the job ended.
    QPointer<ExportTimeSeries> dialog(this);
    JobRunner::Done done = [dialog, series, use = std::move(use)](bool cancelled) {
        // The result is used only if the dialog still exists, the runner did not cancel, and
        // compute did not stop itself with Cancelled.
        if (dialog && !cancelled && series->status != TimeSeries::Status::Cancelled)
            use(series);
    };
    // This dialog is modal over the window's own progress bar: the Cancel sits over it instead.
    if (!JobProgressDialog::run(m_jobs, m_dBHelper->connectionName(), label, std::move(work), std::move(done), this))
        warn(QStringLiteral("Another task is running: wait for it to end or cancel it, then try again."));
}

// A bin limit stops with its own message; a note is shown and the work goes on.
bool ExportTimeSeries::showNote(const TimeSeries &series)
{
    // TooManyBins stops the caller with the series' own message. Any other status passes, with the
    // note shown first when there is one.
    if (series.status == TimeSeries::Status::TooManyBins) {
        warn(series.message);
        return false;
    }
    if (!series.note.isEmpty())
        warn(series.note);
    return true;
}

void ExportTimeSeries::previewTimeSeries()
{
    if (!setupTimeSeriesAnalysis())
        return;
    formSeries(QStringLiteral("Forming the time series..."),
               [this](std::shared_ptr<const TimeSeries> series) { showPreview(*series); });
}

void ExportTimeSeries::showPreview(const TimeSeries &series)
{
    if (series.status == TimeSeries::Status::Failed) {
        warn(QStringLiteral("The TimeSeries chart could not be plotted."));
        return;
    }
    if (!showNote(series))
        return;
    // Each preview opens a fresh window that is deleted when closed.
    auto *window = new PlotWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QStringList choices;
    QStringList names;
    // Groups without a series are skipped, so choices and names line up with the plotted lines
    // rather than with m_filters.
    for (size_t g = 0; g < series.groups.size(); ++g) {
        if (!series.hasSeries(g))
            continue;
        // Every group spans the same bins: x holds each bin's label in seconds and y its row
        // count.
        QVector<double> x(qsizetype(series.binCount()));
        QVector<double> y(x.size());
        for (qint64 bin = 0; bin < series.binCount(); ++bin) {
            x[qsizetype(bin)] = series.labelSeconds(bin);
            y[qsizetype(bin)] = double(series.counts[g][size_t(bin)]);
        }
        window->plot(x, y);
        choices << m_filters.at(qsizetype(g));
        // The filter name is looked up in the chain as it is now; a choice that no longer matches
        // gives an empty name.
        names << getMainFilterNameIndex(choices.constLast()).second;
    }
    window->labels(QStringLiteral("DateTime"), QStringLiteral("Frequency"));
    if (Global::ExportTimeSeries::showLabels)
        window->legend(legendNames(choices, names));
    window->setModal(true);
    window->show();
}

void ExportTimeSeries::generateSaveData()
{
    // This repeats validateSelection's filter check but runs first. With nothing picked, Save
    // warns about filters while Preview warns about the date/time column.
    if (ui->widgetPairListFilters->getOutValues().isEmpty()) {
        warn(QStringLiteral("No filter columns are selected"));
        return;
    }
    if (!setupTimeSeriesAnalysis())
        return;
    formSeries(QStringLiteral("Forming the time series..."),
               [this](std::shared_ptr<const TimeSeries> series) { saveSeries(std::move(series)); });
}

void ExportTimeSeries::saveSeries(std::shared_ptr<const TimeSeries> series)
{
    // A group without rows has no column; the others are saved and the warning names it.
    QStringList emptyGroups;
    // The first Failed group aborts the save with a single warning, even after NoRows groups have
    // been collected.
    for (size_t g = 0; g < series->groups.size(); ++g) {
        if (series->groups[g] == TimeSeries::Status::NoRows)
            emptyGroups << m_filters.at(qsizetype(g));
        if (series->groups[g] == TimeSeries::Status::Failed) {
            warn(QStringLiteral("The TimeSeries data could not be created."));
            return;
        }
    }
    if (!showNote(*series))
        return;
    // Example: with two filters picked and both NoRows, there is nothing to write.
    if (emptyGroups.size() == m_filters.size()) {
        warn(QStringLiteral("The chosen filter groups have no rows: there is no time series to save."));
        return;
    }
    // The suggested file name has no extension and starts in the export folder.
    const QString path = m_saveFileChooser(this, QStringLiteral("Export timeseries data"),
                                           QDir(m_exportFolder).filePath(QStringLiteral("tavrick_timeseries")),
                                           kFilters.join(QStringLiteral(";;")));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    m_savePath = path;
    // The next save dialog starts in this file's folder, even if the pseudonymise prompt below
    // stops the export.
    m_exportFolder = QFileInfo(path).absolutePath();
    const std::optional<QStringList> legends = exportLegends();
    if (!legends)
        return;
    // Without a runner, m_series holds the series only while outputExportValues reads it. The
    // dialog is accepted even after a failed write, whose warning has already been shown.
    if (!m_jobs) {
        m_series = std::move(series);
        const bool saved = outputExportValues(DataExporter::extensionOf(path), *legends);
        m_series.reset();
        if (saved)
            warnEmptyGroups(emptyGroups, path);
        accept();
        return;
    }
    // The file is written beside the target and renamed at the end, so a Cancel leaves nothing.
    auto result = std::make_shared<ExportResult>();
    // The header is the date/time column, then one legend per picked filter.
    const QStringList header = QStringList{m_dateTimeColumn} + *legends;
    const QString ext = DataExporter::extensionOf(path);
    QPointer<ExportTimeSeries> dialog(this);
    const bool started = m_jobs->start(
        QStringLiteral("Saving the time series..."),
        [series, path, header, ext, result, pseudonymised = m_legendsPseudonymised](JobContext &context) {
            // Progress counts bins, but it jumps from zero to all once the write returns.
            context.setTotal(series->binCount());
            *result = TimeSeriesWriter::write(*series, path, header, ext, context.stopFlag());
            result->pseudonymised = result->ok && pseudonymised;
            context.setDone(series->binCount());
        },
        [dialog, result, emptyGroups, path](bool) {
            if (dialog && !result->cancelled && dialog->reportWrite(*result, path))
                dialog->warnEmptyGroups(emptyGroups, path);
        });
    // When the job does not start, the dialog stays open so the user can save again.
    if (!started) {
        warn(QStringLiteral("Another task is running: wait for it to end or cancel it, then save again."));
        return;
    }
    // The dialog closes while the job writes; done reaches it through the QPointer.
    accept();
}

bool ExportTimeSeries::reportWrite(const ExportResult &result, const QString &path)
{
    // A failed write only warns: there is no filter report and no saved signal.
    if (!result.ok) {
        warn(result.message);
        return false;
    }
    // A refusal is warned about, yet the file still counts as written.
    if (const QString refused = result.refusalText(); !refused.isEmpty())
        warn(refused);
    m_filterReport->exportWritten(path, this);
    emit saved(result.savedText(path));
    return true;
}

void ExportTimeSeries::warnEmptyGroups(const QStringList &emptyGroups, const QString &path)
{
    if (emptyGroups.isEmpty())
        return;
    // Example: {"2_B"} and ".../out.tsv" give "The filter group 2_B has no rows and was left out
    // of out.tsv."; two groups give "The filter groups 1_A, 2_B have no rows and were left out of
    // out.tsv."
    warn(QStringLiteral("%1 no rows and %2 left out of %3.")
             .arg(emptyGroups.size() == 1 ? QStringLiteral("The filter group %1 has").arg(emptyGroups.constFirst())
                                          : QStringLiteral("The filter groups %1 have").arg(emptyGroups.join(QStringLiteral(", "))),
                  emptyGroups.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"), QFileInfo(path).fileName()));
}

bool ExportTimeSeries::outputExportValues(const QString &ext, const QStringList &legends)
{
    // m_series is set only on the path without a runner, so this returns false otherwise.
    if (!m_series)
        return false;
    ExportResult result = TimeSeriesWriter::write(*m_series, m_savePath, QStringList{m_dateTimeColumn} + legends, ext);
    result.pseudonymised = result.ok && m_legendsPseudonymised;
    return reportWrite(result, m_savePath);
}

std::optional<QStringList> ExportTimeSeries::exportLegends()
{
    // A legend is a filter's name, which may name an account as "@name".
    const std::optional<bool> pseudonymise = PseudonymiseDialog::prepareExport(this, *m_dBHelper);
    if (!pseudonymise)
        return std::nullopt;
    m_legendsPseudonymised = *pseudonymise;
    // These legends are the choice texts ("k_Name"), whereas the preview legend uses the bare
    // names.
    QStringList legends = m_filters;
    if (*pseudonymise) {
        // Pseudonyms come from the working database's settings at save time.
        const Pseudonymiser pseudonyms = Pseudonymiser::fromDatabase(m_dBHelper->database());
        for (QString &legend : legends)
            legend = pseudonyms.rewriteText(legend);
    }
    return legends;
}

void ExportTimeSeries::warn(const QString &text)
{
    // Every warning carries the title "Warning".
    m_messageSink(QStringLiteral("Warning"), text);
}
