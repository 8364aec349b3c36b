// SPDX-License-Identifier: GPL-3.0-or-later
// The filter chain kept with the data: saved with the database and restored on import, and written
// and read alone as a recipe, through the main window as the user drives it.
#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "FileIOGUI.h"
#include "FilterMain.h"
#include "FilterToolBox.h"
#include "MainWindow.h"
#include "SearchFilterWidget.h"
#include "WidgetListWidgetDragDrop.h"
#include "database/DBHelper.h"
#include "search/SavedChain.h"

namespace {

// One column of each panel kind: text, count, date, include and include list.
const QByteArray kPosts = "text,retweet_count,created_at,user_name,hashtags\n"
                          "Climate march today,3,2020-01-01 10:00:00,ann,\"[\"\"climate\"\"]\"\n"
                          "vaccine news,7,2020-01-02 11:00:00,bob,\"[\"\"vaccine\"\", \"\"news\"\"]\"\n"
                          "Clima y política,1,2020-01-03 12:00:00,ann,\"[\"\"clima\"\"]\"\n"
                          "climate and vaccine,5,2020-01-04 13:00:00,cid,\"[\"\"climate\"\", \"\"vaccine\"\"]\"\n"
                          "nothing here,0,2020-01-05 14:00:00,dee,\"[]\"\n"
                          "CLIMATE now,2,2020-01-06 15:00:00,bob,\"[\"\"climate\"\"]\"\n";

// Looks up a child of `parent` by object name, searching below it at any depth, and stops the
// whole run with qFatal when none exists. A helper's caller therefore never holds a null widget,
// and a renamed widget shows up as its name in the fatal message.
template <typename T>
T *in(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

} // namespace

// Each test gets a new temporary folder and window from init. Every file dialog the window opens
// is answered with m_nextPaths through the dialog hook, and messages and questions go to sinks
// instead of the screen. A test that saves and re-imports calls freshWindow between the two steps.
class TestSavedChain : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in every init, so no test sees files that another test wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owned here so freshWindow and cleanup can destroy the window at a known point.
    std::unique_ptr<MainWindow> m_window;
    // Each (title, text) pair the window would have shown, in order, since the last freshWindow.
    QList<QPair<QString, QString>> m_messages;
    // The answer the dialog hook returns. Set it before every call that opens a file dialog.
    QStringList m_nextPaths;
    // Numbers the working-database folders. The first window uses db1, the second db2, and so on,
    // so no window reuses an earlier one's database.
    int m_windows = 0;

    // Full path of `name` inside this test's temporary folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    FilterToolBox *toolBox() const { return in<FilterToolBox>(m_window.get(), "toolBox"); }
    // Looks the tool box up again on every call, so the result follows the current window after
    // freshWindow.
    FilterMain *panel(int index) const { return toolBox()->panel(index); }
    // Text of a label found by object name anywhere in the window.
    QString label(const char *name) const { return in<QLabel>(m_window.get(), name)->text(); }

