// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from end to end: open, choose fields, load, page, close, save and import.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "exports/TableFileWriter.h"
#include "FilterMain.h"
#include "SearchFilterWidget.h"
#include "ExportData.h"
#include "FileIOGUI.h"
#include "MainWindow.h"
#include "search/FilterFactory.h"
#include "WidgetListWidgetDragDrop.h"

// Drives a MainWindow with no real dialogs: the file dialog hook records each request and hands
// back m_nextDialogPaths, the message and question sinks collect into m_messages and m_questions,
// and the field chooser answers with m_chosenFields. QtTest runs init before each test and cleanup
// after, so each test gets a fresh temporary directory and window.
class TestMainWindowFlow : public QObject
{
    Q_OBJECT

private:
    // Holds the fixture files and, through TAVRICK_DB_DIR, the window's database directory; it is
    // reset after the window so the window never outlives its directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // Each pair is a title and text the window would have shown in a box; tests check their count
    // and exact wording.
    QList<QPair<QString, QString>> m_messages;
    // The paths the next file dialog returns. An empty list acts as a cancelled dialog, as
    // cancelledDialogsChangeNothing relies on.
    QStringList m_nextDialogPaths;
    // Every dialog request, in order, so tests can check the caption and start path the window
    // asked for.
    QList<FileIOGUI::DialogRequest> m_dialogs;
    // What the field chooser returns. The one-item list "<cancel>" makes it return nullopt (the
    // user cancelled); an empty list means nothing was ticked.
    QStringList m_chosenFields;
    QStringList m_fieldFiles;
    QStringList m_questions;
    // The reply the question sink gives: false keeps what the window asked to discard, true lets
    // it go.
    bool m_answer = false;

