// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportDialogs.h"

#include <QStatusBar>

#include "ExportData.h"
#include "ExportGeo.h"
#include "ExportGraph.h"
#include "ExportTimeSeries.h"
#include "FilterReportDialog.h"
#include "FilterToolBox.h"
#include "ImportTwitterCollector.h"

// Opens the window's dialogs on request and keeps each export dialog and the collector in a
// QPointer, so a later call shows the same hidden dialog again. A QPointer turns null when its
// dialog is deleted, and the next call then builds a new one. Each export dialog's own save signal
// is connected once, when the dialog is made, to showSaved.
ExportDialogs::ExportDialogs(QWidget *window, DBHelper *db, FilterToolBox *toolBox, JobRunner *jobs,
                             QStatusBar *statusBar, std::function<QString()> folder)
    : QObject(window)
    , m_window(window)
    , m_dBHelper(db)
    , m_toolBox(toolBox)
    , m_jobs(jobs)
    , m_statusBar(statusBar)
    , m_folder(std::move(folder))
{
}

void ExportDialogs::showSaved(const QString &text)
{
    m_statusBar->showMessage(text);
}

void ExportDialogs::collectTwitterData()
{
    if (!m_collectorDialog)
        m_collectorDialog = new ImportTwitterCollector(m_window);
    m_collectorDialog->setModal(true);
    m_collectorDialog->show();
}

void ExportDialogs::exportData()
{
    if (!m_exportDataDialog) {
        // m_folder() is read only here, when the dialog is made, so a later change of folder does
        // not reach a dialog that already exists.
        m_exportDataDialog = new ExportData(m_dBHelper, m_folder(), m_window);
        m_exportDataDialog->setJobRunner(m_jobs);
        m_exportDataDialog->setFilterChain(m_toolBox);
        connect(m_exportDataDialog, &ExportData::saved, this, &ExportDialogs::showSaved);
    }
    m_exportDataDialog->setModal(true);
    m_exportDataDialog->show();
}

template <typename Dialog, typename Saved>
void ExportDialogs::showChoiceDialog(QPointer<QDialog> &kept, Saved saved, const QString &folder)
{
    if (!kept) {
        auto *made = new Dialog(m_dBHelper, m_toolBox, folder, m_window);
        made->setJobRunner(m_jobs);
        // `saved` is a pointer to the dialog's own signal, so dialogs whose signals have different
        // names share this one function.
        connect(made, saved, this, &ExportDialogs::showSaved);
        kept = made;
    }
    // The cast holds because each kept pointer is only ever filled here, with the Dialog type its
    // caller names.
    auto *dialog = static_cast<Dialog *>(kept.data());
    dialog->populateFilterColumns();
    dialog->setModal(true);
    dialog->show();
}

void ExportDialogs::exportTimeSeries()
{
    // Only the graph dialog is given the folder; the time-series and map dialogs get an empty
    // string.
    showChoiceDialog<ExportTimeSeries>(m_exportTimeSeriesDialog, &ExportTimeSeries::saved, QString());
}

void ExportDialogs::exportGraph()
{
    showChoiceDialog<ExportGraph>(m_exportGraphDialog, &ExportGraph::signalSaved, m_folder());
}

void ExportDialogs::exportGeo()
{
    showChoiceDialog<ExportGeo>(m_exportGeoDialog, &ExportGeo::signalSaved, QString());
}

void ExportDialogs::showFilterReport()
{
    auto *dialog = new FilterReportDialog(m_dBHelper, m_toolBox, m_window);
    // No pointer is kept to the report, so it frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("filterReportDialog"));
    dialog->refresh();
    dialog->show();
}

void ExportDialogs::discard()
{
    delete m_exportDataDialog.data();
    // Deleting a null pointer does nothing, so dialogs that were never made are passed over.
    for (QPointer<QDialog> *dialog : {&m_exportTimeSeriesDialog, &m_exportGraphDialog, &m_exportGeoDialog, &m_collectorDialog}) {
        delete dialog->data();
        *dialog = nullptr;
    }
}
