// SPDX-License-Identifier: GPL-3.0-or-later
// The field tree with its click propagation, the field selection dialog and the file dialog helper.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <bson/bson.h>

#include <memory>

#include "FileIOGUI.h"
#include "JSONImporter.h"
#include "WidgetJSONTree.h"

namespace {

// The two records of the field selection example: a scalar, an object, a list of numbers inside
// an object and a list of two objects.
const QByteArray exampleLines = "{\"a\": 1, \"b\": {\"c\": \"x\"}}\n"
                                "{\"b\": {\"d\": [1, 2]}, \"e\": [{\"f\": 1}, {\"g\": 2}]}\n";

// Returns the column-0 texts of the children in order. A null parent yields a marker entry, so a
// QCOMPARE on a missing item fails with a readable list instead of crashing.
QStringList texts(const QTreeWidgetItem *parent)
{
    QStringList result;
    if (!parent)
        return {QStringLiteral("(no such item)")};
    for (int i = 0; i < parent->childCount(); ++i)
        result << parent->child(i)->text(0);
    return result;
}

// The item at a path of texts joined with "/".
QTreeWidgetItem *itemAt(QTreeWidget &tree, const QString &path)
{
    // Walks down from the invisible root, matching one path segment per level against column-0
    // texts. The first matching child wins, and any missing segment returns nullptr.
    QTreeWidgetItem *item = tree.invisibleRootItem();
    for (const QString &text : path.split(QLatin1Char('/'))) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == text)
                next = item->child(i);
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

// A left click on the item's check box (onText false) or on its text, as a user makes it.
void clickItem(QTreeWidget &tree, QTreeWidgetItem *item, bool onText)
{
    // Builds a style option like the view's own for this item, so the style reports where it draws
    // the check indicator. The item must be shown and expanded for visualItemRect to be valid.
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    // The current check state goes into the option so the indicator rectangle matches what is
    // drawn.
    option.checkState = item->checkState(0);
    const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
    // 12 pixels right of the indicator lands on the text; the centre lands on the box itself.
    const QPoint at = onText ? QPoint(box.right() + 12, box.center().y()) : box.center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Converts JSON text to raw BSON bytes with libbson; a length of -1 means a NUL-terminated string.
QByteArray bsonOf(const char *json)
{
    bson_error_t error;
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(json), -1, &error);
    if (!doc)
        qFatal("bad BSON fixture: %s", error.message);
    // Copies the bytes before bson_destroy, since bson_get_data points into the document being
    // freed.
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(doc)), int(doc->len));
    bson_destroy(doc);
    return bytes;
}

// What a message box showed while a dialog call ran; the box is closed at once.
struct SeenBox {
    QString title;
    QString text;
    QWidget *parent = nullptr;
    // The dialog's result() at the moment the box was shown; it stays -1 if no box came.
    int dialogResultThen = -1;
};

// Closes the message box that the next modal loop shows, noting what it showed. Tied to the
// dialog: if no box comes, the pending call goes with the dialog.
void closeNextMessageBox(SeenBox &seen, QDialog *dialog)
{
    // A zero timer fires on the next event loop pass, which is the modal loop of the box being
    // shown. With the dialog as context, the call is dropped if the dialog is destroyed first.
    // seen is captured by reference and must stay alive until the timer runs or the dialog goes.
    QTimer::singleShot(0, dialog, [&seen, dialog] {
        // The topmost modal widget; if it is not a message box, nothing is noted.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.parent = box->parentWidget();
        seen.dialogResultThen = dialog->result();
        // Accepting closes the box, so the call that showed it returns and the test continues.
        box->accept();
    });
}

} // namespace