    // Writes bytes to name inside the temporary directory, replacing any earlier file of that
    // name, and returns the full path. A file that cannot be opened stops the whole run through
    // qFatal.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir->filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return f.fileName();
    }

    template <typename T>
    T *child(const char *name)
    {
        // Looks up a descendant of the window by object name; a wrong name gives nullptr.
        return m_window->findChild<T *>(QLatin1String(name));
    }

    QString label(const char *name) { return child<QLabel>(name)->text(); }

    // Sets the paths the dialog hook will hand back, asks the window to open files of this kind,
    // then blocks until the load ends so the counters checked next are final. The kind shows in
    // the caption, e.g. "Target" gives "Open Target file(s)", and "Database" leads to "Import
    // Database".
    void open(const QStringList &paths, const QString &kind = QStringLiteral("Target"))
    {
        m_nextDialogPaths = paths;
        m_window->openFiles(kind);
        m_window->waitForLoad();
    }

    // Builds a two-column CSV with a header and rows numbered from 0; csvRows(2) gives
    // "id,name\n0,n0\n1,n1\n".
    static QByteArray csvRows(int rows)
    {
        QByteArray text = "id,name\n";
        for (int i = 0; i < rows; ++i)
            text += QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n";
        return text;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Set before the window is built, so the window's database goes under the temporary
        // directory.
        qputenv("TAVRICK_DB_DIR", m_dir->filePath("db").toUtf8());
        m_messages.clear();
        m_dialogs.clear();
        // Set before the window exists, so the window's first dialog already goes through the
        // hook.
        FileIOGUI::setDialogHook([this](const FileIOGUI::DialogRequest &request) {
            m_dialogs << request;
            return m_nextDialogPaths;
        });
        m_window = std::make_unique<MainWindow>();
        m_window->setMessageSink([this](const QString &title, const QString &text) { m_messages << qMakePair(title, text); });
        m_window->setFieldChooser([this](const QString &, const QStringList &files) -> std::optional<QStringList> {
            m_fieldFiles = files;
            if (m_chosenFields == QStringList{"<cancel>"})
                return std::nullopt;
            return m_chosenFields;
        });
        // Reports failure for every path, so no document is opened outside the test and the window
        // takes its failure path.
        m_window->setDocumentOpener([](const QString &) { return false; });
        m_questions.clear();
        m_window->setQuestionSink([this](const QString &, const QString &text) {
            m_questions << text;
            return m_answer;
        });
    }

    void cleanup()
    {
        // The window goes first so it stops using the database directory and the hook; clearing
        // the hook then keeps later code from calling into this object, and the directory is
        // removed last.
        m_window.reset();
        FileIOGUI::setDialogHook({});
        m_dir.reset();
    }

    // With 12 rows the page-size box shows 25 and cannot go above 25, while 3000 rows raise its
    // maximum to 3000.
    void smallTablesGetThePageSizeOfTwentyFive()
    {
        open({write("a.csv", csvRows(12))});
        QCOMPARE(label("labelHits"), QStringLiteral("12"));
        QCOMPARE(label("labelFilteredTotalInputHits"), QStringLiteral("12"));
        QCOMPARE(child<QSpinBox>("spinBoxHitsShow")->value(), 25);
        QCOMPARE(child<QSpinBox>("spinBoxHitsShow")->maximum(), 25);
        QCOMPARE(label("labelPage"), QStringLiteral("1"));
        QCOMPARE(m_dialogs.first().caption, QStringLiteral("Open Target file(s)"));
        QVERIFY(m_messages.isEmpty());
        // Column 1 of the view is shown while column 0 is kept hidden.
        QVERIFY(!m_window->findChild<QTableView *>("tableViewInputData")->isColumnHidden(1));
        QVERIFY(m_window->findChild<QTableView *>("tableViewInputData")->isColumnHidden(0));
    }

    void largeTablesKeepThePageSizeAndPage()
    {
        // labelPage shows the number of the page's first row. With a page of 1000 the clicks trace
        // 1, 1001, 2001; Next then gives 3000, Previous from there steps back 1000 to 2000, and
        // First returns to 1.
        open({write("a.csv", csvRows(3000))});
        auto *spin = child<QSpinBox>("spinBoxHitsShow");
        QCOMPARE(spin->maximum(), 3000);
        spin->setValue(1000);
        QCOMPARE(label("labelPage"), QStringLiteral("1"));
        child<QPushButton>("pushButtonHitsNext")->click();
        child<QPushButton>("pushButtonHitsNext")->click();
        QCOMPARE(label("labelPage"), QStringLiteral("2001"));
        // Row headers number the rows of the whole table, not of the page.
        auto *view = child<QTableView>("tableViewInputData");
        // On the page starting at row 2001, view row 0 is numbered 2001 and view row 999 is
        // numbered 3000.
        QCOMPARE(view->model()->headerData(0, Qt::Vertical).toLongLong(), 2001);
        QCOMPARE(view->model()->headerData(999, Qt::Vertical).toLongLong(), 3000);
        view->sortByColumn(1, Qt::DescendingOrder); // they count the rows as shown
        QCOMPARE(view->model()->headerData(0, Qt::Vertical).toLongLong(), 2001);
        child<QPushButton>("pushButtonHitsNext")->click();
        QCOMPARE(label("labelPage"), QStringLiteral("3000"));
        child<QPushButton>("pushButtonHitsPrevious")->click();
        QCOMPARE(label("labelPage"), QStringLiteral("2000"));
        child<QPushButton>("pushButtonHitsFirst")->click();
        QCOMPARE(label("labelPage"), QStringLiteral("1"));
    }

    void csvHeadersAreCleanedAndNumbered()
    {
        // A space and a dot each become an underscore, and the repeated "user name" gets the
        // suffix _1 so column names stay unique.
        open({write("a.csv", "user name,user.id,user name\n1,2,3\n")});
        QCOMPARE(m_window->dbHelper()->getInputTableColumns(), (QStringList{"user_name", "user_id", "user_name_1"}));
    }

    void jsonFieldsComeFromTheChooser()
    {
        m_chosenFields = QStringList{"a", "b_c"};
        // The nested object b.c becomes the column b_c; the second record lacks b and still counts
        // as a row, so two rows load.
        const QString file = write("a.jsonl", "{\"a\": 1, \"b\": {\"c\": \"x\"}}\n{\"a\": 2}\n");
        open({file});
        // The chooser is handed the files being loaded, so it can offer their fields.
        QCOMPARE(m_fieldFiles, QStringList{file});
        QCOMPARE(m_window->dbHelper()->getInputTableColumns(), (QStringList{"a", "b_c"}));
        QCOMPARE(label("labelHits"), QStringLiteral("2"));
    }

    void jsonChoiceCancelledOrEmptyLoadsNothing_data()
    {
        QTest::addColumn<QStringList>("choice");
        QTest::addColumn<int>("messages");
        // A cancelled chooser gives one warning; an empty choice gives none, since the chooser
        // dialog has already told the user.
        QTest::newRow("cancelled") << QStringList{"<cancel>"} << 1;
        QTest::newRow("nothing ticked (the dialog has said so)") << QStringList{} << 0;
    }

    void jsonChoiceCancelledOrEmptyLoadsNothing()
    {
        QFETCH(QStringList, choice);
        QFETCH(int, messages);
        m_chosenFields = choice;
        // In both rows the load stops before any column is made.
        open({write("a.jsonl", "{\"a\": 1}\n")});
        QVERIFY(m_window->dbHelper()->getInputTableColumns().isEmpty());
        QCOMPARE(m_messages.size(), messages);
        if (messages)
            QCOMPARE(m_messages.first(), qMakePair(QStringLiteral("Warning"), QStringLiteral("No input data selected")));
    }

    void closingOneOfThreeFilesReloadsTheOthers()
    {
        // 1 + 2 + 3 rows give 6 hits; closing the selected 2.csv reloads the other two, leaving 1
        // + 3 = 4.
        open({write("1.csv", csvRows(1)), write("2.csv", csvRows(2)), write("3.csv", csvRows(3))});
        QCOMPARE(label("labelHits"), QStringLiteral("6"));
        auto *list = child<QListWidget>("listWidgetTarCorpus");
        list->clearSelection();
        list->item(1)->setSelected(true);
        m_window->closeFiles();
        m_window->waitForLoad();
        QCOMPARE(label("labelHits"), QStringLiteral("4"));
        // The selected item was removed, so this close finds no selection and empties the list,
        // the counters and the input table.
        m_window->closeFiles();
        QCOMPARE(list->count(), 0);
        QCOMPARE(label("labelHits"), QStringLiteral("0"));
        QVERIFY(m_window->dbHelper()->getInputTableColumns().isEmpty());
    }

    void mixedAndUnknownTypes_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("listed");
        // Extensions that differ only in case count as different types: the second file is refused
        // and only a.csv stays listed.
        QTest::newRow("csv then CSV") << QStringList{"a.csv"} << QStringList{"b.CSV"}
                                      << "Input files are of different types" << 1;
        // Opened together, json and jsonl are refused as a whole and nothing is listed; an unknown
        // type leaves one entry listed.
        QTest::newRow("json and jsonl together") << QStringList{} << QStringList{"a.json", "b.jsonl"}
                                                 << "Input files are of different types" << 0;
        QTest::newRow("unknown extension") << QStringList{} << QStringList{"a.parquet"}
                                           << "Input files are of an unknown type" << 1;
    }

    void mixedAndUnknownTypes()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, message);
        QFETCH(int, listed);
        QStringList firstPaths;
        for (const QString &name : first)
            firstPaths << write(name, csvRows(1));
        // An empty first list skips the earlier open, so the second open meets an empty window.
        if (!firstPaths.isEmpty())
            open(firstPaths);
        QStringList secondPaths;
        for (const QString &name : second)
            secondPaths << write(name, csvRows(1));
        open(secondPaths);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().second, message);
        QCOMPARE(child<QListWidget>("listWidgetTarCorpus")->count(), listed);
    }

    void droppedFilesOfSeveralTypesLoadNothing()
    {
        auto *list = m_window->findChild<WidgetListWidgetDragDrop *>("listWidgetTarCorpus");
        // Dropping lists both files even though they mix types, unlike the dialog path, which
        // lists none; the warning is the same.
        list->appendFiles({write("a.json", "{}\n"), write("b.jsonl", "{}\n")});
        QCOMPARE(list->count(), 2);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().second, QStringLiteral("Input files are of different types"));
    }

    void writeWorkbook(const QString &name, int rows)
    {
        // Writes a real xlsx with header id,name and rows i, "n" + i, so the workbook rows of
        // loadFailures hold loadable data.
        TableFileWriter writer(m_dir->filePath(name), TableFileWriter::Format::Xlsx);
        QVERIFY(writer.open({"id", "name"}));
        for (int i = 0; i < rows; ++i)
            QVERIFY(writer.appendRow({CellValue::fromInteger(i), CellValue::fromText("n" + std::to_string(i))}));
        QVERIFY(writer.finish().ok);
    }

    // A file that cannot be read, or holds nothing, is named and left out; the others load, and
    // the status bar gives this load's outcome in place of what stood there.
    void loadFailures_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents"); // "<workbook N>": a good workbook of N rows
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message"); // the message starts with it
        QTest::addColumn<QString>("named");   // and names this file
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("status");
        // A file that is not a workbook beside a good 39-row one: the error names bad.xlsx and the
        // 39 rows still load.
        QTest::newRow("unreadable workbook beside a good one")
            << QStringList{"bad.xlsx", "good.xlsx"} << QList<QByteArray>{"not a workbook", "<workbook 39>"}
            << "Error" << "These files could not be loaded: bad.xlsx (" << "bad.xlsx" << 39
            << "39 rows loaded, 1 file left out";
        // The lone byte 0xE9 in the header is not valid UTF-8, so a.csv cannot be read while
        // b.csv's 3 rows load.
        QTest::newRow("unreadable header beside a good file")
            << QStringList{"a.csv", "b.csv"} << QList<QByteArray>{"caf\xe9,b\n1,2\n", csvRows(3)}
            << "Error" << "These files could not be loaded: a.csv (" << "a.csv" << 3
            << "3 rows loaded, 1 file left out";
        QTest::newRow("unreadable header alone")
            << QStringList{"a.csv"} << QList<QByteArray>{"caf\xe9,b\n1,2\n"}
            << "Error" << "These files could not be loaded: a.csv (" << "a.csv" << 0 << "No data loaded";
        // A zero-byte file gives a warning rather than an error, and the other file's two records
        // load.
        QTest::newRow("empty file beside a good one")
            << QStringList{"a.jsonl", "b.jsonl"} << QList<QByteArray>{"", "{\"a\": 1}\n{\"a\": 2}\n"}
            << "Warning" << "a.jsonl is empty." << "a.jsonl" << 2 << "2 rows loaded, 1 file left out";
        // Lines holding only blanks count as an empty file.
        QTest::newRow("blank csv alone") << QStringList{"a.csv"} << QList<QByteArray>{"\n \n"}
                                         << "Warning" << "a.csv is empty." << "a.csv" << 0 << "No data loaded";
        QTest::newRow("empty workbook file")
            << QStringList{"a.xlsx"} << QList<QByteArray>{""} << "Warning" << "a.xlsx is empty." << "a.xlsx" << 0
            << "No data loaded";
        // "<missing>" writes nothing, so the path points at a file that does not exist.
        QTest::newRow("missing file beside a good one")
            << QStringList{"a.jsonl", "b.jsonl"} << QList<QByteArray>{"<missing>", "{\"a\": 1}\n"}
            << "Error" << "These files could not be loaded: a.jsonl (the file does not exist)." << "a.jsonl" << 1
            << "1 rows loaded, 1 file left out";
    }

    void loadFailures()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, named);
        QFETCH(int, rows);
        QFETCH(QString, status);
        // The chooser gives "a", which the jsonl rows need; the CSV and workbook rows ignore it.
        m_chosenFields = QStringList{"a"};
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray &content = contents.at(i);
            if (content.startsWith("<workbook ")) {
                // "<workbook 39>": mid(10) drops "<workbook " to leave "39>", chopped(1) drops the
                // ">", and toInt gives 39.
                writeWorkbook(names.at(i), content.mid(10).chopped(1).toInt());
                paths << m_dir->filePath(names.at(i));
            } else {
                paths << (content == "<missing>" ? m_dir->filePath(names.at(i)) : write(names.at(i), content));
            }
        }
        // A status left from an earlier load, so the check below proves this load replaces it.
        m_window->statusBar()->showMessage(QStringLiteral("3 rows loaded, 3 left out"));
        open(paths);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().first, title);
        // The message is printed on failure, since only its start is compared.
        QVERIFY2(m_messages.first().second.startsWith(message), qPrintable(m_messages.first().second));
        QVERIFY(m_messages.first().second.contains(named));
        QCOMPARE(label("labelHits"), QString::number(rows));
        QCOMPARE(m_window->dbHelper()->getTotalInputRows(), qint64(rows));
        QCOMPARE(m_window->statusBar()->currentMessage(), status);
    }

    void saveThenImport()
    {
        open({write("a.csv", csvRows(40))});
        const QString saved = m_dir->filePath("saved.db");
        m_nextDialogPaths = QStringList{saved};
        m_window->exportDatabase();
        // Saving asks through the same dialog hook, and its start folder ends in /tavrick.
        QCOMPARE(m_dialogs.last().caption, QStringLiteral("Save Database"));
        QVERIFY(m_dialogs.last().startPath.endsWith(QStringLiteral("/tavrick")));
        QVERIFY(QFile::exists(saved));
        // The status names only the file, not the folder.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Saved 40 rows to saved.db"));

        m_window->closeFiles();
        QCOMPARE(label("labelHits"), QStringLiteral("0"));
        // The saved database comes back through the Database kind of open and restores all 40 rows
        // on page 1.
        open({saved}, QStringLiteral("Database"));
        QCOMPARE(m_dialogs.last().caption, QStringLiteral("Import Database"));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(label("labelHits"), QStringLiteral("40"));
        QCOMPARE(label("labelPage"), QStringLiteral("1"));
    }

    // Every counter of both tables says what the imported database holds, filtered rows included.
    void importShowsTheSavedFilteredRows()
    {
        open({write("a.csv", csvRows(197))});
        // Puts rows with key up to 15 into the filtered table, 15 of the 197 rows, so the export
        // holds filtered rows as well.
        m_window->dbHelper()->executeQuery(
            QStringLiteral("INSERT INTO \"filtered\" SELECT * FROM \"input\" WHERE \"key\" <= 15"));
        const QString saved = m_dir->filePath("saved.db");
        m_nextDialogPaths = QStringList{saved};
        m_window->exportDatabase();
        m_window->closeFiles();
        open({saved}, QStringLiteral("Database"));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(label("labelHits"), QStringLiteral("197"));
        QCOMPARE(label("labelFilteredTotalInputHits"), QStringLiteral("197"));
        QCOMPARE(label("labelFilteredTotalHits"), QStringLiteral("15"));
        QCOMPARE(label("labelFilteredHits"), QStringLiteral("15"));
        // 15 of 197 is about 7.6 percent, shown as 7.
        QCOMPARE(label("labelFilteredPercent"), QStringLiteral("7"));
        QCOMPARE(label("labelFilteredPage"), QStringLiteral("1"));
        // The filtered view shows 10 of the 15 filtered rows, and one panel stands in the tool
        // box.
        QCOMPARE(child<QTableView>("tableViewFilteredData")->model()->rowCount(), 10);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Database imported"));
        QCOMPARE(child<QToolBox>("toolBox")->count(), 1);

        // A failed import says so where "Data loaded" stood.
        m_window->closeFiles();
        // A file that is not a database, imported after a close, leaves both tables at zero and
        // the status explains the failure.
        open({write("b.db", "not a database")}, QStringLiteral("Database"));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("The database was not imported: no data is loaded"));
        QCOMPARE(label("labelHits"), QStringLiteral("0"));
        QCOMPARE(label("labelFilteredTotalHits"), QStringLiteral("0"));
    }

    // A load that leaves records out ends with one warning and says so in the status bar.
    void aLoadThatLeavesRecordsOutSaysSo()
    {
        open({write("a.csv", "id,name\n1,a\n2\n3,c\n\xff,d\n")});
        QCOMPARE(label("labelHits"), QStringLiteral("2"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().first, QStringLiteral("Warning"));
        QCOMPARE(m_messages.first().second,
                 QStringLiteral("2 records were left out of the load.\n"
                                "a.csv: 1 not valid UTF-8, 1 with a wrong number of columns\n"
                                "First at: a.csv line 3, a.csv line 5"));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("2 rows loaded, 2 left out"));
    }

    // With the option on, a record whose field repeats an earlier one's value is left out and counted
    // by file; a field the load lacks stops the load before anything is read.
    void duplicatesAreLeftOutByTheChosenField()
    {
        auto *skip = child<QCheckBox>("checkBoxSkipRepeated");
        auto *field = child<QComboBox>("comboBoxSkipRepeated");
        skip->setChecked(true);
        // Repeats are judged by the id column across all files of the load, not within each file.
        field->setCurrentText(QStringLiteral("id"));
        const QString a = write("a.csv", "id,name\n1,first\n2,b\n");
        const QString b = write("b.csv", "id,name\n1,again\n3,c\n");
        // b.csv's first record repeats id 1 from a.csv, so it is left out: 2 + 1 = 3 rows.
        open({a, b});
        QCOMPARE(label("labelHits"), QStringLiteral("3"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().second, QStringLiteral("1 record was left out of the load.\n"
                                                           "b.csv: 1 duplicate\n"
                                                           "First at: b.csv line 2"));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("3 rows loaded, 1 left out"));

        // Cleared so the next check counts only the second load's message.
        m_messages.clear();
        // id_str is not a column of c.csv, so the load stops before reading anything and the
        // status reports no data.
        field->setCurrentText(QStringLiteral("id_str"));
        open({write("c.csv", "id,name\n1,x\n")});
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().second.startsWith(QStringLiteral("Duplicates cannot be left out by \"id_str\"")));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("No data loaded"));
        // The choice is remembered for the run: a later window starts from it, so it is put back.
        skip->setChecked(false);
        field->setCurrentText(QStringLiteral("id_str"));
    }

    // Close asks before it discards panels that hold searches; an untouched chain goes without a word.
    void closingAsksBeforeDiscardingSearches()
    {
        const QString file = write("a.csv", csvRows(5));
        // A panel where no search has run goes without a question, and the list empties.
        open({file});
        m_window->closeFiles();
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(child<QListWidget>("listWidgetTarCorpus")->count(), 0);

        open({file});
        auto *panel = qobject_cast<FilterMain *>(child<QToolBox>("toolBox")->widget(0));
        QVERIFY(panel);
        auto *filter = qobject_cast<SearchFilterWidget *>(panel->currentFilterWidget());
        QVERIFY(filter);
        // Running a search gives the panel something the close would discard, so the close now
        // asks.
        filter->findChild<QPushButton *>(QStringLiteral("pushButtonFind"))->click();
        filter->waitForSearch();
        m_answer = false;
        // Both the menu action and the clear button ask first; answering no keeps the file and its
        // panel.
        child<QAction>("actionClose_TarFiles")->trigger();
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(child<QListWidget>("listWidgetTarCorpus")->count(), 1);
        QCOMPARE(child<QToolBox>("toolBox")->count(), 1);
        m_answer = true;
        child<QPushButton>("pushButtonTarCorpusClear")->click();
        QCOMPARE(m_questions.size(), 2);
        QCOMPARE(child<QListWidget>("listWidgetTarCorpus")->count(), 0);
    }

    void importOfAFileThatIsNoDatabase()
    {
        // A file that is not a SQLite database gives one error box and nothing else.
        open({write("a.db", "not a database")}, QStringLiteral("Database"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first(), qMakePair(QStringLiteral("Error"), QStringLiteral("The database cannot be imported.")));
    }

    void cancelledDialogsChangeNothing()
    {
        open({write("a.csv", csvRows(3))});
        // An empty path list stands for a cancelled import: the CSV already loaded stays listed.
        open({}, QStringLiteral("Database"));
        QCOMPARE(child<QListWidget>("listWidgetTarCorpus")->count(), 1);
        m_nextDialogPaths.clear();
        // A cancelled save dialog shows no message.
        m_window->exportDatabase();
        QVERIFY(m_messages.isEmpty());
    }

    void failedSaveIsReported()
    {
        open({write("a.csv", csvRows(3))});
        // The folder does not exist, so writing the database fails and one error box is shown.
        m_nextDialogPaths = QStringList{m_dir->filePath("missing-folder/saved.db")};
        m_window->exportDatabase();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first(), qMakePair(QStringLiteral("Error"), QStringLiteral("The database cannot be exported.")));
    }

    void exportDialogLivesUntilTheNextReset()
    {
        open({write("a.csv", csvRows(3))});
        // The export dialog opens visible and modal as a child of the window.
        m_window->exportData();
        auto *dialog = m_window->findChild<ExportData *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        dialog->hide();
        // Asking again after hiding it reuses the same dialog rather than adding a second one;
        // closeFiles then removes it.
        m_window->exportData();
        QCOMPARE(m_window->findChildren<ExportData *>().size(), 1);
        m_window->closeFiles();
        QVERIFY(!m_window->findChild<ExportData *>());
    }

    void missingHelpDocumentNamesTheFile()
    {
        // The document opener reports failure, so the window warns with a message naming
        // license.pdf.
        m_window->helpLicense();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().first, QStringLiteral("Warning"));
        QVERIFY(m_messages.first().second.contains(QStringLiteral("license.pdf")));
    }

    void resetDuringALoadWaitsAndKeepsNoOldRows()
    {
        QByteArray text = "id,t\n";
        // 200000 rows keep the load running long enough for closeFiles to meet it, started without
        // waitForLoad.
        for (int i = 0; i < 200000; ++i)
            text += QByteArray::number(i) + ",some text\n";
        m_nextDialogPaths = QStringList{write("big.csv", text)};
        m_window->openFiles(QStringLiteral("Target"));
        QVERIFY(m_window->isLoading());
        // closeFiles waits for the load to stop, so isLoading is false on return and no rows of
        // the stopped load remain.
        m_window->closeFiles();
        QVERIFY(!m_window->isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(label("labelHits"), QStringLiteral("0"));
        QVERIFY(m_window->dbHelper()->getInputTableColumns().isEmpty());
        // The busy cursor set for the load has been put back.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The stopped load's end, already queued, reached nothing: no box, no first panel.
        QTest::qWait(50);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(child<QToolBox>("toolBox")->count(), 0);
        QVERIFY(m_window->findChildren<FilterMain *>().isEmpty());
    }

    void resetDuringASearchStopsItAndLeavesNoFilterTables()
    {
        QByteArray text = "id,t\n";
        // 300000 rows give a search long enough to be caught while running; the text column
        // repeats 1000 values.
        for (int i = 0; i < 300000; ++i)
            text += QByteArray::number(i) + ",some text " + QByteArray::number(i % 1000) + "\n";
        open({write("big.csv", text)});
        auto *widget = m_window->findChild<SearchFilterWidget *>();
        QVERIFY(widget);
        // Reset lists every value of the first column: a search over every row.
        widget->findChild<QPushButton *>(QStringLiteral("pushButtonReset"))->click();
        // Waits until the progress bar moves, so the search has surely begun.
        QTRY_VERIFY(child<QProgressBar>("progressBar")->value() > 0);
        // On a fast machine the search may finish first; the test is then skipped rather than
        // failed.
        if (!widget->isSearching())
            QSKIP("the search ended before the reset could meet it");
        // The reset does not wait for the search to end: it stops it, and a stopped search reports nothing.
        QSignalSpy totals(widget->filterFactory(), &FilterFactory::signalTotalRows);
        m_answer = true; // discard the panels and their searches
        m_window->closeFiles();
        QCoreApplication::processEvents();
        QCOMPARE(totals.count(), 0);
        // No table whose name starts with a or b is left in the database after the reset.
        QSqlQuery q = m_window->dbHelper()->executeQuery(
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name GLOB 'a*' OR name GLOB 'b*'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), qint64(0));
        QVERIFY(m_window->findChildren<FilterMain *>().isEmpty());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

// Builds the application object and runs every private slot, wrapping each test in init and
// cleanup.
QTEST_MAIN(TestMainWindowFlow)
#include "tst_MainWindowFlow.moc"
