// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportGeo.h"

#include "ui_ExportGeo.h"

#include "FilterReportOption.h"

#include "Console.h"
#include "FileIOGUI.h"
#include "GetBaseNames.h"
#include "Global.h"
#include "JobProgressDialog.h"
#include "MapWindow.h"
#include "WebEngineCheck.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "exports/DataExporter.h"
#include "exports/GeoExporter.h"
#include "PseudonymiseDialog.h"
#include "exports/GeoMarkerScript.h"
#include "database/groups/GeoPointRows.h"

#include <QApplication>

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QPushButton>

namespace {

// Unlike the data export, plain text and JSONL are not offered here, and GeoJSON is.
const QStringList kExportFilters{
    QStringLiteral("TSV (tab delimited) (*.tsv)"),
    QStringLiteral("CSV (comma delimited) (*.csv)"),
    QStringLiteral("Excel Workbook (*.xlsx)"),
    QStringLiteral("Excel Workbook (*.xls)"),
    QStringLiteral("GeoJSON (*.geojson)"),
};

} // namespace

// The filter choices are taken from the tool box, and the map page's path is resolved once for
// every preview.
ExportGeo::ExportGeo(DBHelper *dbHelper, QToolBox *toolBox, const QString &exportFolder, QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::ExportGeo>()),
      m_dBHelper(dbHelper),
      m_choices(toolBox),
      m_exportFolder(exportFolder.isEmpty() ? QDir::homePath() : exportFolder),
      m_mapPagePath(GetBaseNames().get_resource_path(QStringLiteral("map.html"))),
      m_saveFileChooser(FileIOGUI::saveFileWithFilters)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Here the tool box is known at once, so the filter report gets it directly.
    m_filterReport = new FilterReportOption(ui->checkBoxFilterReport, m_dBHelper, toolBox, QStringLiteral("ExportGeo"));
    ui->widgetPairListFilters->labelIn()->setText(QStringLiteral("Filter Choices"));
    ui->widgetPairListFilters->labelOut()->setText(QStringLiteral("Exported Filters"));
    if (Global::ExportGeo::showLabels)
        ui->radioButtonShowLabels->setChecked(true);
    else
        ui->radioButtonHideLabels->setChecked(true);
    populateFilterColumns();

    // Connected only now, so that filling the selectors does not overwrite the remembered settings.
    for (QComboBox *selector : {ui->comboBoxLat, ui->comboBoxLon, ui->comboBoxLab})
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportGeo::update_settings);
    for (QComboBox *selector : {ui->comboBoxLat, ui->comboBoxLon})
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportGeo::proposePointOrder);
    connect(ui->radioButtonShowLabels, &QRadioButton::toggled, this, &ExportGeo::update_settings);
    ui->checkBoxKeepListText->setChecked(Global::ExportGeo::keepListText);
    connect(ui->checkBoxKeepListText, &QCheckBox::toggled, this,
            [](bool keep) { Global::ExportGeo::keepListText = keep; });
    connect(ui->pushButtonClearFilters, &QPushButton::clicked, ui->widgetPairListFilters, &WidgetPairList::clearOut);
    connect(ui->pushButtonPreview, &QPushButton::clicked, this, &ExportGeo::previewGeo);
    connect(ui->buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &ExportGeo::generateSaveData);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExportGeo::~ExportGeo() = default;

MapWindow *ExportGeo::mapWindow() const
{
    return m_mapWindow;
}

// Entry 0 is a blank meaning "no column", so input column k sits at index k+1. With columns {a,
// b}, index 1 selects "a", while index 5 is out of range and leaves no current entry.
void ExportGeo::fillColumnSelector(QComboBox *selector, const QStringList &columns, int index)
{
    selector->clear();
    selector->addItem(QString());
    selector->addItems(columns);
    // An index beyond the list leaves no current entry, which counts as empty.
    selector->setCurrentIndex(index < selector->count() ? index : -1);
}

