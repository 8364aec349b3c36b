// SPDX-License-Identifier: GPL-3.0-or-later
// The map export dialog over a real chain: its selectors and remembered settings, its warnings,
// the files it writes, and the points a preview hands to the map page, in order.
#include "ExportGeo.h"
#include "database/JobRunner.h"
#include "FileIOGUI.h"
#include "FilterPanelDriver.h"
#include "Global.h"
#include "MainWindow.h"
#include "MapPageQueries.h"
#include "MapWindow.h"
#include "MessageBoxCatcher.h"
#include "WebViewTestMain.h"
#include "WidgetPairList.h"
#include "ExcelRowReader.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBox>

#include <memory>

namespace {

// Looks up a descendant of the given type by object name through QObject::findChild. Callers use
// the result without a null check, so each name must exist.
template <class T>
T *child(const QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Five places; the first three tagged x, the last two y. Bad has no latitude a map can use.
const QByteArray kPlaces = "lat,lon,name,tag\n"
                           "51.5,-0.12,London,x\n"
                           "48.85,2.35,Paris,x\n"
                           "north,2,Bad,x\n"
                           "-33.87,151.21,Sydney,y\n"
                           "40.7,-74.0,New York,y\n";

// Points as posts store them: one list cell each, [lon, lat], [lat, lon] and a bounding box. London
// and Fiji (whose box crosses the 180th meridian) can be placed; the empty, bad and out-of-range rows
// cannot.
const QByteArray kListPlaces = "coordinates_coordinates,geo_coordinates,place_bounding_box_coordinates,town\n"
                               "\"[-0.12, 51.5]\",\"[51.5, -0.12]\",\"[[[-0.5,51.25],[0.26,51.25],[0.26,51.75],[-0.5,51.75]]]\",London\n"
                               ",,,Empty\n"
                               "[1],not a list,\"[[[1,2],[\"\"x\"\",3]]]\",Bad\n"
                               "\"[10, 95]\",\"[95, 10]\",\"[[[10,89],[12,89],[12,93],[10,93]]]\",Far north\n"
                               "\"[179.5, -16.5]\",\"[-16.5, 179.5]\",\"[[[179,-17],[-178,-17],[-178,-16],[179,-16]]]\",Fiji\n";

// One recorded call to the save-file chooser: the caption, start path and filter string the dialog
// passed.
struct ChooserCall {
    QString caption;
    QString startPath;
    QString filters;
};

} // namespace

class TestExportGeo : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary folder for each test, holding the loaded CSV, the database folder and the
    // exports.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The main window that owns the data, the filter chain and the tool box.
    std::unique_ptr<MainWindow> m_window;
    // Set by load once the file is open. The filter panels and the export dialogs are built from
    // it.
    QToolBox *m_toolBox = nullptr;
    // Every chooser call made by a dialog or its map window, in order.
    QList<ChooserCall> m_calls;
    // The path each chooser call returns. It is cleared in init, and an empty path means a
    // cancelled dialog.
    QString m_chosenPath;

