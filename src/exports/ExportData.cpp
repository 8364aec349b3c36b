// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportData.h"

#include "ui_ExportData.h"

#include "FilterReportOption.h"

#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "exports/DataExporter.h"
#include "PseudonymiseDialog.h"
#include "FileIOGUI.h"
#include "Global.h"
#include "WidgetPairList.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>

#include <atomic>

namespace {

// The save dialog lists these entries in this order, joined with ";;". The path's extension, not
// the entry picked, later chooses the writer.
const QStringList kFilters{
    QStringLiteral("Text (plain text) (*.txt)"),
    QStringLiteral("TSV (tab delimited) (*.tsv)"),
    QStringLiteral("CSV (comma delimited) (*.csv)"),
    QStringLiteral("JSONL (structured format) (*.jsonl)"),
    QStringLiteral("Excel Workbook (*.xlsx)"),
    QStringLiteral("Excel Workbook (*.xls)"),
};

// A name typed without an extension takes the chosen type's, so the type chosen decides the format.
QString platformSaveFile(QWidget *parent, const QString &caption, const QString &startPath, const QString &filters)
{
    return FileIOGUI::saveFileWithFilters(parent, caption, startPath, filters);
}

} // namespace

// An empty export folder becomes the home folder, so the first save dialog always has somewhere to
// start. The chooser defaults to the platform dialog and can be swapped with setSaveFileChooser.
ExportData::ExportData(DBHelper *dbHelper, const QString &exportFolder, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::ExportData>()),
      m_dBHelper(dbHelper),
      m_exportFolder(exportFolder.isEmpty() ? QDir::homePath() : exportFolder),
      m_saveFileChooser(platformSaveFile)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->widgetPairList->labelIn()->setText(QStringLiteral("Data Columns"));
    ui->widgetPairList->labelOut()->setText(QStringLiteral("Exported Columns"));
    // The column list is read once, here; columns added to the input table later appear only in a
    // new dialog.
    ui->widgetPairList->populate(m_dBHelper->getInputTableColumns());
    connect(ui->pushButtonClear, &QPushButton::clicked, ui->widgetPairList, &WidgetPairList::clearOut);
    // The check box starts from, and on each toggle writes back to, a global, so the choice
    // carries over to the next export dialog.
    ui->checkBoxKeepListText->setChecked(Global::ExportData::keepListText);
    connect(ui->checkBoxKeepListText, &QCheckBox::toggled, this,
            [](bool keep) { Global::ExportData::keepListText = keep; });
    // No tool box is known yet: setFilterChain hands it over afterwards.
    m_filterReport = new FilterReportOption(ui->checkBoxFilterReport, m_dBHelper, nullptr, QStringLiteral("ExportData"));
    // The Save button is wired to its own slot rather than to accepted, so an early return in
    // generateSaveData leaves the dialog open.
    connect(ui->buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &ExportData::generateSaveData);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExportData::~ExportData() = default;

void ExportData::setFilterChain(const QToolBox *toolBox)
{
    m_filterReport->setToolBox(toolBox);
}

void ExportData::generateSaveData()
{
    // With no exported column chosen, only a warning is shown and the dialog stays open.
    if (ui->widgetPairList->getOutValues().isEmpty()) {
        warn(QStringLiteral("No data selected"));
        return;
    }
    // The dialog opens on the base name "tavrick_data" inside the remembered folder.
    const QString path = m_saveFileChooser(this, QStringLiteral("Export raw data"),
                                           QDir(m_exportFolder).filePath(QStringLiteral("tavrick_data")),
                                           kFilters.join(QStringLiteral(";;")));
    // An empty path means the user cancelled: nothing is written and the dialog stays.
    if (path.isEmpty())
        return;
    m_savePath = path;
    // The next save dialog starts in the folder just chosen.
    m_exportFolder = QFileInfo(path).absolutePath();
    outputExportValues(DataExporter::extensionOf(path));
    // The dialog closes once the write has finished or been handed to a job; a job reports later
    // through showResult.
    accept();
}

void ExportData::outputExportValues(const QString &ext)
{
    // Every widget value is read here, on the GUI thread, because the job's work must not touch
    // the dialog.
    const QStringList columns = ui->widgetPairList->getOutValues();
    const QString path = m_savePath;
    const QString table = m_dBHelper->filteredTable();
    const DataExporter::Format format = DataExporter::formatFor(ext);
    const DataExporter::ListText listText = ui->checkBoxKeepListText->isChecked() ? DataExporter::ListText::AsStored
                                                                                  : DataExporter::ListText::Readable;
    // No value means the user cancelled the pseudonymisation question, so nothing is written.
    const std::optional<bool> pseudonymise = PseudonymiseDialog::prepareExport(this, *m_dBHelper);
    if (!pseudonymise)
        return;
    // Without a job runner the file is written at once on the helper's own connection, and the
    // result is shown before returning.
    if (!m_jobs) {
        DataExporter exporter(m_dBHelper->database(), table);
        exporter.setListText(listText);
        exporter.setPseudonymise(*pseudonymise);
        showResult(exporter.exportFile(columns, path, format));
        return;
    }
    const qint64 rows = m_dBHelper->filteredRowsTotal();
    // The result is shared so the work fills it and the done callback reads it, whichever outlives
    // the other.
    auto result = std::make_shared<ExportResult>();
    QPointer<ExportData> dialog(this);
    const bool started = m_jobs->start(
        QStringLiteral("Exporting data..."),
        [columns, path, table, format, listText, pseudonymise, rows, result](JobContext &context) {
            context.setTotal(rows);
            // The exporter uses the job's own connection by name; passing false only looks the
            // connection up and does not open it.
            DataExporter exporter(QSqlDatabase::database(context.connection(), false), table);
            exporter.setListText(listText);
            exporter.setPseudonymise(*pseudonymise);
            // The stop flag lets Cancel end the write, and the counter feeds the progress bar
            // against the total set above.
            exporter.setStopFlag(context.stopFlag());
            exporter.setRowCounter(&context.doneCounter());
            *result = exporter.exportFile(columns, path, format);
        },
        [dialog, result](bool) {
            // Nothing is shown if the dialog is gone or the export was cancelled.
            if (dialog && !result->cancelled)
                dialog->showResult(*result);
        });
    // start refuses while another job is running; the chosen path is not written then.
    if (!started)
        warn(QStringLiteral("Another task is running: wait for it to end or cancel it, then save again."));
}

void ExportData::showResult(const ExportResult &result)
{
    // A failed write shows its message, and neither the filter report nor the saved signal
    // follows.
    if (!result.ok) {
        warn(result.message);
        return;
    }
    // Refused values are reported, but the file still counts as written.
    if (const QString refused = result.refusalText(); !refused.isEmpty())
        warn(refused);
    m_filterReport->exportWritten(m_savePath, this);
    emit saved(result.savedText(m_savePath));
}

void ExportData::warn(const QString &text)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), text);
}