    // Aborts on a failed open or a short write, so a test never runs on partial data. Returns the
    // file's full path for passing to open.
    QString write(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

    // A window of its own working database, as after a new start.
    void freshWindow()
    {
        // The old window is destroyed before the new one is built, so two windows never exist at
        // once.
        m_window.reset();
        // Set before the MainWindow is constructed. With m_windows at 1 it becomes 2, and the
        // window works in the db2 folder.
        qputenv("TAVRICK_DB_DIR", path(QStringLiteral("db%1").arg(++m_windows)).toUtf8());
        m_window = std::make_unique<MainWindow>();
        // Messages are recorded instead of shown, so tests can check that none came or read their
        // text.
        m_window->setMessageSink([this](const QString &title, const QString &text) { m_messages << qMakePair(title, text); });
        // Every question the window asks is answered yes.
        m_window->setQuestionSink([](const QString &, const QString &) { return true; });
        // Cleared after the swap, so checks count only the messages of this window.
        m_messages.clear();
    }

    // The file goes in as the dialog's answer. `kind` picks the list to open into, "Target" unless
    // a database is being imported. Returns only after the load and every panel's search have
    // ended.
    void open(const QString &file, const QString &kind = QStringLiteral("Target"))
    {
        m_nextPaths = QStringList{file};
        m_window->openFiles(kind);
        m_window->waitForLoad();
        waitForSearches();
    }

    // Walks every panel's cached widgets and waits only on those that are SearchFilterWidgets.
    // Other filter widgets have no search to wait for.
    void waitForSearches()
    {
        for (int i = 0; i < toolBox()->count(); ++i) {
            for (FilterWidget *widget : panel(i)->cachedFilterWidgets()) {
                if (auto *search = qobject_cast<SearchFilterWidget *>(widget))
                    search->waitForSearch();
            }
        }
    }

    // Runs the chain, waits for the job to end and reads the number of rows kept from the database
    // helper.
    qint64 apply()
    {
        m_window->filterData();
        m_window->waitForJob();
        return m_window->dbHelper()->getTotalFilteredRows();
    }

    // Adds a panel (or takes the first) on `column`, named `name`, and gives back its widget.
    FilterWidget *panelOn(const QString &type, const QString &column, const QString &name)
    {
        // "first" reuses the panel the window already has. Any other type adds a panel, and a
        // refused add stops the run.
        if (type != QLatin1String("first") && !m_window->addToolBoxFilter(type))
            qFatal("no panel on %s", qPrintable(column));
        // The new panel is taken as the last one and made current before its column and name are
        // set.
        FilterMain *added = panel(toolBox()->count() - 1);
        toolBox()->setCurrentIndex(toolBox()->count() - 1);
        added->selectColumn(column);
        added->setFilterName(name);
        return added->currentFilterWidget();
    }

    // `widget` must be a SearchFilterWidget. The wait covers the search the click starts.
    void find(FilterWidget *widget, const char *button = "pushButtonFind")
    {
        in<QPushButton>(widget, button)->click();
        qobject_cast<SearchFilterWidget *>(widget)->waitForSearch();
    }

    // Panels of every kind with every option: two text panels (terms with whole words, case and
    // accents; an expression under NOT), a count range, a date range, an include list of chosen
    // values and one of a list column listing every value.
    void buildEveryKind()
    {
        // Terms "clima*, vaccine" joined by OR, with the whole-words and accents boxes checked.
        FilterWidget *text = panelOn(QStringLiteral("first"), QStringLiteral("text"), QStringLiteral("talk"));
        in<QLineEdit>(text, "lineEditSearch")->setText(QStringLiteral("clima*, vaccine"));
        in<QCheckBox>(text, "checkBoxWords")->setChecked(true);
        in<QCheckBox>(text, "checkBoxAccents")->setChecked(true);
        in<QRadioButton>(text, "radioButtonLogicOR")->setChecked(true);
        find(text);

        FilterWidget *count = panelOn(QStringLiteral("SubFilter"), QStringLiteral("retweet_count"), QStringLiteral("rts"));
        // The count range becomes 1 to 6. Nothing is clicked, and the wait covers whatever search
        // the new values start.
        in<QSpinBox>(count, "spinBoxTo")->setValue(6);
        in<QSpinBox>(count, "spinBoxFrom")->setValue(1);
        qobject_cast<SearchFilterWidget *>(count)->waitForSearch();

        FilterWidget *date = panelOn(QStringLiteral("Filter"), QStringLiteral("created_at"), QStringLiteral("when"));
        // Both bounds are given in UTC, 2 to 5 January 2020.
        in<QDateTimeEdit>(date, "dateTimeEditFrom")->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC));
        in<QDateTimeEdit>(date, "dateTimeEditTo")->setDateTime(QDateTime(QDate(2020, 1, 5), QTime(0, 0), Qt::UTC));
        find(date);