void ExportGeo::populateFilterColumns()
{
    const QStringList columns = m_dBHelper->getInputTableColumns();
    // A remembered index that is missing defaults to 1, the first real column.
    const QList<int> &remembered = Global::ExportGeo::currentIndexes;
    const QList<QComboBox *> selectors{ui->comboBoxLat, ui->comboBoxLon, ui->comboBoxLab};
    for (int i = 0; i < selectors.size(); ++i) {
        // Blocking keeps the clear-and-refill from raising currentIndexChanged, so no passing
        // index reaches the slots connected to it.
        const QSignalBlocker blocker(selectors[i]);
        fillColumnSelector(selectors[i], columns, remembered.value(i, 1));
    }
    // Called by hand because the blocked selectors raised no change signal.
    proposePointOrder();
    m_choices.populateFilterColumns(ui->widgetPairListFilters);
}

void ExportGeo::proposePointOrder()
{
    const QString lat = chosenColumn(ui->comboBoxLat);
    // A point order is needed only when latitude and longitude name the same, non-empty column,
    // which then holds both coordinates.
    const bool oneColumn = !lat.isEmpty() && lat == chosenColumn(ui->comboBoxLon);
    ui->comboBoxPointOrder->setEnabled(oneColumn);
    ui->labelPointOrder->setEnabled(oneColumn);
    if (!oneColumn)
        return;
    // The combo box indexes follow the forms table in chosenColumns: 0 LonLat, 1 LatLon, 2
    // Polygon. Any other guess falls back to 0.
    switch (proposedListForm(lat)) {
    case GeoPointForm::LatLon: ui->comboBoxPointOrder->setCurrentIndex(1); break;
    case GeoPointForm::Polygon: ui->comboBoxPointOrder->setCurrentIndex(2); break;
    default: ui->comboBoxPointOrder->setCurrentIndex(0); break;
    }
}

GeoPointColumns ExportGeo::chosenColumns() const
{
    // Separate latitude and longitude columns are assumed unless both selectors name the same
    // column.
    GeoPointColumns columns{chosenColumn(ui->comboBoxLat), chosenColumn(ui->comboBoxLon), chosenColumn(ui->comboBoxLab),
                            GeoPointForm::Columns};
    if (!columns.lat.isEmpty() && columns.lat == columns.lon) {
        static constexpr GeoPointForm forms[] = {GeoPointForm::LonLat, GeoPointForm::LatLon, GeoPointForm::Polygon};
        // The clamp maps a missing current entry (-1) to 0, which is LonLat.
        columns.form = forms[std::clamp(ui->comboBoxPointOrder->currentIndex(), 0, 2)];
    }
    return columns;
}

// When the map is full, it shows rows minus withoutPoint points. With 3 pointless rows among 5003
// read, the text says the first 5000 points are shown and notes the 3. Otherwise the text counts
// the rows without a usable point, or says there are no rows or that every row has a point.
QString ExportGeo::pointCountText(qint64 withoutPoint, qint64 rows, bool full)
{
    if (full) {
        const QString before = withoutPoint == 0
                                   ? QString()
                                   : QStringLiteral(" (%1 rows read before them have no usable point)").arg(withoutPoint);
        return QStringLiteral("The map shows the first %1 points, the most it holds%2; Save in the dialog writes every row.")
            .arg(rows - withoutPoint)
            .arg(before);
    }
    if (rows == 0)
        return QStringLiteral("The chosen filters hold no rows.");
    if (withoutPoint == 0)
        return QStringLiteral("All %1 rows have a usable point.").arg(rows);
    return QStringLiteral("%1 of %2 rows have no usable point").arg(withoutPoint).arg(rows);
}

void ExportGeo::showPointCount(qint64 withoutPoint, qint64 rows, bool full)
{
    const QString text = pointCountText(withoutPoint, rows, full);
    ui->labelPointCount->setText(text);
    // The same text is also shown in the map window while one exists.
    if (m_mapWindow)
        m_mapWindow->setPointCount(text);
}