// Tests the field tree, the field selection dialog built around it, and the file dialog helper.
// Hooks replace real file dialogs and a timer closes message boxes, so no test waits for a user.
class TestJsonImporter : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole run; fixtures accumulate there and are removed with
    // it.
    QTemporaryDir m_dir;
    // Numbers fixtures f1, f2 and so on, so no fixture ever overwrites another, even across data
    // rows.
    int m_fileCount = 0;

    // The file closes when f leaves scope, which flushes it before the caller reads it. Returns
    // the full path.
    QString write(const QByteArray &bytes, const QString &suffix = QStringLiteral(".jsonl"))
    {
        QFile f(m_dir.filePath(QStringLiteral("f%1%2").arg(++m_fileCount).arg(suffix)));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        return f.fileName();
    }

    // Shows the tree's window with every branch open, so that each item can be clicked.
    static void showForClicks(QTreeWidget &tree)
    {
        // A standalone tree is its own window and gets a fixed size, so its items have room. A
        // tree inside a dialog is shown through the dialog's window.
        QWidget *window = tree.window();
        if (window == &tree)
            tree.resize(300, 400);
        // Expanding every branch gives child items a visible rectangle for clickItem.
        tree.expandAll();
        window->show();
        // QVERIFY here returns only from this helper; the calling test goes on even if the window
        // never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Dialogs remember their choices in the settings: never the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }
    // Clears remembered field choices before every test, so ticks saved by one test never pre-tick
    // fields in another.
    void init() { QSettings().remove(QStringLiteral("FieldChoices")); }
    // Removes any dialog hook after each test, so a hook capturing a finished test's locals is
    // never called later.
    void cleanup() { FileIOGUI::setDialogHook({}); }

    void treeShowsTheMergedStructure()
    {
        WidgetJSONTree tree;
        QCOMPARE(tree.columnCount(), 1);
        QCOMPARE(tree.headerItem()->text(0), QStringLiteral("JSON File Content"));
        QCOMPARE(tree.scanSize(), 10000);
        // The tree merges both example records: b gets c from the first record and d from the
        // second, and e's children come from both list objects.
        tree.loadJson({write(exampleLines)});
        QCOMPARE(texts(tree.invisibleRootItem()), (QStringList{"a", "b", "e"}));
        QCOMPARE(texts(itemAt(tree, "b")), (QStringList{"c", "d"}));
        QCOMPARE(texts(itemAt(tree, "e")), (QStringList{"f", "g"}));
        // A scalar and a list of numbers (b/d) are leaves with no children.
        QCOMPARE(itemAt(tree, "a")->childCount(), 0);
        const QTreeWidgetItem *d = itemAt(tree, "b/d");
        QCOMPARE(d->childCount(), 0);
        QCOMPARE(d->checkState(0), Qt::Unchecked);
        // Leaves are enabled and checkable but not selectable.
        QCOMPARE(d->flags(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Tree paths join levels with "_" for JSON input.
        QCOMPARE(tree.getTreePath(d), QStringLiteral("b_d"));
        QCOMPARE(tree.getActivatedHeaders(), QStringList());
    }

    // Sibling order is by code point: upper-case letters sort before lower-case ones, so Zeta
    // precedes alpha and X precedes y.
    void siblingsInCodePointOrder()
    {
        WidgetJSONTree tree;
        tree.loadJson({write("{\"alpha\": {\"y\": 1, \"X\": 2}, \"Zeta\": 1}")});
        QCOMPARE(texts(tree.invisibleRootItem()), (QStringList{"Zeta", "alpha"}));
        QCOMPARE(texts(itemAt(tree, "alpha")), (QStringList{"X", "y"}));
    }

    void clicksPropagate_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("headers");
        // Each click is a path into the tree; a "text:" prefix clicks the item's text instead of
        // its check box.
        QTest::addColumn<QStringList>("checked"); // "path" ticked, "path?" partly ticked, others unticked
        QTest::newRow("ticking a branch ticks its leaves")
            << QStringList{"b"} << QStringList{"b_c", "b_d"} << QStringList{"b", "b/c", "b/d"};
        QTest::newRow("unticking a leaf leaves its parent partly ticked")
            << QStringList{"b", "b/c"} << QStringList{"b_d"} << QStringList{"b?", "b/d"};
        QTest::newRow("a leaf alone") << QStringList{"a"} << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("a leaf partly ticks its parent, not its siblings")
            << QStringList{"e/g"} << QStringList{"e_g"} << QStringList{"e?", "e/g"};
        QTest::newRow("every child ticked ticks the parent")
            << QStringList{"b/c", "b/d"} << QStringList{"b_c", "b_d"} << QStringList{"b", "b/c", "b/d"};
        // A click on a partly ticked parent ticks every item below it rather than unticking.
        QTest::newRow("a click on a partly ticked parent ticks all below it")
            << QStringList{"b/c", "b"} << QStringList{"b_c", "b_d"} << QStringList{"b", "b/c", "b/d"};
        QTest::newRow("the last leaf unticked unticks the parent")
            << QStringList{"e/g", "e/g"} << QStringList{} << QStringList{};
        // Headers come back in tree order, not in the order the leaves were clicked.
        QTest::newRow("leaves of several branches, in tree order")
            << QStringList{"e/f", "a", "b/d"} << QStringList{"a", "b_d", "e_f"} << QStringList{"a", "b?", "b/d", "e?", "e/f"};
        QTest::newRow("a second click unticks the branch")
            << QStringList{"b", "b"} << QStringList{} << QStringList{};
        // A text click still emits itemClicked once but changes no check state.
        QTest::newRow("a click on the text toggles nothing")
            << QStringList{"text:b"} << QStringList{} << QStringList{};
    }

    void clicksPropagate()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, checked);
        WidgetJSONTree tree;
        tree.loadJson({write(exampleLines)});
        showForClicks(tree);
        // Taken by value so the "text:" prefix can be stripped from the copy.
        for (QString click : clicks) {
            const bool onText = click.startsWith(QStringLiteral("text:"));
            if (onText)
                click.remove(0, 5);
            QTreeWidgetItem *item = itemAt(tree, click);
            QVERIFY(item);
            int clicked = 0;
            // Counting itemClicked proves that the synthetic click reached this item. The
            // connection is removed before the next click.
            const auto counter = connect(&tree, &QTreeWidget::itemClicked, this, [&clicked] { ++clicked; });
            clickItem(tree, item, onText);
            disconnect(counter);
            QCOMPARE(clicked, 1);
        }
        QCOMPARE(tree.getActivatedHeaders(), headers);
        // Both header accessors must give the same list.
        QCOMPARE(tree.activatedHeaders(), headers);
        // Every item is checked, not only the clicked ones, so unwanted propagation to siblings
        // also fails.
        for (const QString path : {"a", "b", "b/c", "b/d", "e", "e/f", "e/g"}) {
            const Qt::CheckState expected = checked.contains(path)               ? Qt::Checked
                                            : checked.contains(path + QLatin1Char('?')) ? Qt::PartiallyChecked
                                                                                          : Qt::Unchecked;
            QCOMPARE(itemAt(tree, path)->checkState(0), expected);
        }
    }

    // The fields ticked at OK come back ticked in the next dialog wherever their path is offered;
    // fields of other data sets stay remembered.
    void choicesAreRemembered()
    {
        // A private INI file in the temporary directory serves as the choice store. It outlives
        // every dialog created below.
        QSettings settings(m_dir.filePath(QStringLiteral("choices.ini")), QSettings::IniFormat);
        // Creates a dialog on the shared settings, loads one fixture and ticks the given boxes.
        // The dialog is returned so it stays alive for later checks.
        const auto choose = [&](const QByteArray &lines, const QStringList &clicks) {
            auto dialog = std::make_unique<JSONImporter>();
            dialog->setChoiceSettings(&settings);
            dialog->loadJSONHeaders({write(lines)});
            showForClicks(*dialog->tree());
            for (const QString &click : clicks)
                clickItem(*dialog->tree(), itemAt(*dialog->tree(), click), false);
            return dialog;
        };
        auto first = choose(exampleLines, {"e/f", "b/d"});
        // Selection is in tree order: b_d before e_f.
        QCOMPARE(first->getSelection(), (QStringList{"b_d", "e_f"}));

        // The second data set offers b/d again, so b_d comes back ticked while c and z do not,
        // leaving b partly ticked. e/f is not offered here.
        auto second = choose("{\"b\": {\"c\": 1, \"d\": 2, \"z\": 3}, \"x\": 1}", {});
        QCOMPARE(second->tree()->getActivatedHeaders(), QStringList{"b_d"});
        QCOMPARE(itemAt(*second->tree(), "b")->checkState(0), Qt::PartiallyChecked);
        clickItem(*second->tree(), itemAt(*second->tree(), "x"), false);
        clickItem(*second->tree(), itemAt(*second->tree(), "b/d"), false);
        // Ticking x and unticking b/d leaves only x selected.
        QCOMPARE(second->getSelection(), QStringList{"x"});

        // Back on the first data set, e_f is still ticked because the second dialog never offered
        // it. b_d is gone because the second choice replaced it.
        auto third = choose(exampleLines, {});
        QCOMPARE(third->tree()->getActivatedHeaders(), QStringList{"e_f"});
        QCOMPARE(itemAt(*third->tree(), "e")->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(itemAt(*third->tree(), "b")->checkState(0), Qt::Unchecked);

        // BSON paths are kept apart from JSON paths.
        JSONImporter bson;
        bson.setChoiceSettings(&settings);
        // The same x and e/f paths opened from a BSON file come up unticked.
        bson.loadBSONHeaders({write(bsonOf(R"({"x": 1, "e": {"f": 1}})"), QStringLiteral(".bson"))});
        QCOMPARE(bson.tree()->getActivatedHeaders(), QStringList());
    }

    void findShowsMatchingFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // Matching ignores case: "D" finds d, and the ancestors of a match stay visible.
        QTest::newRow("a leaf and its ancestors") << "D" << QStringList{"b", "b/d"};
        QTest::newRow("a branch with all below it") << "e" << QStringList{"e", "e/f", "e/g"};
        // A query containing the "_" join matches a path across levels.
        QTest::newRow("a path across levels") << "b_c" << QStringList{"b", "b/c"};
        QTest::newRow("no match") << "zz" << QStringList{};
        QTest::newRow("empty shows all") << "" << QStringList{"a", "b", "b/c", "b/d", "e", "e/f", "e/g"};
    }

    void findShowsMatchingFields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        JSONImporter dialog;
        dialog.loadJSONHeaders({write(exampleLines)});
        showForClicks(*dialog.tree());
        // Ticking "a" before filtering lets the last check show that ticks hidden by the filter
        // still count.
        clickItem(*dialog.tree(), itemAt(*dialog.tree(), "a"), false);
        auto *find = dialog.findChild<QLineEdit *>(QStringLiteral("lineEditFind"));
        QVERIFY(find);
        find->setFocus();
        QTest::keyClicks(find, text);
        QTest::keyClick(find, Qt::Key_Return);
        QVERIFY(dialog.isVisible()); // Enter in the find box does not end the dialog
        QStringList visible;
        for (const QString path : {"a", "b", "b/c", "b/d", "e", "e/f", "e/g"}) {
            // isHidden reads the item's own hidden flag, which the find box sets.
            if (!itemAt(*dialog.tree(), path)->isHidden())
                visible << path;
        }
        QCOMPARE(visible, shown);
        // A tick out of view still counts.
        QCOMPARE(dialog.tree()->getActivatedHeaders(), QStringList{"a"});
    }

    void keyboardToggleChangesOneItem()
    {
        WidgetJSONTree tree;
        tree.loadJson({write(exampleLines)});
        showForClicks(tree);
        tree.setFocus();
        // Space toggles the current item without any propagation to its children.
        tree.setCurrentItem(itemAt(tree, "b"));
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(itemAt(tree, "b")->checkState(0), Qt::Checked);
        QCOMPARE(itemAt(tree, "b/c")->checkState(0), Qt::Unchecked);
        // b is ticked but has no ticked leaves, so no header is reported; only leaves become
        // headers.
        QCOMPARE(tree.getActivatedHeaders(), QStringList());
    }

    void bsonPathsJoinLevelsWithTilde()
    {
        JSONImporter dialog;
        WidgetJSONTree *tree = dialog.tree();
        // Within the list under d, the object's key e_f becomes d's child. The "a": null member
        // plays no part in the checks below.
        dialog.loadBSONHeaders({write(bsonOf(R"({"b": {"c": 1, "d": [{"e_f": 2}]}, "a": null})"), QStringLiteral(".bson"))});
        // BSON trees join levels with "~", so a key containing "_" such as e_f stays
        // distinguishable from a level boundary.
        QCOMPARE(tree->pathSeparator(), QStringLiteral("~"));
        showForClicks(*tree);
        clickItem(*tree, itemAt(*tree, "b"), false);
        QCOMPARE(tree->getActivatedHeaders(), (QStringList{"b~c", "b~d~e_f"}));
        QCOMPARE(tree->getTreePath(itemAt(*tree, "b/d/e_f")), QStringLiteral("b~d~e_f"));
    }

    void unreadableFileAmongReadableOnes()
    {
        WidgetJSONTree tree;
        const QString missing = m_dir.filePath(QStringLiteral("gone.jsonl"));
        // A missing file between two readable ones does not stop the other two from loading.
        tree.loadJson({write("{\"a\": 1}"), missing, write("{\"b\": {\"c\": 1}}")});
        QCOMPARE(texts(tree.invisibleRootItem()), (QStringList{"a", "b"}));
        // The failed path is reported exactly as it was passed in.
        QCOMPARE(tree.failedFiles(), QStringList{missing});
    }

    void dialogForm()
    {
        JSONImporter dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("Dialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import JSON data"));
        QCOMPARE(dialog.size(), QSize(418, 456));
        QCOMPARE(dialog.font().family(), QStringLiteral("Segoe UI"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        // The icon must be compiled into the resources for the dialog to show it.
        QVERIFY(QFile::exists(QStringLiteral(":/icons/morvex_lime_green.png")));
        QVERIFY(!dialog.windowIcon().isNull());

        auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
        QVERIFY(layout);
        // The layout holds exactly four items, in order: label, find box, tree and buttons.
        QCOMPARE(layout->count(), 4);
        auto *label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
        QVERIFY(label);
        QCOMPARE(label->objectName(), QStringLiteral("label"));
        QCOMPARE(label->text(), QStringLiteral("Choose JSON elements to import"));
        auto *find = qobject_cast<QLineEdit *>(layout->itemAt(1)->widget());
        QVERIFY(find);
        QCOMPARE(find->objectName(), QStringLiteral("lineEditFind"));
        QCOMPARE(layout->itemAt(2)->widget(), dialog.tree());
        QCOMPARE(dialog.tree()->objectName(), QStringLiteral("treeWidget"));
        QCOMPARE(dialog.tree()->headerItem()->text(0), QStringLiteral("JSON File Content"));
        auto *buttons = qobject_cast<QDialogButtonBox *>(layout->itemAt(3)->widget());
        QVERIFY(buttons);
        QCOMPARE(buttons->objectName(), QStringLiteral("buttonBox"));
        QCOMPARE(buttons->orientation(), Qt::Horizontal);
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }

    void okWithNothingTickedAcceptsThenWarns()
    {
        JSONImporter dialog;
        dialog.loadJSONHeaders({write(exampleLines)});
        // show rather than exec, so the click below returns once the warning box is closed.
        dialog.show();
        SeenBox seen;
        closeNextMessageBox(seen, &dialog);
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Warning"));
        QCOMPARE(seen.text, QStringLiteral("No input data selected"));
        QCOMPARE(seen.parent, &dialog);
        // The dialog was already accepted when the warning appeared, and the box was parented to
        // the dialog.
        QCOMPARE(seen.dialogResultThen, int(QDialog::Accepted));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.tree()->getActivatedHeaders(), QStringList());
    }

    void okWithATickedLeafAccepts()
    {
        JSONImporter dialog;
        dialog.loadJSONHeaders({write(exampleLines)});
        showForClicks(*dialog.tree());
        clickItem(*dialog.tree(), itemAt(*dialog.tree(), "e/f"), false);
        SeenBox seen;
        // No box is expected here; the pending closer only runs once events are processed.
        closeNextMessageBox(seen, &dialog);
        QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(seen.text, QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.tree()->getActivatedHeaders(), QStringList{"e_f"});
        QCoreApplication::processEvents(); // lets the unused box closer run out here
    }

    void cancelAndEscapeReject_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeReject()
    {
        QFETCH(bool, escape);
        JSONImporter dialog;
        dialog.loadJSONHeaders({write(exampleLines)});
        dialog.show();
        // The result is set to Accepted first, so a Rejected result proves that Cancel or Escape
        // changed it.
        dialog.setResult(QDialog::Accepted);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Rejecting also hides the dialog.
        QVERIFY(!dialog.isVisible());
    }

    void fileFilters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("txt") << "txt" << QStringList{"Text Documents (*.txt *.TXT)", "All Files (*.*)"};
        QTest::newRow("twitter") << "twitter"
                                 << QStringList{"All Documents (*.jsonl *.JSONL *.ndjson *.NDJSON *.json *.JSON *.data *.bson "
                                                "*.BSON *.csv *.CSV *.tsv *.TSV *.xls *.XLS *.xlsx *.XLSX *.txt *.TXT *.db *.DB)",
                                                "JSONL Documents (*.jsonl *.JSONL *.ndjson *.NDJSON *.data)",
                                                "JSON Documents (*.json *.JSON *.data)",
                                                "BSON Documents (*.bson *.BSON)",
                                                "CSV Documents (*.csv *.CSV)",
                                                "TSV Documents (*.tsv *.TSV)",
                                                "Excel Documents (*.xls *.XLS *.xlsx *.XLSX)",
                                                "Text Documents (*.txt *.TXT)",
                                                "Tavrick Database (*.db *.DB)",
                                                "All Files (*.*)"};
        QTest::newRow("database") << "database" << QStringList{"Database (*.db)", "All Files (*.*)"};
        QTest::newRow("tavrickExportData")
            << "tavrickExportData"
            << QStringList{"Text (tab delimited) (*.txt *.TXT)", "CSV (comma delimited) (*.csv *.CSV)",
                           "JSONL (structured format) (*.jsonl *.JSONL *.data)", "Excel Workbook (*.xls *.xlsx)"};
        QTest::newRow("excel") << "excel" << QStringList{"Excel Workbook (*.xlsx)", "Excel Workbook (*.xls)"};
        QTest::newRow("images") << "images" << QStringList{"PNG (*.png *.PNG)", "JPEG (*.jpg *.JPG)", "All Files (*.*)"};
        // Any unknown key falls back to this list, which differs from the lists of the named keys.
        const QStringList fallback{"All Files (*.*)",
                                   "Text Documents (*.txt *.TXT)",
                                   "CSV Documents (*.csv *.CSV)",
                                   "JSONL Documents (*.jsonl *.JSONL *.data)",
                                   "BSON Documents (*.bson *.BSON)",
                                   "Excel Documents (*.xls *.xlsx)"};
        QTest::newRow("a misspelt key") << "twiter" << fallback;
        // Keys match case-sensitively: "Twitter" gets the fallback list.
        QTest::newRow("case matters") << "Twitter" << fallback;
    }

    void fileFilters()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, filters);
        const FileIOGUI dialogs(key);
        // fileType returns the key as given, even for an unknown key.
        QCOMPARE(dialogs.fileType(), key);
        QCOMPARE(dialogs.filters(), filters);
        // nameFilter joins the filters with ";;", the separator Qt file dialogs expect.
        QCOMPARE(dialogs.nameFilter(), filters.join(QStringLiteral(";;")));
    }

    void defaultKeyIsText() { QCOMPARE(FileIOGUI().filters(), FileIOGUI::filtersFor(QStringLiteral("txt"))); }

    void openFilesInNaturalOrder()
    {
        QList<FileIOGUI::DialogRequest> requests;
        QStringList answer{"/d/b10.csv", "/d/b2.csv", "/d/B1.csv"};
        // The hook stands in for the real file dialog, records each request and answers with the
        // current value of answer.
        FileIOGUI::setDialogHook([&](const FileIOGUI::DialogRequest &request) {
            requests << request;
            return answer;
        });
        QWidget parent;
        const FileIOGUI dialogs(QStringLiteral("twitter"));
        // Files come back in natural order, ignoring case and comparing digit runs by value: B1,
        // b2, b10.
        QCOMPARE(dialogs.openFiles(&parent, QStringLiteral("Open Target file(s)"), QStringLiteral("/d")),
                 (QStringList{"/d/B1.csv", "/d/b2.csv", "/d/b10.csv"}));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, FileIOGUI::DialogKind::OpenFiles);
        QCOMPARE(requests[0].parent, &parent);
        QCOMPARE(requests[0].caption, QStringLiteral("Open Target file(s)"));
        QCOMPARE(requests[0].startPath, QStringLiteral("/d"));
        QCOMPARE(requests[0].filter, dialogs.nameFilter());
        answer.clear();
        // With caption and start path omitted, the defaults "Open file(s)" and the home directory
        // are used. An empty answer gives an empty list.
        QCOMPARE(dialogs.openFiles(&parent), QStringList());
        QCOMPARE(requests[1].caption, QStringLiteral("Open file(s)"));
        QCOMPARE(requests[1].startPath, QDir::homePath());
    }

    void singlePathDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("startPath");
        // A given start folder and name are joined into one start path.
        QTest::newRow("open, given") << false << false << "Import Database" << "/w/tavrick.db";
        // Without arguments, open starts in "import" under the home directory and save in "export"
        // under the current directory.
        QTest::newRow("open, defaults") << false << true << "Open file" << QDir::home().filePath("import");
        QTest::newRow("save, given") << true << false << "Save Database" << "/w/tavrick.db";
        QTest::newRow("save, defaults") << true << true << "Save file" << QDir::current().filePath("export");
    }

    void singlePathDialogs()
    {
        QFETCH(bool, save);
        QFETCH(bool, defaults);
        QFETCH(QString, caption);
        QFETCH(QString, startPath);
        FileIOGUI::DialogRequest seen{};
        QStringList answer{"/w/chosen"};
        FileIOGUI::setDialogHook([&](const FileIOGUI::DialogRequest &request) {
            seen = request;
            return answer;
        });
        const FileIOGUI dialogs(QStringLiteral("database"));
        const auto run = [&] {
            if (defaults)
                return save ? dialogs.saveFile(nullptr) : dialogs.openFile(nullptr);
            return save ? dialogs.saveFile(nullptr, caption, QStringLiteral("/w"), QStringLiteral("tavrick.db"))
                        : dialogs.openFile(nullptr, caption, QStringLiteral("/w"), QStringLiteral("tavrick.db"));
        };
        // An open gives the path as chosen; a save adds the chosen filter's extension to a bare name.
        QCOMPARE(run(), save ? QStringLiteral("/w/chosen.db") : QStringLiteral("/w/chosen"));
        QCOMPARE(seen.kind, save ? FileIOGUI::DialogKind::SaveFile : FileIOGUI::DialogKind::OpenFile);
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.startPath, startPath);
        // The filter comes from the "database" key's list.
        QCOMPARE(seen.filter, QStringLiteral("Database (*.db);;All Files (*.*)"));
        answer.clear();
        // An empty answer, as on cancel, gives an empty string.
        QCOMPARE(run(), QString());
    }

    void directoryChoice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("an existing folder") << m_dir.path() << true;
        QTest::newRow("cancelled") << QString() << false;
        // Only a folder that exists counts as a choice; a path that no longer exists gives no
        // value.
        QTest::newRow("a folder that vanished") << m_dir.filePath(QStringLiteral("vanished")) << false;
    }

    void directoryChoice()
    {
        QFETCH(QString, answer);
        QFETCH(bool, hasValue);
        FileIOGUI::DialogRequest seen{};
        FileIOGUI::setDialogHook([&](const FileIOGUI::DialogRequest &request) {
            seen = request;
            // An empty answer makes the hook return no paths, as a cancelled dialog would.
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        });
        const FileIOGUI dialogs(QStringLiteral("json"));
        const std::optional<QString> folder =
            dialogs.getDirectoryName(nullptr, QStringLiteral("Choose folder to store Tweets."), QStringLiteral("/start"));
        QCOMPARE(folder.has_value(), hasValue);
        if (hasValue)
            QCOMPARE(*folder, answer);
        QCOMPARE(seen.kind, FileIOGUI::DialogKind::Directory);
        QCOMPARE(seen.caption, QStringLiteral("Choose folder to store Tweets."));
        QCOMPARE(seen.startPath, QStringLiteral("/start"));
        // A second call without caption or start path gets the defaults, and the hook's same
        // answer gives the same outcome.
        QCOMPARE(dialogs.getDirectoryName(nullptr).has_value(), hasValue);
        QCOMPARE(seen.caption, QStringLiteral("Open File Directory"));
        QCOMPARE(seen.startPath, QDir::homePath());
    }
};

// The full main creates a QApplication, which the widget and dialog tests need.
QTEST_MAIN(TestJsonImporter)
#include "tst_JsonImporter.moc"
