// SPDX-License-Identifier: GPL-3.0-or-later
// The time-series dialog over a real filter chain: its warnings, the preview and the save.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBox>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

#include "ExportTimeSeries.h"
#include "FilterChainFixture.h"
#include "Global.h"
#include "MainWindow.h"
#include "PlotWindow.h"
#include "database/JobRunner.h"
#include "WidgetPairList.h"

namespace {

// Selects `texts` in the left list of a pair list and adds them; none adds nothing.
void pick(WidgetPairList *pair, const QStringList &texts)
{
    // An empty list returns before the pair list is touched, so data rows with no column or no
    // filter leave that side unpicked.
    if (texts.isEmpty())
        return;
    // After the old selection is cleared, only entries whose text matches exactly are selected,
    // and addValues moves them to the right-hand list.
    auto *in = pair->findChild<QListWidget *>(QStringLiteral("listWidgetIn"));
    in->clearSelection();
    for (int row = 0; row < in->count(); ++row)
        in->item(row)->setSelected(texts.contains(in->item(row)->text()));
    pair->addValues();
}

} // namespace

// Drives ExportTimeSeries over a FilterChainFixture. The message box and file chooser are swapped
// for recording lambdas, so warnings, chooser calls and written files can be compared directly.
class TestExportTimeSeries : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FilterChainFixture> m_fx;
    std::unique_ptr<ExportTimeSeries> m_dialog;
    // Each warning or message, recorded as "title: text".
    QStringList m_messages;
    // Chooser calls, three entries each: caption, start path and filters.
    QStringList m_saveRequests;
    // The path the chooser returns; left empty, it acts as a cancelled chooser.
    QString m_saveAnswer;

    // Two groups over three rows: "alpha" keeps the rows whose word is a, "all" every row.
    void open(const QByteArray &csv = "date,word\n2018-10-10 20:19,a\n2018-10-12 08:00,b\n2018-10-12 09:00,a\n")
    {
        // The default CSV holds one row on 10-10 at 20:19 and two on 10-12, at 08:00 and 09:00.
        // Column 1 is word.
        m_fx->loadCsv(csv);
        // alpha keeps word a, which is rows one and three.
        m_fx->setUpPanel(0, "alpha", 1, "a");
        // The picks name groups with their panel's place in front, as 1_alpha and 2_all.
        m_fx->addPanel("Filter", "all", 1, "");
        // Unlike the network dialog, this one is given no start folder; the save request starts in
        // the home folder.
        m_dialog = std::make_unique<ExportTimeSeries>(m_fx->window()->dbHelper(), m_fx->toolBox());
        m_dialog->setMessageSink([this](const QString &title, const QString &text) { m_messages << title + ": " + text; });
        m_dialog->setSaveFileChooser([this](QWidget *, const QString &caption, const QString &start, const QString &filters) {
            m_saveRequests << caption << start << filters;
            return m_saveAnswer;
        });
    }

    // Null when the dialog has no pair list with that object name.
    WidgetPairList *pairList(const char *name) { return m_dialog->findChild<WidgetPairList *>(QLatin1String(name)); }

    // Any action other than "preview" presses Save.
    void act(const QString &action)
    {
        if (action == QLatin1String("preview"))
            m_dialog->findChild<QPushButton *>("pushButtonPreview")->click();
        else
            m_dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save)->click();
    }

    // The preview window is a child of the dialog, found by type. It is null while no preview has
    // been made.
    PlotWindow *plotWindow() { return m_dialog->findChild<PlotWindow *>(); }