QString ExportGeo::chosenColumn(const QComboBox *selector)
{
    // Both the blank entry (0) and no entry (-1) give an empty name.
    return selector->currentIndex() > 0 ? selector->currentText() : QString();
}

void ExportGeo::update_settings()
{
    // The indexes and label choice are kept globally, so the next geo export dialog opens with
    // them.
    Global::ExportGeo::currentIndexes = {ui->comboBoxLat->currentIndex(), ui->comboBoxLon->currentIndex(),
                                         ui->comboBoxLab->currentIndex()};
    Global::ExportGeo::showLabels = ui->radioButtonShowLabels->isChecked();
}

bool ExportGeo::validateSelection()
{
    // The checks run in order, latitude, then longitude, then filters, and the first failure warns
    // and stops.
    if (chosenColumn(ui->comboBoxLat).isEmpty()) {
        warn(this, QStringLiteral("No latitude column(s) selected"));
        return false;
    }
    if (chosenColumn(ui->comboBoxLon).isEmpty()) {
        warn(this, QStringLiteral("No longitude column(s) selected"));
        return false;
    }
    if (ui->widgetPairListFilters->getOutValues().isEmpty()) {
        warn(this, QStringLiteral("No filter column(s) selected"));
        return false;
    }
    return true;
}

void ExportGeo::previewGeo()
{
    if (!validateSelection())
        return;
    // A non-empty problem text means the web view cannot show the map, so no window is opened.
    if (const QString problem = webEngineProblem(); !problem.isEmpty()) {
        warn(this, problem);
        return;
    }
    // The filters are captured now, so changing the list before the page finishes loading does not
    // change what is drawn.
    m_previewFilters = ui->widgetPairListFilters->getOutValues();
    // Each preview makes a new map window parented to the dialog, and m_mapWindow then points to
    // the newest.
    m_mapWindow = new MapWindow(this);
    connect(m_mapWindow, &MapWindow::signalLoadFinished, this, &ExportGeo::loadFinished);
    connect(m_mapWindow->saveButton(), &QPushButton::clicked, this, &ExportGeo::saveMap);
    // The points are not drawn here: drawing starts in loadFinished, once the page has loaded.
    m_mapWindow->load(m_mapPagePath);
    m_mapWindow->show();
}

