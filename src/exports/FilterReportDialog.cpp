// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterReportDialog.h"

#include "ui_FilterReportDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include "FilterReportJob.h"

// The job is a child of the dialog. Saves start in the home folder.
FilterReportDialog::FilterReportDialog(DBHelper *dBHelper, const QToolBox *toolBox, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FilterReportDialog>())
    , m_toolBox(toolBox)
    , m_job(new FilterReportJob(dBHelper, this))
    , m_saveFileChooser(platformSaveFileName)
    , m_folder(QDir::homePath())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->pushButtonSaveMarkdown, &QPushButton::clicked, this, [this] { save(FilterReport::Format::Markdown); });
    connect(ui->pushButtonSaveJson, &QPushButton::clicked, this, [this] { save(FilterReport::Format::Json); });
    // Closing the dialog in any way cancels a gather that is still running.
    connect(this, &QDialog::finished, m_job, &FilterReportJob::cancel);
}

FilterReportDialog::~FilterReportDialog() = default;

void FilterReportDialog::refresh()
{
    // The previous gather is cancelled and waited for before the report is cleared. Both save
    // buttons stay disabled until a new report arrives.
    m_job->cancel();
    m_job->wait();
    m_report.reset();
    ui->pushButtonSaveMarkdown->setEnabled(false);
    ui->pushButtonSaveJson->setEnabled(false);
    ui->textBrowserReport->setPlainText(QStringLiteral("Counting the rows of each panel and group..."));
    // The callback receives nullopt when the gather was cancelled.
    m_job->gather(m_toolBox, [this](const std::optional<FilterReport> &report) { showReport(report); });
}

void FilterReportDialog::waitForReport()
{
    m_job->wait();
}

void FilterReportDialog::showReport(const std::optional<FilterReport> &report)
{
    // nullopt is stored too, so save does nothing after a cancelled report.
    m_report = report;
    if (!report) {
        ui->textBrowserReport->setPlainText(QStringLiteral("The report was cancelled."));
        return;
    }
    ui->textBrowserReport->setMarkdown(report->toMarkdown());
    ui->pushButtonSaveMarkdown->setEnabled(true);
    ui->pushButtonSaveJson->setEnabled(true);
}

void FilterReportDialog::save(FilterReport::Format format)
{
    // With no report yet, saving is a no-op.
    if (!m_report)
        return;
    const bool json = format == FilterReport::Format::Json;
    // Only the filter for the chosen format is offered, under the base name "filter_report".
    const QString path = chooseExportPath(m_saveFileChooser, this, QStringLiteral("Save filter report"), m_folder,
                                          QStringLiteral("filter_report"),
                                          {json ? QStringLiteral("JSON (*.json)") : QStringLiteral("Markdown (*.md)")});
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    QString error;
    // On failure, the warning shows the path with native separators and the error text from save.
    if (!m_report->save(path, format, &error))
        QMessageBox::warning(this, QStringLiteral("Error"),
                             QStringLiteral("The filter report could not be saved to %1 (%2).")
                                 .arg(QDir::toNativeSeparators(path), error));
}