        FilterWidget *who = panelOn(QStringLiteral("SubFilter"), QStringLiteral("user_name"), QStringLiteral("who"));
        // Case-sensitive include panel. Reset runs its search, then the first row of the result
        // table is selected and added to the include list.
        in<QCheckBox>(who, "checkBoxCase")->setChecked(true);
        find(who, "pushButtonReset");
        in<QTableView>(who, "tableView")->selectRow(0);
        in<QPushButton>(who, "pushButtonAdd")->click();

        // A regular expression on text, "^nothing", under NOT.
        FilterWidget *expression = panelOn(QStringLiteral("SubFilter"), QStringLiteral("text"), QStringLiteral("re"));
        in<QCheckBox>(expression, "checkBoxRegex")->setChecked(true);
        in<QLineEdit>(expression, "lineEditSearch")->setText(QStringLiteral("^nothing"));
        in<QRadioButton>(expression, "radioButtonLogicNOT")->setChecked(true);
        find(expression);

        // The list column, searched for "news" with AND. Add is clicked after that search.
        FilterWidget *tags = panelOn(QStringLiteral("Filter"), QStringLiteral("hashtags"), QStringLiteral("tags"));
        in<QLineEdit>(tags, "lineEditSearch")->setText(QStringLiteral("news"));
        in<QRadioButton>(tags, "radioButtonLogicAND")->setChecked(true);
        find(tags);
        in<QPushButton>(tags, "pushButtonAdd")->click();
    }

    // The tool box's item titles in panel order, used to compare chains across windows.
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < toolBox()->count(); ++i)
            out << toolBox()->itemText(i);
        return out;
    }

    // Runs `statement` on the SQLite file at `file` (a saved database), outside the window.
    static void alter(const QString &file, const QStringList &statements)
    {
        {
            // A connection of its own, named "alter", so it never meets the window's connection.
            // Opening a path that does not exist creates an empty SQLite file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alter"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // Each statement runs in order. A failure reports the statement's own text.
            QSqlQuery query(db);
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(statement));
        }
        // The database and query handles were destroyed at the end of the block above. Removing
        // the connection before that point would leave it in use.
        QSqlDatabase::removeDatabase(QStringLiteral("alter"));
    }

    void saveDatabase(const QString &file)
    {
        // The export's save dialog is answered with `file`, and the test then checks that the file
        // was written.
        m_nextPaths = QStringList{file};
        m_window->exportDatabase();
        QVERIFY(QFile::exists(file));
    }