    // Writes the CSV to places.csv and opens it through the window. The dialog hook answers the
    // open dialog with that path, and is cleared afterwards so later file dialogs are not answered
    // with it.
    void load(const QByteArray &csv)
    {
        QFile file(m_dir->filePath("places.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        FileIOGUI::setDialogHook([path = file.fileName()](const FileIOGUI::DialogRequest &) { return QStringList{path}; });
        m_window->openFiles(QStringLiteral("Target"));
        // Blocks until the file is loaded, so the tool box and the columns exist before the lookup
        // below.
        m_window->waitForLoad();
        FileIOGUI::setDialogHook({});
        m_toolBox = child<QToolBox>(m_window.get(), "toolBox");
    }

    // The places loaded, Filter "xs" keeping tag x and Filter "ys" keeping tag y.
    void buildChain()
    {
        load(kPlaces);
        QVERIFY(searchPanel(m_toolBox, 0, "xs", 3, "x"));
        // A second Filter panel must exist before panel index 1 can be searched.
        QVERIFY(m_window->addToolBoxFilter("Filter"));
        QVERIFY(searchPanel(m_toolBox, 1, "ys", 3, "y"));
    }

    std::unique_ptr<ExportGeo> makeDialog()
    {
        // The dialog reads its columns from the database helper and its filters from the tool box;
        // the temporary path is its starting export folder.
        auto dialog = std::make_unique<ExportGeo>(m_window->dbHelper(), m_toolBox, m_dir->path());
        // Records each call and answers with m_chosenPath.
        dialog->setSaveFileChooser([this](QWidget *, const QString &caption, const QString &start, const QString &filters) {
            m_calls << ChooserCall{caption, start, filters};
            return m_chosenPath;
        });
        return dialog;
    }

    // The combo indexes count the leading empty entry, so 0 chooses no column and 1 chooses the
    // first column. The right list is emptied first; each filter is then selected alone by its
    // exact text and added. first() requires every given filter to be listed.
    static void choose(ExportGeo &dialog, int lat, int lon, int label, const QStringList &filters)
    {
        child<QComboBox>(&dialog, "comboBoxLat")->setCurrentIndex(lat);
        child<QComboBox>(&dialog, "comboBoxLon")->setCurrentIndex(lon);
        child<QComboBox>(&dialog, "comboBoxLab")->setCurrentIndex(label);
        auto *picker = child<WidgetPairList>(&dialog, "widgetPairListFilters");
        picker->clearOut();
        auto *in = child<QListWidget>(picker, "listWidgetIn");
        for (const QString &filter : filters) {
            in->clearSelection();
            in->findItems(filter, Qt::MatchExactly).first()->setSelected(true);
            picker->addValues();
        }
    }

    // The texts of every entry in the combo box, in order.
    static QStringList items(const QComboBox *selector)
    {
        QStringList texts;
        for (int i = 0; i < selector->count(); ++i)
            texts << selector->itemText(i);
        return texts;
    }

private slots:
    void init()
    {
        // These remembered settings live on across tests, so each test starts from them. Index 1
        // selects "lat" in all three combos, and labels start shown.
        Global::ExportGeo::currentIndexes = {1, 1, 1};
        Global::ExportGeo::showLabels = true;
        m_dir = std::make_unique<QTemporaryDir>();
        // Points the window's database folder into the temporary folder before the window is
        // built.
        qputenv("TAVRICK_DB_DIR", m_dir->filePath("db").toUtf8());
        m_window = std::make_unique<MainWindow>();
        // Discards the window's messages.
        m_window->setMessageSink([](const QString &, const QString &) {});
        m_calls.clear();
        m_chosenPath.clear();
    }

    void cleanup()
    {
        // The window goes first, while the folder holding its database still exists.
        m_window.reset();
        m_dir.reset();
    }

    void selectorsRememberTheirSettings()
    {
        buildChain();
        auto dialog = makeDialog();
        // The empty entry, then one entry per loaded column.
        const QStringList expected{"", "lat", "lon", "name", "tag"};
        for (const char *name : {"comboBoxLat", "comboBoxLon", "comboBoxLab"}) {
            QCOMPARE(items(child<QComboBox>(dialog.get(), name)), expected);
            QCOMPARE(child<QComboBox>(dialog.get(), name)->currentText(), QStringLiteral("lat"));
        }
        QVERIFY(child<QRadioButton>(dialog.get(), "radioButtonShowLabels")->isChecked());
        QCOMPARE(child<WidgetPairList>(dialog.get(), "widgetPairListFilters")->getInValues(), (QStringList{"1_xs", "2_ys"}));

        child<QComboBox>(dialog.get(), "comboBoxLon")->setCurrentIndex(2);
        child<QRadioButton>(dialog.get(), "radioButtonHideLabels")->setChecked(true);
        // Changing a combo or a radio button writes straight back to the remembered settings.
        QCOMPARE(Global::ExportGeo::currentIndexes, (QList<int>{1, 2, 1}));
        QVERIFY(!Global::ExportGeo::showLabels);

        // Shown again: one empty entry and one per column, the remembered entry selected.
        dialog->populateFilterColumns();
        QCOMPARE(items(child<QComboBox>(dialog.get(), "comboBoxLon")), expected);
        QCOMPARE(child<QComboBox>(dialog.get(), "comboBoxLon")->currentText(), QStringLiteral("lon"));
        QCOMPARE(Global::ExportGeo::currentIndexes, (QList<int>{1, 2, 1}));

        // A new dialog starts from the remembered settings; an index past the list selects nothing.
        Global::ExportGeo::currentIndexes = {1, 2, 9};
        auto second = makeDialog();
        QCOMPARE(child<QComboBox>(second.get(), "comboBoxLon")->currentText(), QStringLiteral("lon"));
        QCOMPARE(child<QComboBox>(second.get(), "comboBoxLab")->currentIndex(), -1);
        QVERIFY(child<QRadioButton>(second.get(), "radioButtonHideLabels")->isChecked());
    }

    // Each row leaves one choice out: latitude index 0, longitude index 0, or no filters.
    void missingChoicesAreWarned_data()
    {
        QTest::addColumn<int>("lat");
        QTest::addColumn<int>("lon");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("message");
        // Index 0 is the empty entry, so no latitude column is chosen.
        QTest::newRow("latitude") << 0 << 2 << QStringList{"1_xs"} << "Warning: No latitude column(s) selected";
        QTest::newRow("longitude") << 1 << 0 << QStringList{"1_xs"} << "Warning: No longitude column(s) selected";
        QTest::newRow("filters") << 1 << 2 << QStringList{} << "Warning: No filter column(s) selected";
    }

    void missingChoicesAreWarned()
    {
        QFETCH(int, lat);
        QFETCH(int, lon);
        QFETCH(QStringList, filters);
        QFETCH(QString, message);
        buildChain();
        auto dialog = makeDialog();
        choose(*dialog, lat, lon, 0, filters);
        MessageBoxCatcher catcher;
        child<QPushButton>(dialog.get(), "pushButtonPreview")->click();
        // Preview and Save both check the choices, so the same warning is expected twice; neither
        // makes a map window or calls the chooser.
        child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QTRY_COMPARE(catcher.seen(), (QStringList{message, message}));
        QVERIFY(!dialog->mapWindow());
        QVERIFY(m_calls.isEmpty());
    }

    // A web engine that cannot start is said, and no map window is made: the program goes on.
    void missingWebEngineIsSaid()
    {
        buildChain();
        auto dialog = makeDialog();
        choose(*dialog, 1, 2, 0, {"1_xs"});
        // Keeps the old value so it can be restored after the click. isNull tells an unset
        // variable apart from an empty one, so an unset variable stays unset.
        const QByteArray saved = qgetenv("QTWEBENGINEPROCESS_PATH");
        const QString missing = m_dir->filePath("no-such-helper");
        // The helper program is pointed at a file that does not exist.
        qputenv("QTWEBENGINEPROCESS_PATH", missing.toUtf8());
        MessageBoxCatcher catcher;
        child<QPushButton>(dialog.get(), "pushButtonPreview")->click();
        if (saved.isNull())
            qunsetenv("QTWEBENGINEPROCESS_PATH");
        else
            qputenv("QTWEBENGINEPROCESS_PATH", saved);
        QTRY_COMPARE(catcher.seen().size(), 1);
        QVERIFY(catcher.seen().first().startsWith(QStringLiteral("Warning: The map cannot be shown: the web engine's helper program ")));
        // The warning names the missing path in native separators.
        QVERIFY(catcher.seen().first().contains(QDir::toNativeSeparators(missing)));
        QVERIFY(!dialog->mapWindow());
    }

    // Two filters of 3 and 2 points as .xls: the header, the first filter's rows, the second's;
    // without a label column the label cells are empty; every point is written as stored.
    void exportWritesEachFilterInTurn()
    {
        buildChain();
        auto dialog = makeDialog();
        // Latitude is index 1 ("lat") and longitude index 2 ("lon"), with no label column, for
        // both filters.
        choose(*dialog, 1, 2, 0, {"1_xs", "2_ys"});
        m_chosenPath = m_dir->filePath("out/places.xls");
        // The subfolder must exist, or writing the file would fail.
        QDir().mkpath(m_dir->filePath("out"));
        dialog->show();
        child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].caption, QStringLiteral("Export geopositional data"));
        // The chooser starts at "tavrick_geo" inside the starting folder.
        QCOMPARE(m_calls[0].startPath, m_dir->filePath("tavrick_geo"));
        QVERIFY(m_calls[0].filters.startsWith(QStringLiteral("TSV (tab delimited) (*.tsv);;CSV (comma delimited) (*.csv);;"
                                                             "Excel Workbook (*.xlsx);;Excel Workbook (*.xls)")));
        // After the save, the export folder becomes the folder of the chosen file.
        QCOMPARE(dialog->exportFolder(), m_dir->filePath("out"));
        QVERIFY(!dialog->isVisible());

        std::unique_ptr<RowReader> reader = ExcelRowReader::forFile(m_chosenPath);
        QVERIFY(reader->open(m_chosenPath));
        QList<QStringList> rows;
        CellRow row;
        // Reads rows until the reader reports anything other than a row.
        for (RowReader::Status s; (s = reader->next(row)) == RowReader::Status::Row;) {
            QStringList texts;
            for (const CellValue &cell : row)
                texts << QString::fromStdString(cell.text);
            // Short rows are padded to four cells and longer ones cut to four, so missing label
            // cells compare as empty strings.
            while (texts.size() < 4)
                texts << QString();
            rows << texts.mid(0, 4);
        }
        // Bad's "north" is written as stored, although the map leaves that point off.
        const QList<QStringList> expected{
            {"filter", "lat", "lon", "label"}, {"xs", "51.5", "-0.12", ""}, {"xs", "48.85", "2.35", ""},
            {"xs", "north", "2", ""},          {"ys", "-33.87", "151.21", ""}, {"ys", "40.7", "-74.0", ""},
        };
        QCOMPARE(rows, expected);
    }