void ExportGeo::loadFinished(bool ok)
{
    Q_UNUSED(ok) // a page that failed still gets its calls: what it shows is its own affair
    QPointer<MapWindow> window = m_mapWindow;
    if (!window)
        return;
    // Disconnecting makes the points drawn once per window; a later load signal would otherwise
    // start another drawing job.
    disconnect(window, &MapWindow::signalLoadFinished, this, &ExportGeo::loadFinished);
    const GeoPointColumns columns = chosenColumns();
    const bool show = Global::ExportGeo::showLabels;
    // The page's labels go into a saved image: they are pseudonymised as the exports are.
    auto pseudonyms = std::make_shared<const Pseudonymiser>(labelPseudonyms());
    std::vector<std::vector<PanelOutput>> groups;
    // The groups are formed on the GUI thread, before the job starts.
    for (const QString &filter : std::as_const(m_previewFilters))
        groups.push_back(m_choices.groupOutputs(filter));
    // Shared by the work and the done callback, so the counts the work leaves behind reach the
    // dialog.
    auto drawn = std::make_shared<PreviewDrawn>();
    DBHelper *db = m_dBHelper;
    // The points are read as a job; their script runs reach the page on the window's thread.
    JobRunner::Work work = [db, window, groups, columns, show, pseudonyms, drawn](JobContext &job) {
        // The label column's role is looked up once, not for each row.
        const Pseudonymiser::Role labelRole = pseudonyms->roleOf(columns.label);
        // Script text from the GUI thread runs at once; from the job's thread it is queued to the
        // application's thread. Both paths check the window pointer when running, since the window
        // may have closed in between.
        GeoMarkerScript script([window](const QString &run) {
            if (QThread::currentThread() == qApp->thread()) {
                if (window)
                    window->runScript(run);
                return;
            }
            QMetaObject::invokeMethod(qApp, [window, run] {
                if (window)
                    window->runScript(run);
            }, Qt::QueuedConnection);
        });
        GeoPoint point;
        qint64 rows = 0;
        // A row met once the map is full is not drawn, and no further row is read.
        for (const std::vector<PanelOutput> &outputs : groups) {
            // Each filter group is read by its own cursor on the job's connection.
            GeoPointRows cursor(*db, outputs, columns, job.connection());
            while (!drawn->full && !job.stopped() && cursor.next(point)) {
                // Fullness is read before this row's marker is added, so the row that finds the
                // map full still reaches addMarker, and the loop ends at the next check.
                drawn->full = script.full();
                pseudonyms->rewriteCell(point.label, labelRole);
                script.addMarker(point, show);
                // Progress is posted every 1024 rows: the mask is zero at 1024, 2048 and so on,
                // which keeps signal traffic low.
                if ((++rows & 1023) == 0)
                    job.setDone(rows);
            }
            // The map view is fitted after each group, including the last one read before
            // stopping.
            script.fitBounds();
            if (drawn->full || job.stopped())
                break;
        }
        // Flushing sends any script text still held back to the page.
        script.flush();
        Console::line(script.summary());
        drawn->placed = script.placed();
        drawn->leftOff = script.leftOff();
    };
    QPointer<ExportGeo> dialog(this);
    // The done callback shows the points placed plus those left off as the rows read, unless the
    // job was cancelled or the dialog is gone.
    JobRunner::Done done = [dialog, drawn](bool cancelled) {
        if (dialog && !cancelled)
            dialog->showPointCount(drawn->leftOff, drawn->placed + drawn->leftOff, drawn->full);
    };
    // The map window is modal over the window's own progress bar: the Cancel sits over the map.
    if (!JobProgressDialog::run(m_jobs, m_dBHelper->connectionName(), QStringLiteral("Drawing the map..."),
                                std::move(work), std::move(done), window))
        warn(window, QStringLiteral("Another task is running: wait for it to end or cancel it, then show the preview again."));
}

void ExportGeo::saveMap()
{
    // Save does nothing without a map window.
    MapWindow *window = m_mapWindow;
    if (!window)
        return;
    // The image dialog starts in the home folder, not the export folder, and offers only the PNG
    // filter.
    const QString path = m_saveFileChooser(window, QStringLiteral("Save File"),
                                           QDir(QDir::homePath()).filePath(QStringLiteral("tavrick_map")),
                                           FileIOGUI(QStringLiteral("png")).nameFilter());
    if (path.isEmpty())
        return;
    // The image is PNG whatever the name says; a write that fails is said, not passed over.
    if (!window->saveImage(path))
        warn(window, QStringLiteral("The map image could not be saved."));
    else {
        // The filter report is written beside the image before the status text is sent.
        m_filterReport->exportWritten(path, this);
        emit signalSaved(QStringLiteral("Map image saved to %1").arg(QDir::toNativeSeparators(path)));
    }
}

void ExportGeo::generateSaveData()
{
    if (!validateSelection())
        return;
    // An empty path means the save dialog was cancelled, and the dialog stays open.
    m_savePath = chooseExportPath(m_saveFileChooser, this, QStringLiteral("Export geopositional data"), m_exportFolder,
                                  QStringLiteral("tavrick_geo"), kExportFilters);
    if (m_savePath.isEmpty())
        return;
    // The writer is chosen by the path's extension, as in the data export.
    outputExportValues(DataExporter::extensionOf(m_savePath));
    accept();
}