private slots:
    void init()
    {
        // A new folder per test. The hook below answers every kind of dialog request with
        // m_nextPaths alike.
        m_dir = std::make_unique<QTemporaryDir>();
        FileIOGUI::setDialogHook([this](const FileIOGUI::DialogRequest &) { return m_nextPaths; });
        freshWindow();
    }

    void cleanup()
    {
        // The window goes before the hook is cleared, so nothing it does while closing reaches an
        // empty hook.
        m_window.reset();
        FileIOGUI::setDialogHook({});
    }

    // Saved, closed, imported into a new window: the same panels with the same settings and hits,
    // the same titles, and Apply keeps the same rows.
    void theChainComesBackWithTheDatabase()
    {
        open(write(QStringLiteral("posts.csv"), kPosts));
        buildEveryKind();
        // Six panels from buildEveryKind: the first one plus five added.
        const QList<PanelSettings> before = toolBox()->settings();
        QCOMPARE(before.size(), 6);
        const QStringList titlesBefore = titles();
        const qint64 filtered = apply();
        // The chain must keep some rows and drop some, so the restored count below means
        // something.
        QVERIFY(filtered > 0);
        QVERIFY(filtered < 6);
        QVERIFY(m_messages.isEmpty());
        saveDatabase(path(QStringLiteral("saved.db")));

        // A new window with its own working database, so only the imported file can bring the
        // chain back.
        freshWindow();
        open(path(QStringLiteral("saved.db")), QStringLiteral("Database"));
        // On failure, the first message's text is printed.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).second));
        QCOMPARE(titles(), titlesBefore);
        const QList<PanelSettings> after = toolBox()->settings();
        QCOMPARE(after.size(), before.size());
        // Settings compare panel by panel, and a failure names the panel's index.
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(after.at(i) == before.at(i), qPrintable(QStringLiteral("panel %1").arg(i)));
        // The restored hits label shows the saved count before any Apply.
        QCOMPARE(label("labelFilteredTotalHits"), QString::number(filtered));
        // Panels 0, 2 and 5 are the ones built as Filter: the first panel, the date panel and the
        // tags panel.
        QCOMPARE(apply(), filtered);
        // The exports' groups are the restored ones: a time series offers them without a new search.
        QCOMPARE(toolBox()->filterPositions(), (QList<int>{0, 2, 5}));
    }

    // A panel whose result was not current when saved searches again on import, with its settings.
    void aStaleResultIsSearchedAgain()
    {
        open(write(QStringLiteral("posts.csv"), kPosts));
        FilterWidget *text = panelOn(QStringLiteral("first"), QStringLiteral("text"), QStringLiteral("talk"));
        in<QLineEdit>(text, "lineEditSearch")->setText(QStringLiteral("vaccine"));
        // A search for "vaccine" gives the panel a result.
        find(text);
        // The text changes without a new search, so the result no longer matches the settings.
        in<QLineEdit>(text, "lineEditSearch")->setText(QStringLiteral("climate"));
        // Settings carry no result table while the result is stale.
        QVERIFY(toolBox()->settings().first().filterTable.isEmpty());
        saveDatabase(path(QStringLiteral("saved.db")));

        freshWindow();
        open(path(QStringLiteral("saved.db")), QStringLiteral("Database"));
        QVERIFY(m_messages.isEmpty());
        // After import, the panel has searched with its stored text and holds a result.
        QVERIFY(!toolBox()->settings().first().filterTable.isEmpty());
        // "climate" in any case: rows 1, 4 and 6.
        QCOMPARE(apply(), qint64(3));
    }

    // Databases without a chain import as before: the data, and one Filter on the first column.
    void aDatabaseWithoutAChainImportsAsBefore_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("foreign");
        // Drops the chain and both load tables to leave only the data.
        QTest::newRow("saved before chains were kept")
            << QStringList{"DROP TABLE filter_chain", "DROP TABLE IF EXISTS load_files",
                           "DROP TABLE IF EXISTS load_settings"}
            << false;
        // A file that never held a chain: a table "input" with a key and two columns, two rows.
        // The panel must land on "a", not on "key".
        QTest::newRow("another program's file with input")
            << QStringList{"CREATE TABLE input (\"key\" INTEGER PRIMARY KEY, \"a\", \"b\")",
                           "INSERT INTO input (a, b) VALUES ('x', 1), ('y', 2)"}
            << true;
    }

    void aDatabaseWithoutAChainImportsAsBefore()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, foreign);
        const QString file = path(QStringLiteral("other.db"));
        // Only this row builds and saves a database first. The foreign row's file is created from
        // nothing by alter.
        if (!foreign) {
            open(write(QStringLiteral("posts.csv"), kPosts));
            // A second panel, so the chain held more than the default before it was dropped.
            panelOn(QStringLiteral("SubFilter"), QStringLiteral("user_name"), QStringLiteral("extra"));
            saveDatabase(file);
            freshWindow();
        }
        alter(file, statements);
        open(file, QStringLiteral("Database"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).second));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Database imported"));
        // Two rows for the foreign file, six for the posts.
        QCOMPARE(label("labelHits"), foreign ? QStringLiteral("2") : QStringLiteral("6"));
        QCOMPARE(toolBox()->count(), 1);
        QCOMPARE(panel(0)->filterType(), QStringLiteral("Filter"));
        QCOMPARE(panel(0)->dataType(), foreign ? QStringLiteral("a") : QStringLiteral("text"));
        auto *files = in<WidgetListWidgetDragDrop>(m_window.get(), "listWidgetTarCorpus");
        // The list names the imported database itself and has no source-file rows.
        QCOMPARE(files->getFileNames(), QStringList{file});
        QVERIFY(files->sourceFileRows().isEmpty());
    }

    // The load description names the files the data came from; those gone are marked.
    void theFileListNamesTheSourceFiles()
    {
        const QString data = write(QStringLiteral("posts.csv"), kPosts);
        open(data);
        const QString file = path(QStringLiteral("saved.db"));
        saveDatabase(file);
        // Replaces the load description with two files. The first points at the real CSV and the
        // second at a path that does not exist.
        alter(file, {"DROP TABLE IF EXISTS load_files",
                     "CREATE TABLE load_files (position INTEGER, name TEXT, path TEXT, size INTEGER, sha256 TEXT, "
                     "rows_loaded INTEGER, rows_left_out INTEGER, left_out_reasons TEXT)",
                     QStringLiteral("INSERT INTO load_files VALUES (1, 'posts.csv', '%1', 1, '', 6, 0, '')").arg(data),
                     "INSERT INTO load_files VALUES (2, 'gone.csv', '/nowhere/gone.csv', 1, '', 0, 0, '')"});
        freshWindow();
        open(file, QStringLiteral("Database"));
        auto *files = in<WidgetListWidgetDragDrop>(m_window.get(), "listWidgetTarCorpus");
        // Rows follow position order, and the missing file gets the "(not present)" mark.
        QCOMPARE(files->sourceFileRows(), (QStringList{"posts.csv", "gone.csv (not present)"}));
        QCOMPARE(files->getFileNames(), QStringList{file});
        // Closing the database takes the rows with it.
        m_window->closeFiles();
        // Closing the database removes it from the list, and its source rows go with it.
        QCOMPARE(files->count(), 0);
    }

    // A stored panel on a column the data lacks: the data and the other panels come, the panel is named.
    void aStoredPanelOnAMissingColumnIsNamed()
    {
        open(write(QStringLiteral("posts.csv"), kPosts));
        FilterWidget *text = panelOn(QStringLiteral("first"), QStringLiteral("text"), QStringLiteral("talk"));
        find(text);
        panelOn(QStringLiteral("Filter"), QStringLiteral("user_name"), QStringLiteral("who"));
        const QString file = path(QStringLiteral("saved.db"));
        saveDatabase(file);
        // Rewrites the stored column of chain position 2, the "who" panel, to a column the data
        // lacks.
        alter(file, {"UPDATE filter_chain SET settings = replace(settings, '\"column\":\"user_name\"', "
                     "'\"column\":\"gone\"') WHERE position = 2"});
        freshWindow();
        open(file, QStringLiteral("Database"));
        QCOMPARE(label("labelHits"), QStringLiteral("6"));
        // Only the text panel is rebuilt. The data still loads all six rows.
        QCOMPARE(toolBox()->count(), 1);
        QCOMPARE(m_messages.size(), 1);
        // One message, naming the dropped panel as "who [gone]".
        QVERIFY2(m_messages.first().second.contains(QStringLiteral("who [gone]")), qPrintable(m_messages.first().second));
    }

    // A recipe onto data without one of its columns: the other panels are built and searched, the
    // missing one is named.
    void aRecipeOntoDataLackingAColumn()
    {
        open(write(QStringLiteral("posts.csv"), kPosts));
        FilterWidget *text = panelOn(QStringLiteral("first"), QStringLiteral("text"), QStringLiteral("talk"));
        in<QLineEdit>(text, "lineEditSearch")->setText(QStringLiteral("climate"));
        find(text);
        FilterWidget *count = panelOn(QStringLiteral("SubFilter"), QStringLiteral("retweet_count"), QStringLiteral("rts"));
        // Only the upper bound is set, to 2.
        in<QSpinBox>(count, "spinBoxTo")->setValue(2);
        qobject_cast<SearchFilterWidget *>(count)->waitForSearch();
        FilterWidget *who = panelOn(QStringLiteral("Filter"), QStringLiteral("user_name"), QStringLiteral("who"));
        find(who);
        // Add is clicked with no row selected. After loading onto the other data, the list holds
        // only "ann".
        in<QTableView>(who, "tableView")->clearSelection();
        in<QPushButton>(who, "pushButtonAdd")->click();
        const QString recipe = path(QStringLiteral("chain.json"));
        m_nextPaths = QStringList{recipe};
        // The recipe is written alone through the save dialog, then checked on disk.
        m_window->saveFilterChain();
        QVERIFY(QFile::exists(recipe));

        // Other data, without retweet_count; of the listed names it holds only ann.
        freshWindow();
        // Two rows with user_name and text but no retweet_count.
        open(write(QStringLiteral("other.csv"), "user_name,text\nzed,climate here\nann,no\n"));
        m_nextPaths = QStringList{recipe};
        // The recipe comes through the open dialog. The wait lets the rebuilt panels finish their
        // searches.
        m_window->loadFilterChain();
        waitForSearches();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().second.contains(QStringLiteral("rts [retweet_count]")), qPrintable(m_messages.first().second));
        // Titles read "Filter: name [column]" with two trailing spaces. The count panel is gone,
        // so "who" moves up to second.
        QCOMPARE(titles(), (QStringList{"Filter: talk [text]  ", "Filter: who [user_name]  "}));
        QCOMPARE(toolBox()->settings().at(1).includeItems, QVariantList{"ann"});
        // "climate" keeps row 1, "who" row 2.
        QCOMPARE(apply(), qint64(2));
    }

    // Include items keep their types through JSON: a whole number stays whole, text stays text.
    void includeItemsKeepTheirTypes()
    {
        PanelSettings panel;
        panel.column = QStringLiteral("user_id");
        panel.kind = QStringLiteral("include");
        // A whole number, the same digits as text, a fraction, and a whole number too large for 32
        // bits.
        panel.includeItems = {qint64(7), QStringLiteral("7"), 2.5, qint64(1234567890123)};
        // Writes the single panel to a recipe and reads it straight back. An empty optional means
        // the read failed.
        const std::optional<QList<PanelSettings>> read = SavedChain::fromRecipe(SavedChain::recipe({panel}));
        QVERIFY(read);
        const QVariantList items = read->first().includeItems;
        QCOMPARE(items.size(), 4);
        // The whole number comes back as LongLong and the digit string as QString. JSON alone
        // would not tell them apart from doubles and numbers.
        QCOMPARE(items.at(0).userType(), int(QMetaType::LongLong));
        QCOMPARE(items.at(1).userType(), int(QMetaType::QString));
        QCOMPARE(items.at(2).toDouble(), 2.5);
        // 1234567890123 is above 2^31 and must survive unchanged.
        QCOMPARE(items.at(3).toLongLong(), qint64(1234567890123));
    }

    // What a recipe must be, with the reason given for each file that is not one.
    void badRecipesAreRefusedWithAReason_data()
    {
        // Each row gives the bytes of a would-be recipe and a piece of text the error must
        // contain.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("{") << "not JSON";
        // Valid JSON without the chain's format marker.
        QTest::newRow("other JSON") << QByteArray("{\"panels\": []}") << "not a filter chain";
        // The right format at version 2 is refused, and the message names the version.
        QTest::newRow("newer version") << QByteArray("{\"format\": \"tavrick-filter-chain\", \"version\": 2}") << "version 2";
        // A panel with place and kind but no column. The error names it "Panel 1", counting from
        // one.
        QTest::newRow("panel without a column")
            << QByteArray("{\"format\": \"tavrick-filter-chain\", \"version\": 1, \"panels\": "
                          "[{\"version\": 1, \"place\": \"Filter\", \"kind\": \"default\"}]}")
            << "Panel 1";
    }

    void badRecipesAreRefusedWithAReason()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        QString error;
        // fromRecipe gives nothing back and fills `error` with the reason.
        QVERIFY(!SavedChain::fromRecipe(json, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

// Builds the application object and runs each private slot, with init before and cleanup after
// every test.
QTEST_MAIN(TestSavedChain)
#include "tst_SavedChain.moc"
