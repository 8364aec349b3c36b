// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DBHelper;
class ExportData;
class FilterToolBox;
class JobRunner;
class QDialog;
class QStatusBar;
class QWidget;

/// Opens the window's export dialogs, the filter report and the collector. Each export dialog and
/// the collector is made on first use and kept while hidden; discard() drops them all (a reset).
/// A dialog's confirmation of a save goes to the status bar.
class ExportDialogs : public QObject
{
    Q_OBJECT

public:
    /// `folder` gives the folder the file dialogs start in when a dialog is made.
    ExportDialogs(QWidget *window, DBHelper *db, FilterToolBox *toolBox, JobRunner *jobs, QStatusBar *statusBar,
                  std::function<QString()> folder);

    void exportData();
    /// The time-series, network and map dialogs refresh their filter choices from the chain each time.
    void exportTimeSeries();
    void exportGraph();
    void exportGeo();
    /// A dialog of its own each time, gone when closed: the report describes the chain as it is now.
    void showFilterReport();
    void collectTwitterData();
    /// Deletes every dialog made so far: nothing may still read tables that are about to go.
    void discard();

private:
    void showSaved(const QString &text);
    /// Makes a dialog that offers the chain's filter choices on first use, then refreshes its
    /// choices and shows it.
    template <typename Dialog, typename Saved>
    void showChoiceDialog(QPointer<QDialog> &kept, Saved saved, const QString &folder);

    QWidget *m_window;
    DBHelper *m_dBHelper;
    FilterToolBox *m_toolBox;
    JobRunner *m_jobs;
    QStatusBar *m_statusBar;
    std::function<QString()> m_folder;
    QPointer<ExportData> m_exportDataDialog;
    QPointer<QDialog> m_exportTimeSeriesDialog;
    QPointer<QDialog> m_exportGraphDialog;
    QPointer<QDialog> m_exportGeoDialog;
    QPointer<QDialog> m_collectorDialog;
};
