// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class DBHelper;
struct ExportResult;
class FilterReportOption;
class JobRunner;
class QToolBox;

namespace Ui {
class ExportData;
}

/// The data export: the user picks columns of the input, and Save writes the rows of the filtered
/// table with those columns to a file whose extension picks the format.
class ExportData : public QDialog
{
    Q_OBJECT

public:
    /// Asks for the path to save to: (parent, caption, start path, filters) -> path, empty to cancel.
    using SaveFileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

    /// A dialog over `dbHelper` (required) whose save dialog starts in `exportFolder` (the home
    /// folder when empty). The column list is read from the input table once, here.
    explicit ExportData(DBHelper *dbHelper, const QString &exportFolder = QString(), QWidget *parent = nullptr);
    ~ExportData() override;

    /// Replaces the platform's save-file dialog; tests pass a function.
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    /// Writes each file as a job of `runner` (the window's), with its progress and Cancel; without
    /// one the file is written before Save returns.
    void setJobRunner(JobRunner *runner) { m_jobs = runner; }
    /// The filter chain that "Write a filter report beside the file" describes.
    void setFilterChain(const QToolBox *toolBox);
    /// The folder in which the next save dialog starts.
    QString exportFolder() const { return m_exportFolder; }

public slots:
    /// The Save action: asks for a path, writes the chosen columns there and closes the dialog.
    void generateSaveData();
    /// Writes the chosen columns to the chosen path in the format of the extension `ext`.
    void outputExportValues(const QString &ext);

signals:
    /// A file was written: what and where, for the main window's status bar.
    void saved(const QString &text);

private:
    void warn(const QString &text);
    void showResult(const ExportResult &result);

    std::unique_ptr<Ui::ExportData> ui;
    DBHelper *m_dBHelper;
    QString m_exportFolder;
    QString m_savePath;
    SaveFileChooser m_saveFileChooser;
    JobRunner *m_jobs = nullptr;
    FilterReportOption *m_filterReport = nullptr;
};
