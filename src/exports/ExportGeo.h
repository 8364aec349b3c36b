// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FilterChoices.h"
#include "SaveFileChooser.h"
#include "database/groups/GeoPoint.h"
#include "exports/Pseudonymiser.h"
#include "exports/GeoExporter.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class DBHelper;
class FilterReportOption;
class JobRunner;
class MapWindow;
class QComboBox;
class QToolBox;

namespace Ui {
class ExportGeo;
}

/// The map export: the rows of the chosen filter groups placed by a latitude and a longitude
/// column, or by one list column chosen for both (a pair in the chosen order, or a bounding box),
/// optionally named by a label column, shown on the map page in a map window (saved there as PNG)
/// or written as a table or GeoJSON file. Rows without a usable point are counted for the user.
class ExportGeo : public QDialog
{
    Q_OBJECT

public:
    /// A dialog over `dbHelper` and the filter chain in `toolBox`, whose save dialog starts in
    /// `exportFolder` (the home folder when empty).
    ExportGeo(DBHelper *dbHelper, QToolBox *toolBox, const QString &exportFolder = QString(), QWidget *parent = nullptr);
    ~ExportGeo() override;

    /// Replaces the platform's save-file dialog (both saves); tests pass a function.
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    /// Writes each file as a job of `runner` (the window's), with its progress and Cancel; without
    /// one the file is written before Save returns.
    void setJobRunner(JobRunner *runner) { m_jobs = runner; }
    /// The folder in which the next export's save dialog starts.
    QString exportFolder() const { return m_exportFolder; }
    /// The map window of the last preview while it is open.
    MapWindow *mapWindow() const;
    /// The point's columns as chosen now: one list column in both selectors is read in the chosen order.
    GeoPointColumns chosenColumns() const;
    /// "196 of 201 rows have no usable point", or its forms for none and for no rows.
    static QString pointCountText(qint64 withoutPoint, qint64 rows, bool full = false);

signals:
    /// A save has written a file; the text says what (for the main window's status bar).
    void signalSaved(const QString &message);

public slots:
    /// Refills the three column selectors and the filter choices.
    void populateFilterColumns();
    /// "Show Preview": a new map window on the map page; the points follow when it has loaded.
    void previewGeo();
    /// Hands the page the points of each chosen filter, then frames them, whatever `ok` says.
    void loadFinished(bool ok);
    /// The map window's Save: its view as a PNG image.
    void saveMap();
    /// Save: asks for a path and writes the points there.
    void generateSaveData();
    /// Writes the points of the chosen filters to the chosen path in the form of `ext`.
    void outputExportValues(const QString &ext);
    /// Warns and gives false when latitude, longitude or filters are missing.
    bool validateSelection();
    /// Writes the selectors and the Show setting back to the remembered settings.
    void update_settings();
    /// One list column in both selectors: enables the order and proposes it from the column's name.
    void proposePointOrder();

private:
    /// What a preview drew: points placed, rows left off the map, and whether it filled up.
    struct PreviewDrawn {
        qint64 placed = 0;
        qint64 leftOff = 0;
        bool full = false;
    };

    void fillColumnSelector(QComboBox *selector, const QStringList &columns, int index);
    static QString chosenColumn(const QComboBox *selector);
    void warn(QWidget *parent, const QString &text);
    void showPointCount(qint64 withoutPoint, qint64 rows, bool full = false);
    /// The pseudonyms of the working database when exports pseudonymise, else one that changes nothing.
    Pseudonymiser labelPseudonyms();
    void reportWrite(const GeoExporter::Written &written, const QString &path);

    std::unique_ptr<Ui::ExportGeo> ui;
    DBHelper *m_dBHelper;
    FilterChoices m_choices;
    QString m_exportFolder;
    QString m_mapPagePath;
    QString m_savePath;
    QStringList m_previewFilters;
    QPointer<MapWindow> m_mapWindow;
    SaveFileChooser m_saveFileChooser;
    FilterReportOption *m_filterReport = nullptr;
    JobRunner *m_jobs = nullptr;
};
