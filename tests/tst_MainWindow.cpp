// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as built: object names, captions, menus, focus order, start-up reset and exits.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "MainWindow.h"
#include "SetupMain.h"
#include "database/SqlConnection.h"
#include "WidgetListWidgetDragDrop.h"
#include "WidgetTableViewCopySort.h"

// Qt Test suite that builds a fresh MainWindow in most tests and checks it against fixed
// expectations. It covers captions looked up by object name, splitter and control settings, window
// size and title, menu contents, the tab focus chain, and a leftover working database being
// emptied at start-up. initTestCase runs first: it points TAVRICK_DB_DIR at a temporary directory
// and sets the name and version that the title and status text are compared with. Two exits are
// checked, close handing 1 to an injected callback and Quit ending the event loop with 0. The free
// functions applicationStyleSheet and prepareWebEngineSandbox are called directly, the latter with
// its environment variable saved and restored around each row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every window built in the run shares this one database
    // directory; startEmptiesTheWorkingDatabase plants its leftover file here.
    QTemporaryDir m_dbDir;

    template <typename T>
    static T *child(QObject *parent, const char *name)
    {
        // Recursive search by object name; gives null when no descendant of type T carries that
        // name.
        return parent->findChild<T *>(QLatin1String(name));
    }

    // Flattens a menu in display order into "objectName=text" strings, separators as "-", so one
    // comparison checks order, names and captions together; the Quit action, for example, becomes
    // "actionQuit=Quit".
    static QStringList menuEntries(QMenu *menu)
    {
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + '=' + action->text());
        return entries;
    }

