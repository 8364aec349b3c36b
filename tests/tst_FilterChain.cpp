// SPDX-License-Identifier: GPL-3.0-or-later
// The filter chain of the main window: groups, promotion on removal and moves, Apply and cleaning.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "FileIOGUI.h"
#include "FilterChainFixture.h"
#include "FilterMain.h"
#include "MainWindow.h"
#include "FilterSearchFeedback.h"
#include "TextSearchFilterWidget.h"

// Drives a whole MainWindow through its widgets. init gives each test a fresh window whose
// database lives in its own temporary directory. Most tests load a CSV, search panels, Apply with
// filterData, and then read the `filtered` table and the counter labels.
class TestFilterChain : public QObject
{
    Q_OBJECT

private:
    // Holds the CSV files the tests write. Because init points TAVRICK_DB_DIR at its "db"
    // subdirectory, it also holds the window's database, so cleanup removes it only after the
    // window is gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // Every text the window's message sink reports, in order. Some tests also route
    // FilterSearchFeedback here, and assertions check both the count and the wording.
    QStringList m_messages;
    // Stays null until a load has run and the toolbox has been looked up. panel() dereferences it,
    // so panel() needs a load first.
    QToolBox *m_toolBox = nullptr;

    // Writes `text` as data.csv and opens it as the target file without showing a dialog. It then
    // waits for the load to finish before looking up the toolbox whose first panel the load
    // creates.
    void loadCsv(const QByteArray &text)
    {
        QFile f(m_dir->filePath("data.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The hook ignores the request and always answers with this one path. The lambda captures
        // the file name by value, so it outlives the local QFile.
        FileIOGUI::setDialogHook([path = f.fileName()](const FileIOGUI::DialogRequest &) { return QStringList{path}; });
        m_window->openFiles(QStringLiteral("Target"));
        m_window->waitForLoad();
        m_toolBox = m_window->findChild<QToolBox *>("toolBox");
    }

    // Yields null when the widget at `index` is not a FilterMain.
    FilterMain *panel(int index) { return qobject_cast<FilterMain *>(m_toolBox->widget(index)); }

    // Chooses a column on a panel and searches it for `text`.
    void search(int index, int column, const QString &text)
    {
        FilterChainFixture::search(m_toolBox, index, column, text);
        // An include panel passes what its include list holds: with nothing selected, Add takes every hit.
        if (auto *add = panel(index)->currentFilterWidget()->findChild<QPushButton *>("pushButtonAdd"))
            add->click();
    }

    // Key order is forced with ORDER BY, so comparisons do not depend on the order rows were
    // stored in.
    QList<int> filteredKeys()
    {
        QList<int> keys;
        QSqlQuery q = m_window->dbHelper()->executeQuery(QStringLiteral("SELECT \"key\" FROM \"filtered\" ORDER BY \"key\""));
        while (q.next())
            keys << q.value(0).toInt();
        return keys;
    }

    // Reads a label by object name, such as the hit, total, percent and page counters that Apply
    // updates.
    QString label(const char *name) { return m_window->findChild<QLabel *>(QLatin1String(name))->text(); }

    // `files` CSV files of `rows` rows each, column ta alternating x and n; their paths.
    QStringList writeLargeCsv(int files, int rows)
    {
        // For example, writeLargeCsv(2, 150000) gives data1.csv and data2.csv, each with 75000
        // rows whose ta is x.
        QStringList paths;
        for (int f = 1; f <= files; ++f) {
            QFile file(m_dir->filePath(QStringLiteral("data%1.csv").arg(f)));
            // If any file cannot be opened, an empty list comes back, so callers that compare the
            // list's size fail instead of loading a partial set.
            if (!file.open(QIODevice::WriteOnly))
                return {};
            QByteArray text = "ta,tb\n";
            for (int i = 0; i < rows; ++i)
                text += i % 2 == 0 ? "x,some words here\n" : "n,other words there\n";
            file.write(text);
            paths << file.fileName();
        }
        return paths;
    }

    qint64 inputCount()
    {
        QSqlQuery q = m_window->dbHelper()->executeQuery(QStringLiteral("SELECT COUNT(*) FROM \"input\""));
        // Gives -1 when the query yields no row, which keeps that case apart from an empty table's
        // 0.
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Per column: ta is x for keys 1, 2 and 5; tb is y for keys 1, 3 and 5; tc is z for keys 3, 4
    // and 5.
    static QByteArray groupsData()
    {
        // key: ta tb tc
        return "ta,tb,tc\n"
               "x,y,n\n"   // 1
               "x,n,n\n"   // 2
               "n,y,z\n"   // 3
               "n,n,z\n"   // 4
               "x,y,z\n";  // 5
    }

private slots:
    // The environment variable is set before the window is built, so the window's database goes
    // under this test's temporary directory.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("TAVRICK_DB_DIR", m_dir->filePath("db").toUtf8());
        m_messages.clear();
        m_window = std::make_unique<MainWindow>();
        m_window->setMessageSink([this](const QString &, const QString &text) { m_messages << text; });
    }

    // The feedback sink is cleared first because some tests point it at this object. The window is
    // destroyed before the dialog hook is cleared and before the directory holding its database is
    // removed.
    void cleanup()
    {
        FilterSearchFeedback::setMessageSink({});
        m_window.reset();
        FileIOGUI::setDialogHook({});
        m_dir.reset();
    }

    // A fresh load yields one Filter panel on column ta, with the SubFilter button enabled and no
    // messages.
    void aLoadStartsTheChainWithOneFilter()
    {
        loadCsv(groupsData());
        QCOMPARE(m_toolBox->count(), 1);
        QCOMPARE(m_toolBox->itemText(0), QStringLiteral("Filter: FilterName [ta]  "));
        QCOMPARE(panel(0)->filterType(), QStringLiteral("Filter"));
        QVERIFY(m_window->findChild<QPushButton *>("pushButtonAddSubFilter")->isEnabled());
        QVERIFY(m_messages.isEmpty());
    }

    // The first group is ta=x {1,2,5} intersected with the SubFilter tb=y {1,3,5}, which gives
    // {1,5}. The second group is tc=z {3,4,5}. Their union {1,3,4,5} is 4 of 5 rows, or 80%.
    void groupsIntersectWithinAndUniteAcross()
    {
        loadCsv(groupsData());
        search(0, 0, "x");
        QVERIFY(m_window->addToolBoxFilter("SubFilter"));
        search(1, 1, "y");
        QVERIFY(m_window->addToolBoxFilter("Filter"));
        search(2, 2, "z");
        QCOMPARE(m_toolBox->itemText(1), QStringLiteral("SubFilter: FilterName [tb]  "));
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(filteredKeys(), (QList<int>{1, 3, 4, 5}));
        QCOMPARE(label("labelFilteredHits"), QStringLiteral("4"));
        QCOMPARE(label("labelFilteredTotalHits"), QStringLiteral("4"));
        QCOMPARE(label("labelFilteredPercent"), QStringLiteral("80"));
        QCOMPARE(label("labelFilteredPage"), QStringLiteral("1"));

        // Removing the first panel makes the SubFilter a group of its own.
        m_toolBox->setCurrentIndex(0);
        // The SubFilter becomes a Filter, so the groups are now tb=y {1,3,5} and tc=z {3,4,5},
        // whose union is the same {1,3,4,5}.
        m_window->removeToolBoxFilter();
        QCOMPARE(m_toolBox->count(), 2);
        QCOMPARE(m_toolBox->itemText(0), QStringLiteral("Filter: FilterName [tb]  "));
        QCOMPARE(panel(0)->filterType(), QStringLiteral("Filter"));
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(filteredKeys(), (QList<int>{1, 3, 4, 5}));
    }

    // All three panels form one group: {1,2,5} ∩ {1,3,5} ∩ {3,4,5} gives {5}. Removing the middle
    // panel turns the tc SubFilter into a Filter, so the groups {1,2,5} and {3,4,5} unite to all
    // five keys.
    void removingASubFilterInsideAGroupSplitsIt()
    {
        loadCsv(groupsData());
        search(0, 0, "x");
        m_window->addToolBoxFilter("SubFilter");
        search(1, 1, "y");
        m_window->addToolBoxFilter("SubFilter");
        search(2, 2, "z");
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(filteredKeys(), QList<int>{5});
        m_toolBox->setCurrentIndex(1);
        m_window->removeToolBoxFilter();
        QCOMPARE(panel(1)->filterType(), QStringLiteral("Filter"));
        QVERIFY(m_toolBox->itemText(1).startsWith(QStringLiteral("Filter: ")));
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(filteredKeys(), (QList<int>{1, 2, 3, 4, 5}));
    }

    void movingUpToTheTopPromotes()
    {
        loadCsv(groupsData());
        m_window->addToolBoxFilter("SubFilter");
        // The new SubFilter is current, and moving it to index 0 promotes it to a Filter. The
        // panel it passed was already a Filter and stays one.
        m_window->moveToolBoxFilterUpDown("up");
        QCOMPARE(m_toolBox->currentIndex(), 0);
        QCOMPARE(panel(0)->filterType(), QStringLiteral("Filter"));
        QVERIFY(m_toolBox->itemText(0).startsWith(QStringLiteral("Filter: ")));
        QCOMPARE(panel(1)->filterType(), QStringLiteral("Filter"));
        // Moving the top panel down keeps its type; the edges do nothing.
        m_window->moveToolBoxFilterUpDown("down");
        QCOMPARE(m_toolBox->currentIndex(), 1);
        // The panel is already last, so moving it down leaves the current index at 1.
        m_window->moveToolBoxFilterUpDown("down");
        QCOMPARE(m_toolBox->currentIndex(), 1);
        m_toolBox->setCurrentIndex(0);
        m_window->moveToolBoxFilterUpDown("up");
        QCOMPARE(m_toolBox->currentIndex(), 0);
    }

    void removingTheLastPanelDisablesSubFilters()
    {
        loadCsv(groupsData());
        // Removes the only panel. With an empty chain, Apply leaves zero hits and the SubFilter
        // button is disabled.
        m_window->removeToolBoxFilter();
        QCOMPARE(m_toolBox->count(), 0);
        QVERIFY(!m_window->findChild<QPushButton *>("pushButtonAddSubFilter")->isEnabled());
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(label("labelFilteredHits"), QStringLiteral("0"));
    }

    // 1 of 3 is 33.3 and shows as 33. 29 of 100 shows as 28, so the percentage is truncated, not
    // rounded, from a value that lands just below 29.
    void percentageIsTruncated_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("percent");
        QTest::newRow("1 of 3") << 1 << 3 << "33";
        QTest::newRow("29 of 100") << 29 << 100 << "28";
        QTest::newRow("none") << 0 << 4 << "0";
    }

    void percentageIsTruncated()
    {
        QFETCH(int, kept);
        QFETCH(int, total);
        QFETCH(QString, percent);
        // A one-column CSV of `total` rows in which the first `kept` rows hold x.
        QByteArray text = "ta\n";
        for (int i = 0; i < total; ++i)
            text += i < kept ? "x\n" : "n\n";
        loadCsv(text);
        search(0, 0, "x");
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(label("labelFilteredPercent"), percent);
    }

    // Real posts: two hashtags of a Korean post match, yet the group asks for English.
    void hashtagsAndLanguageOfRealTweetsKeepOnlyThatLanguage()
    {
        // The corpus directory comes from the environment or a compiled default, and the test is
        // skipped when the file is absent.
        const QString corpus = qEnvironmentVariable("TAVRICK_CORPUS_DIR", QStringLiteral(TAVRICK_CORPUS_DEFAULT_DIR));
        const QString file = corpus + QStringLiteral("/tweets/v1.1/python-twitter_streaming_lines.jsonl");
        if (!QFile::exists(file))
            QSKIP("the shared corpus is not here");
        // The chooser answers with two fields whatever it is asked. The searches below address
        // them as columns 0 and 1.
        m_window->setFieldChooser([](const QString &, const QStringList &) -> std::optional<QStringList> {
            return QStringList{QStringLiteral("entities_hashtags_text"), QStringLiteral("lang")};
        });
        FileIOGUI::setDialogHook([file](const FileIOGUI::DialogRequest &) { return QStringList{file}; });
        m_window->openFiles(QStringLiteral("Target"));
        m_window->waitForLoad();
        m_toolBox = m_window->findChild<QToolBox *>("toolBox");
        // Any of the three hashtags matches. The SubFilter on lang then keeps only the English
        // post within this group.
        search(0, 0, "iHeartAwards, BestFanArmy, hiring");
        QVERIFY(m_window->addToolBoxFilter("SubFilter"));
        search(1, 1, "en");
        m_window->filterData();
        m_window->waitForJob();
        QSqlQuery q = m_window->dbHelper()->executeQuery(
            QStringLiteral("SELECT \"lang\", \"entities_hashtags_text\" FROM \"filtered\""));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("en"));
        QCOMPARE(q.value(1).toString(), QStringLiteral(R"(["hiring", "job"])"));
        QVERIFY(!q.next());
    }