Pseudonymiser ExportGeo::labelPseudonyms()
{
    const std::optional<bool> on = PseudonymiseDialog::prepareExport(this, *m_dBHelper);
    // A cancelled question and a "no" both give a default-built Pseudonymiser for the map labels.
    return on && *on ? Pseudonymiser::fromDatabase(m_dBHelper->database()) : Pseudonymiser();
}

void ExportGeo::outputExportValues(const QString &ext)
{
    // No value means the user cancelled, and nothing is written.
    const std::optional<bool> pseudonymise = PseudonymiseDialog::prepareExport(this, *m_dBHelper);
    if (!pseudonymise)
        return;
    const GeoPointColumns columns = chosenColumns();
    GeoExporter::Style style;
    style.listText = ui->checkBoxKeepListText->isChecked() ? GeoExporter::ListText::AsStored
                                                           : GeoExporter::ListText::Readable;
    if (*pseudonymise) {
        auto pseudonyms = std::make_shared<Pseudonymiser>(Pseudonymiser::fromDatabase(m_dBHelper->database()));
        // When pseudonymisation was asked for but cannot be set up, no file is written at all,
        // rather than one with the real names.
        if (!pseudonyms->isActive()) {
            warn(this, QStringLiteral("The names could not be pseudonymised: no file was written."));
            return;
        }
        style.labelRole = pseudonyms->roleOf(columns.label);
        style.pseudonyms = std::move(pseudonyms);
    }
    // The choices are read here; forming the groups and writing the file is the job's.
    QList<GeoExporter::Group> groups;
    // Each group pairs the filter's name with its panel outputs, read here on the GUI thread.
    for (const QString &filter : ui->widgetPairListFilters->getOutValues())
        groups << GeoExporter::Group{m_choices.getMainFilterNameIndex(filter).second.toStdString(), m_choices.groupOutputs(filter)};
    auto written = std::make_shared<GeoExporter::Written>();
    DBHelper *db = m_dBHelper;
    // The path is copied into the work by value, so the job never reads the dialog.
    JobRunner::Work work = [db, groups, columns, style, path = m_savePath, ext, written](JobContext &context) {
        *written = GeoExporter::exportGroups(*db, groups, columns, path, ext, style, context);
    };
    QPointer<ExportGeo> dialog(this);
    // The write is reported unless the job was cancelled or the dialog was deleted meanwhile.
    JobRunner::Done done = [dialog, written, path = m_savePath](bool) {
        if (dialog && !written->result.cancelled)
            dialog->reportWrite(*written, path);
    };
    if (!JobProgressDialog::run(m_jobs, m_dBHelper->connectionName(), QStringLiteral("Saving map data..."),
                                std::move(work), std::move(done)))
        warn(this, QStringLiteral("Another task is running: wait for it to end or cancel it, then save again."));
}

void ExportGeo::reportWrite(const GeoExporter::Written &written, const QString &path)
{
    // The point count is updated even when the write failed.
    showPointCount(written.withoutPoint, written.rows);
    const ExportResult &result = written.result;
    if (!result.ok) {
        warn(this, result.message);
        return;
    }
    if (const QString refused = result.refusalText(); !refused.isEmpty())
        warn(this, refused);
    QString message = QStringLiteral("Map data: %1 points written to %2").arg(result.rowsWritten).arg(QDir::toNativeSeparators(path));
    // With 2 of 10 rows lacking a point, the message ends with "(2 of 10 rows have no usable
    // point)".
    if (written.withoutPoint > 0)
        message += QStringLiteral(" (%1)").arg(pointCountText(written.withoutPoint, written.rows));
    if (result.pseudonymised)
        message += ExportResult::pseudonymisedNote();
    m_filterReport->exportWritten(path, this);
    emit signalSaved(message);
}

// The parent decides where the warning sits: over the map window or over this dialog.
void ExportGeo::warn(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QStringLiteral("Warning"), text);
}
