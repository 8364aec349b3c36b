// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "SaveFileChooser.h"
#include "exports/FilterReport.h"

class DBHelper;
class FilterReportJob;
class QToolBox;

namespace Ui {
class FilterReportDialog;
}

/// Shows the filter report of the chain as it stands (what produced `filtered`) and saves it as
/// Markdown or JSON. The counts are made as a job of the dialog's own; the dialog shows them when
/// they are in and can be closed at any time.
class FilterReportDialog : public QDialog
{
    Q_OBJECT

public:
    FilterReportDialog(DBHelper *dBHelper, const QToolBox *toolBox, QWidget *parent = nullptr);
    ~FilterReportDialog() override;

    /// Counts again and shows the report when done.
    void refresh();
    /// The report shown; none while it is counted.
    const std::optional<FilterReport> &report() const { return m_report; }
    /// Blocks until the counts are in and shown.
    void waitForReport();
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    /// Asks for a path and saves the report in `format`; a failure is shown in a box titled "Error".
    void save(FilterReport::Format format);

private:
    void showReport(const std::optional<FilterReport> &report);

    std::unique_ptr<Ui::FilterReportDialog> ui;
    const QToolBox *m_toolBox;
    FilterReportJob *m_job;
    std::optional<FilterReport> m_report;
    SaveFileChooser m_saveFileChooser;
    QString m_folder;
};