private slots:
    void initTestCase()
    {
        // Set once before any test builds a window, so every later MainWindow sees the temporary
        // directory as its database location.
        qputenv("TAVRICK_DB_DIR", m_dbDir.path().toUtf8());
        // Name and version here are what the expected title "Tavrick 2.2.1" and the status text
        // "Tavrick (version 2.2.1): Ready" are built from.
        QCoreApplication::setApplicationName(QStringLiteral("Tavrick"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.2.1"));
    }

    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // An empty caption marks a button that shows only an icon; captions() then also checks
        // that the icon is present.
        const QList<QPair<const char *, const char *>> captions{
            {"label_5", "Input Data File(s)"}, {"pushButtonAddTarCorpusFile", "Open"}, {"pushButtonTarCorpusClear", "Close"},
            {"label_6", "Filter Tools"}, {"pushButtonAddFilter", "Add Filter"}, {"pushButtonAddSubFilter", "Add SubFilter"},
            {"pushButtonRemoveFilter", "Remove"}, {"pushButtonFilterMoveUp", ""}, {"pushButtonFilterMoveDown", ""},
            {"label", "Progress"}, {"pushButtonStart", "Apply"}, {"pushButtonStop", "Stop"}, {"label_19", "Input Table"},
            {"label_7", "Row:"}, {"labelPage", "0"}, {"label_15", "of"}, {"labelHits", "0"}, {"pushButtonHitsShow", "Show"},
            {"label_13", "Rows"}, {"pushButtonHitsFirst", ""}, {"pushButtonHitsPrevious", ""}, {"pushButtonHitsNext", ""},
            {"label_12", "Filtered Table"}, {"labelFilteredTotalHits", "0"}, {"label_14", "/"},
            {"labelFilteredTotalInputHits", "0"}, {"label_17", "("}, {"labelFilteredPercent", "0"}, {"label_16", "%)"},
            {"label_8", "Hit:"}, {"labelFilteredPage", "0"}, {"label_18", "of"}, {"labelFilteredHits", "0"},
            {"label_2", "Remove"}, {"checkBoxHandles", "Handles"}, {"checkBoxHashTags", "Hash tags"},
            {"checkBoxURLs", "URLs"}, {"pushButtonFilteredHitsShow", "Show"}, {"label_10", "Rows"},
            {"checkBoxRandomize", "Randomize"}, {"pushButtonFilteredHitsFirst", ""},
            {"pushButtonFilteredHitsPrevious", ""}, {"pushButtonFilteredHitsNext", ""}};
        // Each row is tagged with the object name, so a failing row names the widget it concerns.
        for (const auto &[name, text] : captions)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
    }

    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        MainWindow window;
        QWidget *widget = window.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        // Reading the generic "text" property lets labels, buttons and check boxes share one
        // check; a widget without that property yields an empty string.
        const QString shown = widget->property("text").toString();
        QCOMPARE(shown, text);
        if (auto *button = qobject_cast<QPushButton *>(widget); button && text.isEmpty())
            QVERIFY(!button->icon().isNull());
    }

    void layoutAndSettings()
    {
        MainWindow window;
        // The horizontal main splitter must hold the input side first and the tables second.
        auto *main = child<QSplitter>(&window, "splitterMain");
        QVERIFY(main);
        QCOMPARE(main->orientation(), Qt::Horizontal);
        QCOMPARE(main->widget(0)->objectName(), QStringLiteral("splitterInput"));
        QCOMPARE(main->widget(1)->objectName(), QStringLiteral("splitterTables"));
        QVERIFY(child<WidgetListWidgetDragDrop>(&window, "listWidgetTarCorpus"));
        QVERIFY(child<WidgetTableViewCopySort>(&window, "tableViewInputData"));
        QVERIFY(child<WidgetTableViewCopySort>(&window, "tableViewFilteredData"));
        // Both row-count spin boxes start at 1 and step by 10; with keyboard tracking off, Qt
        // emits valueChanged only when editing ends, not on every typed digit.
        for (const char *name : {"spinBoxHitsShow", "spinBoxFilteredHitsShow"}) {
            auto *spin = child<QSpinBox>(&window, name);
            QCOMPARE(spin->minimum(), 1);
            QCOMPARE(spin->singleStep(), 10);
            QVERIFY(!spin->keyboardTracking());
        }
        // Only the filtered box's default and ceiling are fixed here; the input box's value of 25
        // is checked in startEmptiesTheWorkingDatabase.
        QCOMPARE(child<QSpinBox>(&window, "spinBoxFilteredHitsShow")->value(), 10);
        QCOMPARE(child<QSpinBox>(&window, "spinBoxFilteredHitsShow")->maximum(), 10000);
        auto *progress = child<QProgressBar>(&window, "progressBar");
        QCOMPARE(progress->maximumWidth(), 100);
        QVERIFY(!progress->isTextVisible());
        QCOMPARE(progress->value(), 0);
        QVERIFY(child<QCheckBox>(&window, "checkBoxRandomize")->isChecked());
        QVERIFY(!child<QCheckBox>(&window, "checkBoxURLs")->isChecked());
        auto *scroll = child<QScrollArea>(&window, "scrollArea");
        QCOMPARE(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(child<QToolBox>(&window, "toolBox")->count(), 0);
        QVERIFY(!child<QPushButton>(&window, "pushButtonAddSubFilter")->isEnabled());
        // The spec's size where the screen has room for it with a frame, else fitted into the screen
        // with the frame assumed before the window manager gives the real one.
        const QRect available = window.screen()->availableGeometry();
        // Assumed frame is 4 pixels at the sides and bottom and a title bar of at least 32 pixels
        // on top.
        const QMargins frame(4, qMax(window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 32), 4, 4);
        // With 1920x1080 available and a 32-pixel title bar: 1352 ≤ 1920 and 792 ≤ 1080, so the
        // exact 1344x756 size is required.
        if (available.width() >= 1344 + 8 && available.height() >= 756 + frame.top() + 4)
            QCOMPARE(window.size(), QSize(1344, 756));
        else
            QVERIFY(available.contains(window.geometry().marginsAdded(frame)));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavrick 2.2.1"));
        // The permanent label is found among all labels under the status bar, and must match both
        // its text and its indent of 10.
        const QList<QLabel *> permanent = window.statusBar()->findChildren<QLabel *>();
        QVERIFY(std::any_of(permanent.begin(), permanent.end(), [](QLabel *l) {
            return l->text() == QStringLiteral("Tavrick (version 2.2.1): Ready") && l->indent() == 10;
        }));
    }

    void menus()
    {
        MainWindow window;
        // Exactly two top-level menus, File and Help.
        QCOMPARE(window.menuBar()->actions().size(), 2);
        auto *file = child<QMenu>(&window, "menuFile");
        auto *help = child<QMenu>(&window, "menuHelp");
        QCOMPARE(file->title(), QStringLiteral("File"));
        QCOMPARE(help->title(), QStringLiteral("Help"));
        QCOMPARE(menuEntries(file),
                 (QStringList{"actionOpen_TarFile=Open Data File(s)...", "-", "actionClose_TarFiles=Close Data File(s)", "-",
                              "actionImport_Database=Import Database...", "-", "actionExport_Database=Export Database...", "-",
                              "actionSave_Filter_Chain=Save filter chain...",
                              "actionLoad_Filter_Chain=Load filter chain...", "-",
                              "actionPseudonymise=Pseudonymise...", "actionExport_data=Export Raw Filtered Data...",
                              "actionExport_TimeSeries=Export TimeSeries Data...",
                              "actionExport_Geo=Export Geopositional (Map) Data...",
                              "actionExport_Graph=Export Graph (Network) Data...",
                              "actionFilter_Report=Filter Report...", "-",
                              "actionCollect_Twitter_Data=Collect Twitter Data...", "-", "actionQuit=Quit"}));
        QCOMPARE(menuEntries(help),
                 (QStringList{"actionHelp_ViewHelp=Show Help Page", "-", "actionHelp_ViewLicense=Show License",
                              "actionHelp_ViewVersionHistory=Show Version History", "-", "actionHelp_About=About Tavrick"}));
        // Shortcuts are the platform's standard Open and Quit sequences, not fixed keys.
        QCOMPARE(child<QAction>(&window, "actionOpen_TarFile")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(child<QAction>(&window, "actionQuit")->shortcut(), QKeySequence(QKeySequence::Quit));
        QVERIFY(!child<QAction>(&window, "actionClose_TarFiles")->icon().isNull());
    }

    void focusOrder()
    {
        MainWindow window;
        const QStringList order{"pushButtonAddTarCorpusFile", "pushButtonTarCorpusClear", "listWidgetTarCorpus",
                                "pushButtonAddFilter", "pushButtonAddSubFilter", "pushButtonRemoveFilter",
                                "pushButtonFilterMoveUp", "pushButtonFilterMoveDown", "scrollArea", "pushButtonStart",
                                "pushButtonStop", "pushButtonHitsShow", "spinBoxHitsShow", "pushButtonHitsFirst",
                                "pushButtonHitsPrevious", "pushButtonHitsNext", "tableViewInputData", "checkBoxHandles",
                                "checkBoxHashTags", "checkBoxURLs", "pushButtonFilteredHitsShow",
                                "spinBoxFilteredHitsShow", "checkBoxRandomize", "pushButtonFilteredHitsFirst",
                                "pushButtonFilteredHitsPrevious", "pushButtonFilteredHitsNext", "tableViewFilteredData"};
        // Checks consecutive pairs: the 27 names give 26 links.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *from = window.findChild<QWidget *>(order.at(i));
            QWidget *expected = window.findChild<QWidget *>(order.at(i + 1));
            QWidget *next = from->nextInFocusChain();
            // A widget's own children (the spin box's line edit) and widgets that take no focus may sit between.
            while (next != expected && next != from && (next->focusPolicy() == Qt::NoFocus || from->isAncestorOf(next)))
                next = next->nextInFocusChain();
            QVERIFY2(next == expected,
                     qPrintable(order.at(i) + " -> " + order.at(i + 1) + " but got " + next->objectName()));
        }
    }

    void startEmptiesTheWorkingDatabase()
    {
        // tavrick.db is the file name the window is expected to use in the database directory.
        const QString dbPath = m_dbDir.filePath(QStringLiteral("tavrick.db"));
        {
            SqlConnection leftover(dbPath, QStringLiteral("leftover"));
            QSqlQuery(leftover.database()).exec(QStringLiteral("CREATE TABLE input (key INTEGER PRIMARY KEY, a)"));
            QSqlQuery(leftover.database()).exec(QStringLiteral("INSERT INTO input (a) VALUES (1), (2)"));
        }
        MainWindow window;
        // A count of zero in sqlite_master means no table survives at all, not merely that the
        // leftover rows were removed.
        QSqlQuery q = window.dbHelper()->executeQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(child<QLabel>(&window, "labelHits")->text(), QStringLiteral("0"));
        // After the reset the input row-count box shows 25, unlike the filtered box's 10.
        QCOMPARE(child<QSpinBox>(&window, "spinBoxHitsShow")->value(), 25);
    }

    void closingEndsWithStatusOne()
    {
        MainWindow window;
        // -1 distinguishes "callback never called" from any real status.
        int status = -1;
        // The callback stands in for ending the process, so closing the window does not end the
        // test run.
        window.setProcessExit([&status](int s) { status = s; });
        window.show();
        window.close();
        QCOMPARE(status, 1);
    }

    void quitEndsTheLoopWithStatusZero()
    {
        MainWindow window;
        // The zero-delay timer fires only once exec() has started the event loop, so Quit ends
        // that loop and exec() returns the status it set.
        QTimer::singleShot(0, child<QAction>(&window, "actionQuit"), &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void styleSheetNamesTheFont()
    {
        // The expected text is exact, including the leading space and the quoted family name.
        QCOMPARE(applicationStyleSheet(QStringLiteral("DejaVu Sans"), 9),
                 QStringLiteral(" * {font-family: 'DejaVu Sans';font-size: 9pt;}"));
    }

    void webEngineSandbox_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("preset");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("says");
        // A null preset means the variable is unset before the call; a null expected means it must
        // still be unset afterwards.
        QTest::newRow("ordinary user: the sandbox stays") << false << QByteArray() << QByteArray() << false;
        QTest::newRow("root: turned off, with a line") << true << QByteArray() << QByteArray("1") << true;
        QTest::newRow("root, the environment decides") << true << QByteArray("0") << QByteArray("0") << false;
    }

    // Run as root, the web engine must start without its sandbox, or it ends the program.
    void webEngineSandbox()
    {
        QFETCH(bool, root);
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, expected);
        QFETCH(bool, says);
        const char *name = "QTWEBENGINE_DISABLE_SANDBOX";
        const QByteArray saved = qgetenv(name);
        // Both the value and whether it is set are saved, since a variable set to an empty value
        // differs from one that is unset.
        const bool wasSet = qEnvironmentVariableIsSet(name);
        if (preset.isNull())
            qunsetenv(name);
        else
            qputenv(name, preset);
        const QString line = prepareWebEngineSandbox(root);
        const QByteArray after = qgetenv(name);
        const bool setAfter = qEnvironmentVariableIsSet(name);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // otherwise leave the variable changed for later rows.
        if (wasSet)
            qputenv(name, saved);
        else
            qunsetenv(name);
        QCOMPARE(setAfter, !expected.isNull());
        // Compares the value left behind: "1" when root and unset before, the preset "0" when the
        // environment had already decided, nothing for an ordinary user.
        QCOMPARE(after, expected.isNull() ? QByteArray() : expected);
        // A non-empty returned line means the function reports the change; only the root row with
        // no preset expects one.
        QCOMPARE(!line.isEmpty(), says);
        if (says)
            QVERIFY(line.contains(QStringLiteral("root")) && line.contains(QStringLiteral("sandbox")));
    }
};

// Creates the application object that widgets need before any window can be built, then runs every
// private slot as a test.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
