// SPDX-License-Identifier: GPL-3.0-or-later
// The input file list, natural order, the copyable table view and the folder resolver.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include "DocumentViewer.h"
#include "FileIO.h"
#include "FileIOGUI.h"
#include "ListCellDelegate.h"
#include "GetBaseNames.h"
#include "WidgetListWidgetDragDrop.h"
#include "WidgetTableViewCopySort.h"
#include "database/WorkingDatabaseLock.h"

#include <memory>

// Tests of the file list widget, natural sorting, the copying table view, save-name suffixes, the
// document viewer, path helpers and the working-database lock. Each test builds its own widgets
// and models.
class TestSharedWidgets : public QObject
{
    Q_OBJECT

private:
    // An open failure is not reported. The path comes back either way.
    static QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return f.fileName();
    }

private slots:
    void naturalOrder_data()
    {
        // Each row gives a list and its expected order after natural_sort.
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("sorted");
        // b9 before b10 because 9 < 10, and B1 first because case is ignored.
        QTest::newRow("numbers by value, letters without case")
            << QStringList{"/d/b10.json", "/d/b9.json", "/d/B1.json"} << QStringList{"/d/B1.json", "/d/b9.json", "/d/b10.json"};
        // 007 and 7 are the same number, so file007 and file7 keep their input order after file6.
        QTest::newRow("leading zeros tie and keep their order")
            << QStringList{"file007", "file7", "file6"} << QStringList{"file6", "file007", "file7"};
        QTest::newRow("the folder decides first")
            << QStringList{"/b/a.csv", "/a/z.csv", "/c/a.csv", "/a/y.csv"}
            << QStringList{"/a/y.csv", "/a/z.csv", "/b/a.csv", "/c/a.csv"};
        QTest::newRow("a prefix comes first") << QStringList{"file2a", "file2", "file"} << QStringList{"file", "file2", "file2a"};
        // Digit runs longer than any 64-bit integer still compare by value: 23 digits before 24.
        QTest::newRow("digit runs beyond 64 bits")
            << QStringList{"x100000000000000000000001", "x99999999999999999999999"}
            << QStringList{"x99999999999999999999999", "x100000000000000000000001"};
        // U+0663 is an Arabic-Indic digit. It is not read as a number, so it sorts as a character
        // after "a2".
        QTest::newRow("only ASCII digits are numbers") << QStringList{"a\u0663", "a2"} << QStringList{"a2", "a\u0663"};
    }

    void naturalOrder()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, sorted);
        // natural_sort returns the sorted list and leaves the input as it was.
        QCOMPARE(FileIO::natural_sort(input), sorted);
    }

    void appendKeepsOneSortedCopyAndAlwaysReports()
    {
        WidgetListWidgetDragDrop list;
        QSignalSpy changed(&list, &WidgetListWidgetDragDrop::signalFileListChanged);
        // The duplicate b10 within one call and b9 repeated across calls are kept once. Sorting
        // puts the /x folder before /y.
        list.appendFiles({"/x/b10.json", "/x/b9.json", "/x/b10.json"});
        list.appendFiles({"/x/b9.json", "/y/b9.json"});
        QCOMPARE(list.getFileNames(), (QStringList{"/x/b9.json", "/x/b10.json", "/y/b9.json"}));
        // Display names are base names, so two b9.json rows can show alike.
        QCOMPARE(list.getFileNamesDisplay(), (QStringList{"b9.json", "b10.json", "b9.json"}));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(2)->text(), QStringLiteral("b9.json"));
        // An empty append still signals. Three calls give three signals.
        list.appendFiles({});
        QCOMPARE(changed.count(), 3);
        // The signal carries the whole file list after the change.
        QCOMPARE(changed.last().at(0).toStringList(), list.getFileNames());
    }

    void closeRemovesSelectedRowsOrEverything()
    {
        WidgetListWidgetDragDrop list;
        list.appendFiles({"/f1", "/f2", "/f3", "/f4", "/f5"});
        // The spy starts after the first append, so only the two closes count.
        QSignalSpy changed(&list, &WidgetListWidgetDragDrop::signalFileListChanged);
        list.item(1)->setSelected(true);
        list.item(3)->setSelected(true);
        // With rows 1 and 3 selected, only /f2 and /f4 go.
        list.closeFiles();
        QCOMPARE(list.getFileNames(), (QStringList{"/f1", "/f3", "/f5"}));
        QCOMPARE(list.getFileNamesDisplay(), (QStringList{"f1", "f3", "f5"}));
        list.clearSelection();
        // With nothing selected, closing removes every file.
        list.closeFiles();
        QCOMPARE(list.getFileCount(), 0);
        QCOMPARE(list.count(), 0);
        QCOMPARE(changed.count(), 2);
    }

    void utf8CheckStopsAtTheFirstBadFile()
    {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.txt", "plain\n");
        // A lone 0xE9 byte is not valid UTF-8.
        const QString bad = writeFile(dir, "bad.txt", "caf\xe9\n");
        // Begins with a UTF-8 byte-order mark, so it is valid, yet it is not added because
        // checking stops at bad.txt.
        const QString c = writeFile(dir, "c.txt", "\xEF\xBB\xBFwith a byte-order mark\n");
        WidgetListWidgetDragDrop list(nullptr, true, "txt");
        QSignalSpy warnings(&list, &WidgetListWidgetDragDrop::signalWarning);
        list.appendFiles({a, bad, c});
        // Only the file before the bad one is kept, and a single warning names bad.txt.
        QCOMPARE(list.getFileNames(), QStringList{a});
        QCOMPARE(warnings.count(), 1);
        QCOMPARE(warnings.first().at(0).toString(),
                 QStringLiteral("bad.txt could not be opened. Check that the character encoding is UTF-8."));
        // c.txt is accepted on its own. The missing file gets a path warning instead of an
        // encoding one.
        list.appendFiles({c, dir.filePath("missing.txt")});
        QCOMPARE(list.getFileNames(), (QStringList{a, c}));
        QCOMPARE(warnings.last().at(0).toString(),
                 QStringLiteral("missing.txt could not be opened. Check the file path."));
    }

    void dropAddsLocalFilesInOneChange()
    {
        WidgetListWidgetDragDrop list;
        QSignalSpy changed(&list, &WidgetListWidgetDragDrop::signalFileListChanged);
        QMimeData data;
        // A non-local https URL sits among three local files and must be ignored.
        data.setUrls({QUrl::fromLocalFile("/d/3.csv"), QUrl("https://example.org/x.csv"), QUrl::fromLocalFile("/d/1.csv"),
                      QUrl::fromLocalFile("/d/2.csv")});
        // A drop reaches the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drag entry must be accepted before the drop is sent.
        QApplication::sendEvent(list.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &drop);
        QCOMPARE(changed.count(), 1);
        // The three local files arrive sorted, from one signal.
        QCOMPARE(list.getFileNames(), (QStringList{"/d/1.csv", "/d/2.csv", "/d/3.csv"}));
    }

    void copyBlock_data()
    {
        // Each point holds the row in x and the column in y.
        QTest::addColumn<QList<QPoint>>("cells"); // (row, column), in selection order
        QTest::addColumn<QString>("text");
        QTest::newRow("one cell: title and value, each ended by a line feed")
            << QList<QPoint>{{0, 1}} << QStringLiteral("lang\nhello\n");
        // Cells (0,1) and (2,3) span rows 0 to 2 and columns lang, text and count. Only selected
        // cells are filled: row 1's 12 and the "text" title stay empty, giving "lang\t\tcount",
        // "hello\t\t", then two empty rows.
        QTest::newRow("gaps stay empty, untitled columns too")
            << QList<QPoint>{{0, 1}, {2, 3}} << QStringLiteral("lang\t\tcount\nhello\t\t\n\t\t\n\t\t\n");
        QTest::newRow("selection order does not matter")
            << QList<QPoint>{{2, 3}, {0, 1}} << QStringLiteral("lang\t\tcount\nhello\t\t\n\t\t\n\t\t\n");
        // The number 12 copies as "12". The selected empty cell under it copies as an empty line.
        QTest::newRow("numbers and empty values copy as text")
            << QList<QPoint>{{1, 3}, {2, 3}} << QStringLiteral("count\n12\n\n");
        // The tab and newline inside the value are copied as they are, not escaped.
        QTest::newRow("values are copied as they are") << QList<QPoint>{{1, 0}} << QStringLiteral("id\na\tb\nc\n");
    }

    void copyBlock()
    {
        QFETCH(QList<QPoint>, cells);
        QFETCH(QString, text);
        QStandardItemModel model(3, 4);
        model.setHorizontalHeaderLabels({"id", "lang", "text", "count"});
        model.setItem(0, 1, new QStandardItem("hello"));
        model.setItem(1, 0, new QStandardItem("a\tb\nc"));
        auto *number = new QStandardItem;
        number->setData(12, Qt::DisplayRole);
        model.setItem(1, 3, number);
        WidgetTableViewCopySort view;
        view.setModel(&model);
        for (const QPoint &cell : cells)
            view.selectionModel()->select(model.index(cell.x(), cell.y()), QItemSelectionModel::Select);
        // The clipboard is seeded so a copy that wrote nothing would show "before".
        QApplication::clipboard()->setText("before");
        view.copyTableItems();
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    void copyWithNothingSelectedKeepsTheClipboard()
    {
        QStandardItemModel model(2, 2);
        WidgetTableViewCopySort view;
        view.setModel(&model);
        QApplication::clipboard()->setText("before");
        // Ctrl+C with no selection leaves the clipboard as it was.
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // Ctrl+A selects all four cells of the 2x2 model.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectionModel()->selectedIndexes().size(), 4);
    }

    void listCellsShowReadable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("non-Latin items") << QStringLiteral("[\"\\u041c\\u043e\\u0441\\u043a\\u0432\\u0430\", \"x\"]")
                                         << QStringLiteral("[\"\u041c\u043e\u0441\u043a\u0432\u0430\", \"x\"]");
        QTest::newRow("astral characters from surrogate pairs")
            << QStringLiteral("[\"\\u00e9\\ud83d\\ude00\"]") << QStringLiteral("[\"\u00e9\U0001F600\"]");
        QTest::newRow("quotes, backslashes and controls stay escaped")
            << QStringLiteral("[\"a\\\"b\\\\u041c\\n\\u0007\"]") << QStringLiteral("[\"a\\\"b\\\\u041c\\n\\u0007\"]");
        // U+202E, a right-to-left override, stays escaped while the Cyrillic letter after it is
        // decoded.
        QTest::newRow("invisible format characters stay escaped")
            << QStringLiteral("[\"\\u202e\\u0430\"]") << QStringLiteral("[\"\\u202e\u0430\"]");
        // Brackets without valid JSON inside are shown as stored.
        QTest::newRow("text that is no JSON array is shown as stored")
            << QStringLiteral("[not json \\u041c]") << QStringLiteral("[not json \\u041c]");
        QTest::newRow("plain text") << QStringLiteral("say \\u041c") << QStringLiteral("say \\u041c");
        // Each line break shows as ↵ followed by a space. Two breaks give two marks.
        QTest::newRow("line breaks show as marks")
            << QStringLiteral("kevin love\n\nelbow") << QStringLiteral("kevin love\u21b5 \u21b5 elbow");
        // CR LF makes one mark, and a lone CR or LF makes one each.
        QTest::newRow("CR LF is one break, a lone CR one too")
            << QStringLiteral("a\r\nb\rc\n") << QStringLiteral("a\u21b5 b\u21b5 c\u21b5 ");
    }

    void listCellsShowReadable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QStandardItemModel model(1, 1);
        model.setHorizontalHeaderLabels({"c"});
        model.setItem(0, 0, new QStandardItem(stored));
        WidgetTableViewCopySort view;
        view.setModel(&model);
        // The view's delegate must be a QStyledItemDelegate, so displayText can be called on it
        // directly.
        auto *delegate = qobject_cast<QStyledItemDelegate *>(view.itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(model.index(0, 0).data(), QLocale()), shown);
        // Only the drawing changes: a copy takes the stored text.
        view.selectAll();
        // selectionText gives the column title and the stored value, each ending with a line feed.
        QCOMPARE(view.selectionText(), QStringLiteral("c\n") + stored + QStringLiteral("\n"));
    }

    void saveNamesTakeTheChosenTypesExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("saved");
        // With no extension typed, the first pattern of the type is used: .csv, not .CSV.
        QTest::newRow("no extension: the type's first pattern")
            << "/d/tweets" << "CSV (comma delimited) (*.csv *.CSV)" << "/d/tweets.csv";
        // An extension the user typed is kept even when it differs from the chosen type.
        QTest::newRow("an extension of its own stays") << "/d/tweets.txt" << "CSV (comma delimited) (*.csv)" << "/d/tweets.txt";
        // Only the last path component is checked for a dot.
        QTest::newRow("a dot in the folder is no extension") << "/d.v2/tweets" << "Database (*.db)" << "/d.v2/tweets.db";
        QTest::newRow("a trailing dot is filled") << "/d/tweets." << "Database (*.db)" << "/d/tweets.db";
        // "*.*" names no extension, so nothing is added.
        QTest::newRow("a type without an extension adds none") << "/d/tweets" << "All Files (*.*)" << "/d/tweets";
        // The patterns come from the last parentheses, not from "(tab delimited)".
        QTest::newRow("parentheses in the description")
            << "/d/t" << "Text (tab delimited) (*.txt *.TXT)" << "/d/t.txt";
    }

    void saveNamesTakeTheChosenTypesExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, saved);
        QCOMPARE(FileIOGUI::withDefaultSuffix(typed, filter), saved);
    }

    void saveDialogsAppendTheChosenType()
    {
        QStringList answer;
        // The hook's answer is the chosen path and, optionally, the chosen type's filter.
        FileIOGUI::setDialogHook([&answer](const FileIOGUI::DialogRequest &) { return answer; });
        const FileIOGUI dialogs(QStringLiteral("database"));
        answer = QStringList{"/d/saved"};
        // With no filter in the answer, the dialogs' own database type adds .db.
        QCOMPARE(dialogs.saveFile(nullptr), QStringLiteral("/d/saved.db"));
        answer = QStringList{"/d/saved", "All Files (*.*)"};
        // Choosing All Files adds no suffix.
        QCOMPARE(dialogs.saveFile(nullptr), QStringLiteral("/d/saved"));
        answer = QStringList{"/d/saved", "Excel Workbook (*.xls)"};
        // The chosen Excel type decides the suffix, not the first type in the list.
        QCOMPARE(FileIOGUI::saveFileWithFilters(nullptr, "Save", "/d/x", "Text (*.txt);;Excel Workbook (*.xls)"),
                 QStringLiteral("/d/saved.xls"));
        answer.clear();
        // An empty answer means cancel and gives an empty path.
        QCOMPARE(dialogs.saveFile(nullptr), QString());
        FileIOGUI::setDialogHook({});
    }

    // The viewer's exit status tells whether the document was shown: xdg-open exits 3 when no
    // program handles the file's type.
    void aDocumentNoViewerShowsIsReported_data()
    {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<bool>("reported");
        QTest::newRow("no viewer") << 3 << true;
        QTest::newRow("shown") << 0 << false;
    }

    void aDocumentNoViewerShowsIsReported()
    {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        QSKIP("the desktop services answer at once there");
#else
        QFETCH(int, exitStatus);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        const QString opener = writeFile(dir, "xdg-open", QByteArray("#!/bin/sh\nexit ") + QByteArray::number(exitStatus) + "\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // PATH holds only the temporary folder, so this script is the one found.
        qputenv("PATH", dir.path().toUtf8());
        QObject context;
        bool notShown = false;
        bool ended = false;
        // The callback is meant to run only when the document is not shown. The process is
        // parented to `context`.
        DocumentViewer::open(writeFile(dir, "help.pdf", "%PDF"), &context, [&notShown] { notShown = true; });
        // PATH is restored once open has returned.
        qputenv("PATH", path);
        auto *process = context.findChild<QProcess *>();
        QVERIFY(process);
        connect(process, &QObject::destroyed, [&ended] { ended = true; });
        // Polls until the process object is destroyed, which the test takes as the end of the
        // viewer run.
        QTRY_VERIFY(ended);
        QCOMPARE(notShown, reported);
#endif
    }

    void upPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one up") << "/a/b/c" << 1 << "/a/b";
        // Going up three levels from "/a/b/c" reaches the empty part before the leading slash.
        QTest::newRow("three up to the root's empty part") << "/a/b/c" << 3 << "";
        // Two components and five levels gives an empty result.
        QTest::newRow("fewer components than the level") << "a/b" << 5 << "";
        QTest::newRow("level zero keeps the path") << "/a/b" << 0 << "/a/b";
    }

    void upPath()
    {
        QFETCH(QString, path);
        QFETCH(int, level);
        QFETCH(QString, expected);
        QCOMPARE(GetBaseNames::get_uppath(path, level), expected);
    }

    void oneRunOwnsTheWorkingDatabase()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath("tavrick.db");
        // The first lock is held until this pointer is reset.
        auto first = std::make_unique<WorkingDatabaseLock>(db);
        QVERIFY(first->tryLock());
        // A second lock on the same path fails while the first is held.
        QVERIFY(!WorkingDatabaseLock(db).tryLock());
        first.reset();
        // Once the first holder is destroyed, a new lock succeeds.
        QVERIFY(WorkingDatabaseLock(db).tryLock());
    }

    void developmentFolders()
    {
        GetBaseNames names;
        // An unpackaged build takes its resources from to_include/resources under the application
        // path.
        QVERIFY(!names.isPackaged());
        QVERIFY(names.get_resource_path().endsWith(QStringLiteral("to_include/resources")));
        QCOMPARE(names.get_resource_path("map.html"), names.get_resource_path() + QStringLiteral("/map.html"));
        // A known image must exist there as a file.
        QVERIFY(QFileInfo(names.get_resource_path("morvex_tavrick_orange.png")).isFile());
        QCOMPARE(QDir(names.get_application_path()).filePath("to_include/resources"), names.get_resource_path());
        QTemporaryDir dir;
        // TAVRICK_DB_DIR chooses the folder, and the database file in it is tavrick.db.
        qputenv("TAVRICK_DB_DIR", dir.path().toUtf8());
        QCOMPARE(names.workingDatabasePath(), dir.filePath("tavrick.db"));
        // Unset again, so later tests see the default working-database path.
        qunsetenv("TAVRICK_DB_DIR");
    }
};

// Builds the application object that the clipboard, widgets and events need, then runs every
// private slot.
QTEST_MAIN(TestSharedWidgets)
#include "tst_SharedWidgets.moc"