private slots:
    void init()
    {
        m_fx = std::make_unique<FilterChainFixture>();
        m_messages.clear();
        m_saveRequests.clear();
        m_saveAnswer.clear();
    }

    void cleanup()
    {
        // The dialog goes before the fixture it was built over.
        m_dialog.reset();
        m_fx.reset();
        // The dialog writes the sample number, unit and legend choice into these globals, and the
        // next dialog reads them. They return to 1 x unit index 7, under which the expected files
        // step one day per row.
        Global::ExportTimeSeries::sampleNumber = 1;
        Global::ExportTimeSeries::sampleUnit = 7;
        Global::ExportTimeSeries::showLabels = true;
    }

    void warnings_data()
    {
        // Each row gives the CSV, the time columns and filter groups to pick, Preview or Save, and
        // the one warning expected.
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        const QByteArray plain = "date,word\n2018-10-10,a\n2018-10-11,b\n";
        // Preview and save word the missing-filter warning differently: "selected" against "are
        // selected".
        QTest::newRow("no column, preview") << plain << QStringList{} << QStringList{"1_alpha"} << "preview" << "No date/time column selected";
        QTest::newRow("no filter, preview") << plain << QStringList{"date"} << QStringList{} << "preview" << "No filter columns selected";
        QTest::newRow("no filter, save") << plain << QStringList{"date"} << QStringList{} << "save" << "No filter columns are selected";
        QTest::newRow("no column, save") << plain << QStringList{} << QStringList{"1_alpha"} << "save" << "No date/time column selected";
        // word holds a and b, not dates.
        QTest::newRow("no date in the column") << plain << QStringList{"word"} << QStringList{"1_alpha"} << "preview"
                                               << "The selected date/time column does not contain valid data.";
        // An empty first value fails even though the next row holds a valid date.
        QTest::newRow("empty first value") << QByteArray("date,word\n,a\n2018-10-11,a\n") << QStringList{"date"} << QStringList{"1_alpha"}
                                           << "save" << "The selected date/time column does not contain valid data.";
        // The middle value, soon, is no date, set between two that are; preview and save each
        // report it in their own words.
        const QByteArray unreadable = "date,word\n2018-10-10,a\nsoon,a\n2018-10-11,b\n";
        QTest::newRow("unreadable value, preview") << unreadable << QStringList{"date"} << QStringList{"1_alpha"} << "preview"
                                                   << "The TimeSeries chart could not be plotted.";
        QTest::newRow("unreadable value, save") << unreadable << QStringList{"date"} << QStringList{"1_alpha"} << "save"
                                                << "The TimeSeries data could not be created.";
        // From 2018-10-10 to 2018-10-11 is 86,400,000 ms. Counting both ends gives 86,400,001
        // one-millisecond bins, above the 5,000,000 limit.
        QTest::newRow("too many bins") << plain << QStringList{"date"} << QStringList{"1_alpha", "2_all"} << "save"
                                       << "The time series from 2018-10-10 00:00:00 to 2018-10-11 00:00:00 in bins of 1 x Millisecond "
                                          "would need 86,400,001 bins, more than the 5,000,000 that can be made. Choose a larger sampling frame.";
    }

    void warnings()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, filters);
        QFETCH(QString, action);
        QFETCH(QString, message);
        open(csv);
        // Milliseconds over a day make too many bins; every other row bins by day.
        if (message.startsWith("The time series from"))
            m_dialog->findChild<QComboBox *>("comboBoxSampleUnit")->setCurrentIndex(11);
        pick(pairList("widgetPairListTime"), columns);
        pick(pairList("widgetPairListFilters"), filters);
        act(action);
        // Exactly one warning, with no chooser call and no preview window: the warning stops the
        // action before either.
        QCOMPARE(m_messages, QStringList{"Warning: " + message});
        QVERIFY(m_saveRequests.isEmpty());
        QVERIFY(!plotWindow());
    }

    void saveWritesOneCountColumnPerFilter()
    {
        open();
        pick(pairList("widgetPairListTime"), {"date"});
        pick(pairList("widgetPairListFilters"), {"1_alpha", "2_all"});
        // The answer lies in the subfolder out, which is created next, before Save.
        m_saveAnswer = m_fx->filePath("out/ts.csv");
        QDir().mkpath(m_fx->filePath("out"));
        act("save");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Caption, start path in the home folder, and the format filters with TSV first.
        QCOMPARE(m_saveRequests, (QStringList{"Export timeseries data", QDir::home().filePath("tavrick_timeseries"),
                                              "TSV (tab delimited) (*.tsv);;CSV (comma delimited) (*.csv);;"
                                              "Excel Workbook (*.xlsx);;Excel Workbook (*.xls)"}));
        QFile file(m_saveAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each row is a bin labelled by its end. The 10-10 20:19 row counts in the bin ending
        // 10-11, nothing falls in the bin ending 10-12, and both 10-12 rows fall in the bin ending
        // 10-13, where only the 09:00 row is an a. Fields are comma separated, with CRLF line
        // ends.
        QCOMPARE(file.readAll(), QByteArray("date,1_alpha,2_all\r\n"
                                            "2018-10-11 00:00:00,1,1\r\n"
                                            "2018-10-12 00:00:00,0,0\r\n"
                                            "2018-10-13 00:00:00,1,2\r\n"));
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        // exportFolder is the folder of the chosen file.
        QCOMPARE(m_dialog->exportFolder(), m_fx->filePath("out"));
        // A cancelled save dialog writes nothing and keeps the dialog open.
        m_saveAnswer.clear();
        m_dialog->setResult(0);
        act("save");
        QCOMPARE(m_dialog->result(), 0);
    }

    // A group without rows has no column: the others are saved and the warning names it; with no
    // rows in any chosen group nothing is asked and nothing written. Each save says what it wrote.
    void saveWithAnEmptyGroup_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QByteArray>("file"); // empty: no file asked for
        QTest::addColumn<QString>("message");
        // 3_none is left out, and the file equals the plain two-group save.
        QTest::newRow("one empty group among others")
            << QStringList{"1_alpha", "3_none", "2_all"}
            << QByteArray("date,1_alpha,2_all\r\n2018-10-11 00:00:00,1,1\r\n2018-10-12 00:00:00,0,0\r\n"
                          "2018-10-13 00:00:00,1,2\r\n")
            << "Warning: The filter group 3_none has no rows and was left out of ts.csv.";
        // With only 3_none picked, no path is asked and no confirmation sent.
        QTest::newRow("only empty groups") << QStringList{"3_none"} << QByteArray()
                                           << "Warning: The chosen filter groups have no rows: there is no time series to save.";
    }

    void saveWithAnEmptyGroup()
    {
        QFETCH(QStringList, filters);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        open();
        // A third panel, none, on word with zzz, a value no row holds.
        m_fx->addPanel("Filter", "none", 1, "zzz");
        // The dialog was built before this panel, so its filter list is refreshed to offer 3_none.
        m_dialog->populateFilterColumns();
        QStringList confirmations;
        // saved carries the confirmation text, which is collected to check what the save says it
        // wrote.
        connect(m_dialog.get(), &ExportTimeSeries::saved, this, [&confirmations](const QString &text) { confirmations << text; });
        pick(pairList("widgetPairListTime"), {"date"});
        pick(pairList("widgetPairListFilters"), filters);
        m_saveAnswer = m_fx->filePath("ts.csv");
        act("save");
        QCOMPARE(m_messages, QStringList{message});
        // The file exists only in the row that expects content.
        QCOMPARE(QFile::exists(m_saveAnswer), !file.isEmpty());
        if (file.isEmpty()) {
            QVERIFY(m_saveRequests.isEmpty());
            QVERIFY(confirmations.isEmpty());
            return;
        }
        QFile written(m_saveAnswer);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
        // Three bins make the 3 rows.
        QCOMPARE(confirmations, QStringList{"Saved 3 rows to ts.csv"});
    }

    // Two groups of one name would show one legend text twice: both keep their prefixed choice.
    void sameNamesKeepTheirPrefixesInTheLegend()
    {
        // Replaces the fixture init made, because this chain differs from open's: two panels share
        // the name FilterName.
        m_fx = std::make_unique<FilterChainFixture>();
        m_fx->loadCsv("date,word\n2018-10-10 20:19,a\n2018-10-12 08:00,b\n2018-10-12 09:00,a\n");
        m_fx->setUpPanel(0, "FilterName", 1, "a");
        m_fx->addPanel("Filter", "FilterName", 1, "");
        m_fx->addPanel("Filter", "other", 1, "b");
        m_dialog = std::make_unique<ExportTimeSeries>(m_fx->window()->dbHelper(), m_fx->toolBox());
        m_dialog->setMessageSink([this](const QString &title, const QString &text) { m_messages << title + ": " + text; });
        pick(pairList("widgetPairListTime"), {"date"});
        pick(pairList("widgetPairListFilters"), {"1_FilterName", "2_FilterName", "3_other"});
        act("preview");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCustomPlot *plot = plotWindow()->canvas();
        QCOMPARE(plot->graphCount(), 3);
        // Legend names drop the place prefix only where a name is unique: other shows bare, while
        // both FilterName groups keep 1_ and 2_.
        QCOMPARE(plot->graph(0)->name(), QStringLiteral("1_FilterName"));
        QCOMPARE(plot->graph(1)->name(), QStringLiteral("2_FilterName"));
        QCOMPARE(plot->graph(2)->name(), QStringLiteral("other"));
        plotWindow()->close();
    }

    void previewDrawsOneLinePerGroupWithItsLegend_data()
    {
        QTest::addColumn<bool>("legend");
        QTest::newRow("Show") << true;
        QTest::newRow("Hide") << false;
    }

    void previewDrawsOneLinePerGroupWithItsLegend()
    {
        QFETCH(bool, legend);
        open();
        m_dialog->findChild<QRadioButton *>(legend ? "radioButtonShowLabels" : "radioButtonHideLabels")->setChecked(true);
        pick(pairList("widgetPairListTime"), {"date"});
        pick(pairList("widgetPairListFilters"), {"1_alpha", "2_all"});
        act("preview");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        PlotWindow *window = plotWindow();
        QVERIFY(window);
        QVERIFY(window->isModal());
        QCustomPlot *plot = window->canvas();
        QCOMPARE(plot->graphCount(), 2);
        // 2_all has three bins, and the third holds 2, both rows of 10-12.
        QCOMPARE(plot->graph(1)->data()->size(), 3);
        QCOMPARE(plot->graph(1)->data()->at(2)->value, 2.0);
        QCOMPARE(plot->xAxis->label(), QStringLiteral("DateTime"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("Frequency"));
        // The legend's visibility follows the radio choice.
        QCOMPARE(plot->legend->visible(), legend);
        if (legend)
            QCOMPARE(plot->graph(0)->name(), QStringLiteral("alpha"));
        window->close();
    }

    void settingsAreRememberedForTheNextDialog()
    {
        open();
        // Each of these changes is written to the globals at once.
        m_dialog->findChild<QSpinBox *>("spinBoxSampleNumber")->setValue(5);
        m_dialog->findChild<QComboBox *>("comboBoxSampleUnit")->setCurrentIndex(8);
        m_dialog->findChild<QRadioButton *>("radioButtonHideLabels")->setChecked(true);
        QCOMPARE(Global::ExportTimeSeries::sampleNumber, 5);
        QCOMPARE(Global::ExportTimeSeries::sampleUnit, 8);
        QVERIFY(!Global::ExportTimeSeries::showLabels);
        // A second dialog over the same chain starts from those globals.
        ExportTimeSeries next(m_fx->window()->dbHelper(), m_fx->toolBox());
        QCOMPARE(next.findChild<QSpinBox *>("spinBoxSampleNumber")->value(), 5);
        // Unit index 8 is Hour.
        QCOMPARE(next.findChild<QComboBox *>("comboBoxSampleUnit")->currentText(), QStringLiteral("Hour"));
        QVERIFY(next.findChild<QRadioButton *>("radioButtonHideLabels")->isChecked());
        // The left time list offers both CSV columns, date and word.
        QCOMPARE(next.findChild<WidgetPairList *>("widgetPairListTime")->getInValues(), (QStringList{"date", "word"}));
    }

    void theMainWindowsMenuShowsTheDialogWithFreshChoices()
    {
        m_fx->loadCsv("date,word\n2018-10-10,a\n");
        m_fx->setUpPanel(0, "alpha", 1, "a");
        m_fx->window()->findChild<QAction *>("actionExport_TimeSeries")->trigger();
        auto *dialog = m_fx->window()->findChild<ExportTimeSeries *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Only panel 0 exists, so 1_alpha is the only group offered.
        QCOMPARE(dialog->findChild<WidgetPairList *>("widgetPairListFilters")->getInValues(), QStringList{"1_alpha"});
        dialog->close();
        m_fx->addPanel("Filter", "beta", 1, "");
        m_fx->window()->findChild<QAction *>("actionExport_TimeSeries")->trigger();
        // The second trigger shows the same dialog, its filter list refreshed with beta, which was
        // added while it was closed.
        QCOMPARE(m_fx->window()->findChild<ExportTimeSeries *>(), dialog);
        QCOMPARE(dialog->findChild<WidgetPairList *>("widgetPairListFilters")->getInValues(), (QStringList{"1_alpha", "2_beta"}));
        dialog->close();
    }

    // Through the window, Save forms the series and then writes the file as two jobs of its runner:
    // the panels are out of reach while they run, the file appears only at the end, and the status
    // bar confirms it.
    void windowSaveRunsAsJobs()
    {
        m_fx->loadCsv("date,word\n2018-10-10 20:19,a\n2018-10-12 08:00,b\n");
        m_fx->setUpPanel(0, "alpha", 1, "");
        m_fx->window()->findChild<QAction *>("actionExport_TimeSeries")->trigger();
        auto *dialog = m_fx->window()->findChild<ExportTimeSeries *>();
        QVERIFY(dialog);
        const QString path = m_fx->filePath("window.csv");
        // The chooser always returns this fixed path.
        dialog->setSaveFileChooser([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
        dialog->setMessageSink([this](const QString &title, const QString &text) { m_messages << title + ": " + text; });
        pick(dialog->findChild<WidgetPairList *>("widgetPairListTime"), {"date"});
        pick(dialog->findChild<WidgetPairList *>("widgetPairListFilters"), {"1_alpha"});
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save)->click();
        JobRunner *runner = m_fx->window()->jobRunner();
        // Right after Save, the runner is busy and the tool box is disabled, so the panels cannot
        // change under the job.
        QVERIFY(runner->isRunning());
        QVERIFY(!m_fx->toolBox()->isEnabled());
        // waitForJob is repeated until the runner is idle, since the save runs as two jobs, one
        // after the other.
        while (runner->isRunning())
            m_fx->window()->waitForJob();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Once both jobs end, the dialog is hidden and the tool box is enabled again.
        QVERIFY(!dialog->isVisible());
        QVERIFY(m_fx->toolBox()->isEnabled());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Same bins as the default CSV, but with one row on 10-12: counts 1, 0, 1.
        QCOMPARE(file.readAll(), QByteArray("date,1_alpha\r\n2018-10-11 00:00:00,1\r\n2018-10-12 00:00:00,0\r\n"
                                            "2018-10-13 00:00:00,1\r\n"));
        QCOMPARE(m_fx->window()->findChild<QStatusBar *>()->currentMessage(), QStringLiteral("Saved 3 rows to window.csv"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot, with init and cleanup
// around every one.
QTEST_MAIN(TestExportTimeSeries)
#include "tst_ExportTimeSeries.moc"