    // With URL cleaning checked, the kept row's `filtered` copy loses the link, leaving two spaces
    // where it was. The `input` row keeps the original text.
    void cleaningChangesFilteredOnly()
    {
        loadCsv("full_text,tb\n\"see https://t.co/x #tag\",y\n");
        search(0, 0, "see");
        m_window->findChild<QCheckBox *>("checkBoxURLs")->setChecked(true);
        m_window->filterData();
        m_window->waitForJob();
        QSqlQuery f = m_window->dbHelper()->executeQuery(QStringLiteral("SELECT \"full_text\" FROM \"filtered\""));
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toString(), QStringLiteral("see  #tag"));
        QSqlQuery i = m_window->dbHelper()->executeQuery(QStringLiteral("SELECT \"full_text\" FROM \"input\""));
        QVERIFY(i.next());
        QCOMPARE(i.value(0).toString(), QStringLiteral("see https://t.co/x #tag"));
    }

    // Three ways a panel's stored result stops matching its settings. Each one makes Apply report
    // the panel by its title with the given wording.
    void staleResultsAreNotApplied_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("says");
        QTest::newRow("terms changed since the search") << "terms" << "changed since its search";
        QTest::newRow("an option changed since the search") << "option" << "changed since its search";
        QTest::newRow("the last search failed") << "failed" << "failed";
    }

    void staleResultsAreNotApplied()
    {
        QFETCH(QString, change);
        QFETCH(QString, says);
        // Only this test routes search feedback into m_messages, and cleanup clears that sink.
        FilterSearchFeedback::setMessageSink([this](const QString &, const QString &text) { m_messages << text; });
        loadCsv(groupsData());
        search(0, 0, "x");
        m_window->filterData();
        m_window->waitForJob();
        // The baseline Apply keeps ta=x, which is {1,2,5}. The refused Apply below must leave
        // these same keys.
        QCOMPARE(filteredKeys(), (QList<int>{1, 2, 5}));
        QWidget *widget = panel(0)->currentFilterWidget();
        auto *edit = widget->findChild<QLineEdit *>("lineEditSearch");
        if (change == QLatin1String("terms")) {
            edit->setText("y");
        } else if (change == QLatin1String("option")) {
            widget->findChild<QCheckBox *>("checkBoxCase")->toggle();
        } else {
            // A lone "(" is not a valid regular expression, so this search fails.
            widget->findChild<QCheckBox *>("checkBoxRegex")->setChecked(true);
            edit->setText("(");
            widget->findChild<QPushButton *>("pushButtonFind")->click();
        }
        // Cleared so that only the message from the second Apply is counted.
        m_messages.clear();
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("\"Filter: FilterName [ta]\"")), qPrintable(m_messages.first()));
        QVERIFY2(m_messages.first().contains(says), qPrintable(m_messages.first()));
        QCOMPARE(filteredKeys(), (QList<int>{1, 2, 5}));
    }

    void stopEndsALoadAndKeepsItsRows()
    {
        // Two files of 150000 rows give a load long enough to stop part way.
        const QStringList files = writeLargeCsv(2, 150000);
        QCOMPARE(files.size(), 2);
        FileIOGUI::setDialogHook([files](const FileIOGUI::DialogRequest &) { return files; });
        m_window->openFiles(QStringLiteral("Target"));
        // Polls while processing events, for up to 20 seconds, until the first rows are stored.
        // Only then is Stop clicked.
        QVERIFY(QTest::qWaitFor([this] { return m_window->dbHelper()->inputRowsTotal() > 0; }, 20000));
        m_window->findChild<QPushButton *>("pushButtonStop")->click();
        m_window->waitForLoad();
        QVERIFY(!m_window->isLoading());
        const QRegularExpression said(QStringLiteral(
            "^Load stopped: (\\d+) rows loaded; (data1|data2)\\.csv and the files after it were not read completely\\.$"));
        QCOMPARE(m_messages.size(), 1);
        const QRegularExpressionMatch match = said.match(m_messages.first());
        QVERIFY2(match.hasMatch(), qPrintable(m_messages.first()));
        // The rows the message counts are the rows stored, and the table reads whole.
        QCOMPARE(inputCount(), match.captured(1).toLongLong());
        QVERIFY(inputCount() < 300000);
        QCOMPARE(m_window->statusBar()->currentMessage(), m_messages.first());
        // A stopped load still creates the first panel.
        QCOMPARE(m_window->findChild<QToolBox *>("toolBox")->count(), 1);
    }

    void stopEndsASearchAndApplyRefusesIt()
    {
        // One file of 300000 rows, 150000 of them with ta=x.
        const QStringList files = writeLargeCsv(1, 300000);
        FileIOGUI::setDialogHook([files](const FileIOGUI::DialogRequest &) { return files; });
        m_window->openFiles(QStringLiteral("Target"));
        m_window->waitForLoad();
        m_toolBox = m_window->findChild<QToolBox *>("toolBox");
        auto *widget = qobject_cast<TextSearchFilterWidget *>(panel(0)->currentFilterWidget());
        QVERIFY(widget);
        widget->findChild<QLineEdit *>("lineEditSearch")->setText("x");
        widget->findChild<QPushButton *>("pushButtonFind")->click();
        // The search runs in the background, so it is still running right after Find is clicked.
        // The file's size keeps it busy until Stop is clicked.
        QVERIFY(widget->isSearching());
        m_window->findChild<QPushButton *>("pushButtonStop")->click();
        widget->waitForSearch();
        QVERIFY(!widget->isSearching());
        auto *state = widget->findChild<QLabel *>("labelSearchState");
        QVERIFY(state);
        QVERIFY(state->text().contains(QStringLiteral("stopped")));
        QVERIFY(!state->isHidden());
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("\"Filter: FilterName [ta]\" was stopped")));
        // No Apply ran before, and the refused one wrote nothing, so `filtered` is empty.
        QCOMPARE(filteredKeys(), QList<int>());
        // Searching again makes the result current.
        widget->findChild<QPushButton *>("pushButtonFind")->click();
        widget->waitForSearch();
        QVERIFY(state->isHidden());
        m_window->filterData();
        m_window->waitForJob();
        QCOMPARE(m_window->dbHelper()->getTotalFilteredRows(), qint64(150000));
    }
};

QTEST_MAIN(TestFilterChain)
#include "tst_FilterChain.moc"