    // show picks the label radio button. asJob makes the dialog read the points through a
    // JobRunner.
    void previewHandsThePointsOver_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("asJob");
        QTest::newRow("Show") << true << false;
        QTest::newRow("Hide") << false << false;
        // As the window runs it: the points are read on the runner's thread.
        QTest::newRow("Show, a job of the window's runner") << true << true;
    }

    // The page receives the first filter's points, fitBounds, the second's, fitBounds; Bad is left off.
    void previewHandsThePointsOver()
    {
        QFETCH(bool, show);
        QFETCH(bool, asJob);
        buildChain();
        auto dialog = makeDialog();
        // The runner works on the window's database helper, but the dialog uses it only when asJob
        // is set.
        JobRunner runner(m_window->dbHelper());
        if (asJob)
            dialog->setJobRunner(&runner);
        // Label index 3 is "name"; both filters are chosen.
        choose(*dialog, 1, 2, 3, {"1_xs", "2_ys"});
        child<QRadioButton>(dialog.get(), show ? "radioButtonShowLabels" : "radioButtonHideLabels")->setChecked(true);
        dialog->show();
        child<QPushButton>(dialog.get(), "pushButtonPreview")->click();
        // Preview must have made the map window by the time click returns.
        MapWindow *map = dialog->mapWindow();
        QVERIFY(map);
        QVERIFY(map->isVisible());
        QCOMPARE(map->windowTitle(), QStringLiteral("Geopositional Map"));
        QVERIFY(map->isModal());
        // Waits up to 60 seconds until the page has fitted its bounds twice, once after each
        // filter's points.
        QVERIFY(QTest::qWaitFor([map] {
            return mapState(*map).value("fits").toInt() == 2;
        }, 60000));
        const QJsonArray points = mapPoints(*map);
        QStringList names;
        for (const QJsonValue &p : points) {
            names << p.toObject().value("name").toString();
            // Every point carries the show flag given by the radio button.
            QCOMPARE(p.toObject().value("show").toBool(), show);
        }
        // London and Paris from xs, then Sydney and New York from ys. Bad is left off.
        QCOMPARE(names, (QStringList{"London", "Paris", "Sydney", "New York"}));
        // Bad's row is counted where the user sees the map, not only on the console.
        QTRY_COMPARE(map->pointCount(), QStringLiteral("1 of 5 rows have no usable point"));
        QCOMPARE(child<QLabel>(dialog.get(), "labelPointCount")->text(), map->pointCount());

        // Save writes the view as PNG, starting from tavrick_map in the home folder.
        m_chosenPath = m_dir->filePath("map.jpeg");
        map->saveButton()->click();
        QCOMPARE(m_calls.last().caption, QStringLiteral("Save File"));
        QCOMPARE(m_calls.last().startPath, QDir(QDir::homePath()).filePath("tavrick_map"));
        QCOMPARE(m_calls.last().filters, QStringLiteral("PNG (*.png *.PNG);;All Files (*.*)"));
        QFile image(m_chosenPath);
        QVERIFY(image.open(QIODevice::ReadOnly));
        QCOMPARE(image.read(4), QByteArray("\x89PNG"));

        map->close();
        // Closing the map window clears the dialog's pointer to it; QTRY waits for that.
        QTRY_VERIFY(!dialog->mapWindow());
    }

    // Columns 1, 2 and 3 are the [lon, lat], [lat, lon] and bounding box columns of kListPlaces.
    // Each row gives the column, the order proposed for it and the rows expected after the header.
    void listColumnsAreRead_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("proposedOrder");
        QTest::addColumn<QByteArray>("expected");
        // The two pair columns hold the same points, so both give the same rows. Far north is
        // still written with latitude 95.0.
        const QByteArray pairRows = "all\t51.5\t-0.12\tLondon\n"
                                    "all\t\t\tEmpty\n"
                                    "all\t\t\tBad\n"
                                    "all\t95.0\t10.0\tFar north\n"
                                    "all\t-16.5\t179.5\tFiji\n";
        QTest::newRow("[lon, lat]") << 1 << "[lon, lat]" << pairRows;
        QTest::newRow("[lat, lon]") << 2 << "[lat, lon]" << pairRows;
        // Each box gives the centre of its corners. Far north spans latitudes 89 to 93 and
        // longitudes 10 to 12, giving 91.0 and 11.0. Fiji's longitudes run east from 179 to -178
        // across the 180th meridian, 3 degrees wide, so the centre is 179 + 1.5 = 180.5, written
        // as -179.5.
        QTest::newRow("bounding box") << 3 << "Bounding box (centre)"
                                      << QByteArray("all\t51.5\t-0.12\tLondon\n"
                                                    "all\t\t\tEmpty\n"
                                                    "all\t\t\tBad\n"
                                                    "all\t91.0\t11.0\tFar north\n"
                                                    "all\t-16.5\t-179.5\tFiji\n");
    }

    // One list column chosen for latitude and longitude: the order proposed from its name, the
    // points read in it through the group's rows into the file, the rows without a usable point
    // counted in the dialog and in what the main window's status bar is told.
    void listColumnsAreRead()
    {
        QFETCH(int, column);
        QFETCH(QString, proposedOrder);
        QFETCH(QByteArray, expected);
        load(kListPlaces);
        // One filter, "all", with an empty search.
        QVERIFY(searchPanel(m_toolBox, 0, "all", 3, QString()));
        auto dialog = makeDialog();
        // The same column for latitude and longitude turns on the order combo. Label index 4 is
        // "town".
        choose(*dialog, column, column, 4, {"1_all"});
        auto *order = child<QComboBox>(dialog.get(), "comboBoxPointOrder");
        QVERIFY(order->isEnabled());
        QCOMPARE(order->currentText(), proposedOrder);
        m_chosenPath = m_dir->filePath("points.tsv");
        QSignalSpy saved(dialog.get(), &ExportGeo::signalSaved);
        dialog->show();
        child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QFile file(m_chosenPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Line endings are changed from CRLF to LF before comparing.
        QCOMPARE(file.readAll().replace("\r\n", "\n"), QByteArray("filter\tlat\tlon\tlabel\n") + expected);
        // Empty, Bad and Far north have no usable point; London and Fiji do.
        const QString count = QStringLiteral("3 of 5 rows have no usable point");
        QCOMPARE(child<QLabel>(dialog.get(), "labelPointCount")->text(), count);
        QCOMPARE(saved.size(), 1);
        // The status text counts all five rows written and appends the unusable count shown in the
        // dialog.
        QCOMPARE(saved.first().first().toString(),
                 QStringLiteral("Map data: 5 points written to %1 (%2)").arg(QDir::toNativeSeparators(m_chosenPath), count));

        // Two different columns read as before; the order is then not asked for.
        choose(*dialog, column, column == 1 ? 2 : 1, 4, {"1_all"});
        QVERIFY(!order->isEnabled());
    }

    void mainWindowMakesTheDialogOnceAndDropsItAtReset()
    {
        buildChain();
        // The dialog is made as a child of the window and shown modal.
        m_window->exportGeo();
        auto *dialog = m_window->findChild<ExportGeo *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible() && dialog->isModal());
        QCOMPARE(child<WidgetPairList>(dialog, "widgetPairListFilters")->getInValues(), (QStringList{"1_xs", "2_ys"}));
        dialog->hide();
        QVERIFY(m_window->addToolBoxFilter("Filter"));
        // A second call reuses the same dialog and refreshes its filter list, which now holds
        // three filters.
        m_window->exportGeo();
        QCOMPARE(m_window->findChildren<ExportGeo *>().size(), 1);
        QCOMPARE(child<WidgetPairList>(dialog, "widgetPairListFilters")->getInValues().size(), 3);
        dialog->hide();
        // Resetting destroys the dialog; waitForLoad lets the reset finish before the check.
        m_window->resetAll();
        m_window->waitForLoad();
        QVERIFY(m_window->findChildren<ExportGeo *>().isEmpty());
    }
};

WEB_VIEW_TEST_MAIN(TestExportGeo)
#include "tst_ExportGeo.moc"
