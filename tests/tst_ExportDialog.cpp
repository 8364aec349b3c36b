// SPDX-License-Identifier: GPL-3.0-or-later
// The pair list picker and the data export dialog built on it.
#include "database/DBHelper.h"
#include "ExportData.h"
#include "MessageBoxCatcher.h"
#include "PseudonymiseDialog.h"
#include "WidgetPairList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// Looks up a descendant of the given type by object name through QObject::findChild, which
// searches recursively. Callers use the result without a null check, so every name passed here
// must exist in the form.
template <class T>
T *child(const QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// The left list of the pair widget, found by its object name. The tests select items here before
// adding them.
QListWidget *listIn(const WidgetPairList &pair)
{
    return child<QListWidget>(&pair, "listWidgetIn");
}

// The right list of the pair widget, holding the chosen values that getOutValues reports.
QListWidget *listOut(const WidgetPairList &pair)
{
    return child<QListWidget>(&pair, "listWidgetOut");
}

// Leaves selected exactly the rows whose text is in texts. If a text appears on several rows, all
// of them are selected; an empty texts leaves nothing selected.
void select(QListWidget *list, const QStringList &texts)
{
    // Clears the selection first, so an earlier step's selection cannot leak into this one.
    list->clearSelection();
    for (int row = 0; row < list->count(); ++row) {
        if (texts.contains(list->item(row)->text()))
            list->item(row)->setSelected(true);
    }
}

// Runs the pair list steps: "+a,c" selects a and c on the left and adds, "+" adds with nothing
// selected; "-b" selects b on the right and removes, "-" removes with nothing selected;
// "=x,y" populates the left list anew.
void runSteps(WidgetPairList &pair, const QStringList &steps)
{
    for (const QString &step : steps) {
        // mid(1) drops the leading sign, and SkipEmptyParts turns a bare "+" or "-" into an empty
        // list, so select clears the selection. For example, "+d,b" gives {"d", "b"}.
        const QStringList values = step.mid(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (step.startsWith(QLatin1Char('+'))) {
            select(listIn(pair), values);
            pair.addValues();
        } else if (step.startsWith(QLatin1Char('-'))) {
            select(listOut(pair), values);
            pair.removeValues();
        } else if (step.startsWith(QLatin1Char('='))) {
            // Replaces the left list's entries without touching the right list, as the "new values
            // keep the right list" row expects.
            pair.populate(values);
        }
    }
}

// One recorded call to the save-file chooser, kept so tests can compare the caption, start path
// and filter string the dialog passed.
struct ChooserCall {
    QString caption;
    QString startPath;
    QString filters;
};

} // namespace

class TestExportDialog : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary folder for each test, holding the database file and any exports; cleanup
    // releases it after the database.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The database under test, opened on a file inside m_dir.
    std::unique_ptr<DBHelper> m_db;

    // `input` and `filtered` with columns a, b, c; `filtered` holds two rows.
    void fillTables()
    {
        // These headers become the left list of the export dialog, as dialogForm checks ({"a",
        // "b", "c"}).
        m_db->setInputHeaders({"a", "b", "c"});
        QVERIFY(m_db->createInputTable());
        QVERIFY(m_db->createFilteredTable());
        // Only "filtered" gets rows. The second row's c is a null QVariant, which
        // saveWritesTheChosenColumnsAndCloses expects to come out as an empty CSV cell ("2,").
        for (const QVariantList &row : {QVariantList{qlonglong(1), "x", 1.5}, QVariantList{qlonglong(2), "y", QVariant()}})
            m_db->executeQuery(QStringLiteral("INSERT INTO \"filtered\" (\"a\", \"b\", \"c\") VALUES (?, ?, ?)"), row);
    }

    // A dialog whose save dialog answers `answer` and records how it was asked.
    std::unique_ptr<ExportData> dialog(const QString &answer, QList<ChooserCall> *calls = nullptr)
    {
        // The temporary path is the starting export folder. dialogForm shows that without one the
        // folder is the home path.
        auto d = std::make_unique<ExportData>(m_db.get(), m_dir->path());
        // Replaces the native save dialog. calls is captured as a pointer, so the list it points
        // to must outlive every Save click. An empty answer acts as a cancelled dialog (see
        // cancelledPathKeepsTheDialogOpen).
        d->setSaveFileChooser([answer, calls](QWidget *, const QString &caption, const QString &start, const QString &filters) {
            if (calls)
                calls->append({caption, start, filters});
            return answer;
        });
        return d;
    }

    static WidgetPairList *pairList(const ExportData &d) { return child<WidgetPairList>(&d, "widgetPairList"); }

    // Returns the marker "<missing>" when the file cannot be opened, so a comparison against
    // expected content fails with a visible value rather than matching an empty file.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        // The dialogs remember choices in the settings: never the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Drops the remembered "FilterReport" group so each test starts with the filter report
        // checkbox unticked, as filterReportBesideTheExport requires.
        QSettings().remove(QStringLiteral("FilterReport"));
        m_dir = std::make_unique<QTemporaryDir>();
        // A new database file for each test, created inside the new temporary folder.
        m_db = std::make_unique<DBHelper>(m_dir->filePath(QStringLiteral("tavrick.db")), QStringLiteral("Tavrick"));
        // The table names must be set before fillTables, which creates and fills the tables under
        // these names.
        m_db->setInputTable(QStringLiteral("input"));
        m_db->setFilteredTable(QStringLiteral("filtered"));
        m_db->setTempResults(QStringLiteral("tempResults"));
        fillTables();
    }

    void cleanup()
    {
        // Releases the database before its folder, so the database file is closed before the
        // temporary folder is deleted.
        m_db.reset();
        m_dir.reset();
    }

    void pairListForm()
    {
        WidgetPairList pair;
        QCOMPARE(pair.objectName(), QStringLiteral("Form"));
        // The default object name, size and label texts; a form change shows up here first.
        QCOMPARE(pair.size(), QSize(685, 426));
        QCOMPARE(pair.labelIn()->text(), QStringLiteral("In label"));
        QCOMPARE(pair.labelOut()->text(), QStringLiteral("Out label"));
        QVERIFY(!pair.singleSelection());
        // Both move buttons show only an icon and are capped at 30 pixels wide.
        for (const char *name : {"pushButtonAdd", "pushButtonRemove"}) {
            auto *button = child<QPushButton>(&pair, name);
            QVERIFY(button->text().isEmpty());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->maximumWidth(), 30);
        }
        for (QListWidget *list : {listIn(pair), listOut(pair)}) {
            QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
            QVERIFY(!list->alternatingRowColors());
        }
        // A true second constructor argument turns on single selection, which both lists then use.
        WidgetPairList single(nullptr, true);
        QVERIFY(single.singleSelection());
        QCOMPARE(listIn(single)->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(listOut(single)->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // Each row gives the left list's contents, the selection mode, the steps for runSteps and the
    // expected right list.
    void pairListMoves_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("right");
        const QStringList abcd{"a", "b", "c", "d"};
        // Adding c and then a gives a, c. The right list follows left-list order, not the order of
        // the adds.
        QTest::newRow("left-list order, not selection order") << abcd << false << QStringList{"+c", "+a"} << QStringList{"a", "c"};
        QTest::newRow("several selected at once") << abcd << false << QStringList{"+d,b"} << QStringList{"b", "d"};
        QTest::newRow("nothing selected adds all") << abcd << false << QStringList{"+"} << abcd;
        QTest::newRow("adding again does not duplicate") << abcd << false << QStringList{"+b", "+b"} << QStringList{"b"};
        QTest::newRow("nothing selected on the right empties it") << abcd << false << QStringList{"+", "-"} << QStringList{};
        QTest::newRow("selected entry removed") << abcd << false << QStringList{"+a,b,c", "-b"} << QStringList{"a", "c"};
        // Repopulating the left list with c, x leaves the right list at b, c.
        QTest::newRow("new values keep the right list until the next add")
            << abcd << false << QStringList{"+b,c", "=c,x"} << QStringList{"b", "c"};
        // The next add ("+x") rebuilds the right list from the new left list. b, which is no
        // longer on the left, is dropped, giving c, x.
        QTest::newRow("the next add drops what left the left list")
            << abcd << false << QStringList{"+b,c", "=c,x", "+x"} << QStringList{"c", "x"};
        // Both left rows reading "a" are selected by select, so both are added.
        QTest::newRow("a text given twice is added twice")
            << QStringList{"a", "b", "a"} << false << QStringList{"+a"} << QStringList{"a", "a"};
        // In single mode the right list holds at most one entry. After adding c and then a, only a
        // remains.
        QTest::newRow("single: the first wanted entry in left-list order")
            << QStringList{"a", "b", "c"} << true << QStringList{"+c", "+a"} << QStringList{"a"};
        // With nothing selected in single mode, only the first left entry (a) is added, not all of
        // them.
        QTest::newRow("single: nothing selected gives the first")
            << QStringList{"a", "b", "c"} << true << QStringList{"+"} << QStringList{"a"};
    }

    void pairListMoves()
    {
        QFETCH(QStringList, left);
        QFETCH(bool, single);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, right);
        WidgetPairList pair;
        // The mode is set before populate, so the entries are built under the chosen selection
        // mode.
        pair.setSingleSelection(single);
        pair.populate(left);
        runSteps(pair, steps);
        QCOMPARE(pair.getOutValues(), right);
        // After every run both lists must have no selection, so the add and remove moves leave
        // nothing selected.
        QVERIFY(listIn(pair)->selectedItems().isEmpty());
        QVERIFY(listOut(pair)->selectedItems().isEmpty());
    }

    // The buttons drive the same moves as addValues and removeValues. Moving copies rather than
    // takes: the left list keeps a, b, c throughout, and only clearIn empties it.
    void pairListButtonsMoveAndLeaveTheLeftList()
    {
        WidgetPairList pair;
        pair.populate({"a", "b", "c"});
        select(listIn(pair), {"b"});
        QTest::mouseClick(child<QPushButton>(&pair, "pushButtonAdd"), Qt::LeftButton);
        QCOMPARE(pair.getOutValues(), QStringList{"b"});
        QTest::mouseClick(child<QPushButton>(&pair, "pushButtonRemove"), Qt::LeftButton);
        QCOMPARE(pair.getOutValues(), QStringList{});
        QCOMPARE(pair.getInValues(), (QStringList{"a", "b", "c"}));
        pair.clearIn();
        QCOMPARE(pair.getInValues(), QStringList{});
    }

    void dialogForm()
    {
        const std::unique_ptr<ExportData> d = dialog(QString());
        QCOMPARE(d->windowTitle(), QStringLiteral("Export Raw Filtered Data"));
        QCOMPARE(d->size(), QSize(510, 631));
        QCOMPARE(d->font().family(), QStringLiteral("Segoe UI"));
        QVERIFY(!(d->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(child<QPushButton>(d.get(), "pushButtonClear")->text(), QStringLiteral("Clear Selection"));
        auto *buttons = child<QDialogButtonBox>(d.get(), "buttonBox");
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Close);
        WidgetPairList *pair = pairList(*d);
        QCOMPARE(pair->labelIn()->text(), QStringLiteral("Data Columns"));
        QCOMPARE(pair->labelOut()->text(), QStringLiteral("Exported Columns"));
        // The left list is filled from the input headers when the dialog is built; the right list
        // starts empty.
        QCOMPARE(pair->getInValues(), (QStringList{"a", "b", "c"}));
        QCOMPARE(pair->getOutValues(), QStringList{});
        // A dialog built without a folder starts from the home path.
        QCOMPARE(ExportData(m_db.get()).exportFolder(), QDir::homePath());
    }

    void clearSelectionEmptiesTheRightList()
    {
        const std::unique_ptr<ExportData> d = dialog(QString());
        // With nothing selected, addValues moves every column; the Clear button must then empty
        // the right list.
        pairList(*d)->addValues();
        QTest::mouseClick(child<QPushButton>(d.get(), "pushButtonClear"), Qt::LeftButton);
        QCOMPARE(pairList(*d)->getOutValues(), QStringList{});
    }

    void nothingSelectedWarnsWithoutAskingForAPath()
    {
        QList<ChooserCall> calls;
        const std::unique_ptr<ExportData> d = dialog(m_dir->filePath(QStringLiteral("out.csv")), &calls);
        d->show();
        // The catcher is made after show and before the click, so it records the warning box that
        // the Save click raises.
        MessageBoxCatcher boxes;
        child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QCOMPARE(boxes.seen(), QStringList{"Warning: No data selected"});
        // With no columns chosen, the chooser is never called and the dialog stays open.
        QVERIFY(calls.isEmpty());
        QVERIFY(d->isVisible());
    }

    void saveWritesTheChosenColumnsAndCloses()
    {
        const QString folder = m_dir->filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(folder));
        QList<ChooserCall> calls;
        const std::unique_ptr<ExportData> d = dialog(folder + QStringLiteral("/out.csv"), &calls);
        d->show();
        // Columns are picked as c, a, but the header is written as "a,c" in left-list order.
        select(listIn(*pairList(*d)), {"c", "a"});
        pairList(*d)->addValues();
        QStringList confirmations;
        // The saved signal's text gives the row count of "filtered" (2) and the chosen file's name
        // without its folder.
        connect(d.get(), &ExportData::saved, this, [&confirmations](const QString &text) { confirmations << text; });
        child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QCOMPARE(confirmations, QStringList{"Saved 2 rows to out.csv"});
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].caption, QStringLiteral("Export raw data"));
        // The chooser starts at "tavrick_data" inside the dialog's export folder.
        QCOMPARE(calls[0].startPath, QDir(m_dir->path()).filePath(QStringLiteral("tavrick_data")));
        QCOMPARE(calls[0].filters, QStringLiteral("Text (plain text) (*.txt);;TSV (tab delimited) (*.tsv);;"
                                                  "CSV (comma delimited) (*.csv);;JSONL (structured format) (*.jsonl);;"
                                                  "Excel Workbook (*.xlsx);;Excel Workbook (*.xls)"));
        // CSV lines end in CRLF, and row 2's null c is an empty last cell.
        QCOMPARE(readFile(folder + QStringLiteral("/out.csv")), QByteArray("a,c\r\n1,1.5\r\n2,\r\n"));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
        // After a save, the export folder becomes the folder of the chosen file, and the right
        // list keeps the chosen columns.
        QCOMPARE(d->exportFolder(), folder);
        QCOMPARE(pairList(*d)->getOutValues(), (QStringList{"a", "c"}));
    }

    // The Pseudonymise dialog's choice is saved in the working database; the data export then writes
    // pseudonyms in the named columns and says so, and the dialog shows the saved choice again.
    void pseudonymSettingsDriveTheDataExport()
    {
        {
            // The inner scope destroys the settings dialog before the export runs, so the export
            // reads only what accept stored.
            PseudonymiseDialog settings(m_db.get());
            child<QCheckBox>(&settings, "checkBoxEnabled")->setChecked(true);
            QListWidget *accounts = child<QListWidget>(&settings, "listWidgetAccounts");
            // One entry for each of the three columns a, b and c.
            QCOMPARE(accounts->count(), 3);
            for (int i = 0; i < accounts->count(); ++i)
                accounts->item(i)->setCheckState(accounts->item(i)->text() == QLatin1String("b") ? Qt::Checked : Qt::Unchecked);
            settings.accept();
            QCOMPARE(settings.result(), int(QDialog::Accepted));
        }
        const QString path = m_dir->filePath(QStringLiteral("names.csv"));
        const std::unique_ptr<ExportData> d = dialog(path);
        select(listIn(*pairList(*d)), {"a", "b"});
        pairList(*d)->addValues();
        QStringList confirmations;
        connect(d.get(), &ExportData::saved, this, [&confirmations](const QString &text) { confirmations << text; });
        child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QCOMPARE(confirmations, QStringList{"Saved 2 rows to names.csv; names pseudonymised"});
        const QList<QByteArray> lines = readFile(path).split('\n');
        QCOMPARE(lines.value(0).trimmed(), QByteArray("a,b"));
        // Row 1 keeps a as 1 and replaces b's x with "u_" followed by twelve hexadecimal digits.
        QVERIFY(QRegularExpression(QStringLiteral("^1,u_[0-9a-f]{12}$")).match(QString::fromUtf8(lines.value(1).trimmed())).hasMatch());
        // The original value x must appear nowhere after a comma in the file.
        QVERIFY(!readFile(path).contains(",x"));

        // A new dialog on the same database reads back the choice: enabled, with only column b.
        PseudonymiseDialog again(m_db.get());
        QCOMPARE(again.settings(), (PseudonymSettings{true, {"b"}, {}}));
        // The choice is remembered for the run; later tests start from nothing.
        Pseudonymiser::remember(PseudonymSettings{});
    }

    void cancelledPathKeepsTheDialogOpen()
    {
        // An empty chooser answer stands for a cancelled dialog.
        const std::unique_ptr<ExportData> d = dialog(QString());
        d->show();
        pairList(*d)->addValues();
        child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
        QVERIFY(d->isVisible());
        // A cancelled save leaves the export folder at its starting path.
        QCOMPARE(d->exportFolder(), m_dir->path());
        const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        // Every file left in the folder must have "tavrick.db" in its name, so no export file was
        // written.
        QCOMPARE(files.filter(QStringLiteral("tavrick.db")), files);
    }

    void closeHidesTheDialog()
    {
        const std::unique_ptr<ExportData> d = dialog(QString());
        d->show();
        // Close rejects the dialog and hides it.
        child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Close)->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    // Each row gives an export file name, relative to the temporary folder, and the one warning it
    // must raise.
    void warningsAfterTheExport_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("warning");
        // The "missing" subfolder is never created, so the file cannot be opened.
        QTest::newRow("text file in a missing folder") << "missing/out.txt" << "Warning: No file could be created";
        QTest::newRow("workbook in a missing folder") << "missing/out.xlsx" << "Warning: No excel file could be created";
        // The 40000-character value written to b by warningsAfterTheExport is the one cell the
        // .xls workbook leaves out.
        QTest::newRow("cells a workbook cannot hold")
            << "out.xls" << "Warning: 1 cell did not fit in the workbook and was left out.";
    }

    void warningsAfterTheExport()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, warning);
        // The long value is set for every row of this data, so the missing-folder cases also carry
        // it.
        m_db->executeQuery(QStringLiteral("UPDATE \"filtered\" SET \"b\" = ? WHERE \"key\" = 1"), {QString(40000, QLatin1Char('t'))});
        const std::unique_ptr<ExportData> d = dialog(m_dir->filePath(fileName));
        d->show();
        pairList(*d)->addValues();
        MessageBoxCatcher boxes;
        // Calls the save routine directly instead of clicking Save.
        d->generateSaveData();
        QCOMPARE(boxes.seen(), QStringList{warning});
        // Even when a warning is shown, the dialog ends accepted and hidden.
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
    }

    // "Write a filter report beside the file" is off at first, remembered once ticked, and then
    // writes NAME.report.md beside the export.
    void filterReportBesideTheExport()
    {
        const QString path = m_dir->filePath(QStringLiteral("out.csv"));
        const QString report = m_dir->filePath(QStringLiteral("out.report.md"));
        // Each call builds a new dialog, exports column a to out.csv and returns the dialog, so
        // its checkbox can be read after the save.
        const auto save = [this, path] {
            std::unique_ptr<ExportData> d = dialog(path);
            d->show();
            select(listIn(*pairList(*d)), {"a"});
            pairList(*d)->addValues();
            child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Save)->click();
            return d;
        };
        {
            std::unique_ptr<ExportData> d = save();
            QVERIFY(!child<QCheckBox>(d.get(), "checkBoxFilterReport")->isChecked());
            QCOMPARE(child<QCheckBox>(d.get(), "checkBoxFilterReport")->text(), QStringLiteral("Write a filter report beside the file"));
            // Waits briefly so a report written after the save would have time to appear before
            // its absence is checked.
            QTest::qWait(50);
            QVERIFY(!QFile::exists(report));
            // Ticking the box on the first dialog must be remembered for the next dialog built.
            child<QCheckBox>(d.get(), "checkBoxFilterReport")->setChecked(true);
        }
        // The second dialog starts ticked. Its save writes out.report.md beside out.csv, which
        // QTRY_VERIFY waits for.
        std::unique_ptr<ExportData> d = save();
        QVERIFY(child<QCheckBox>(d.get(), "checkBoxFilterReport")->isChecked());
        QTRY_VERIFY(QFile::exists(report));
        const QString text = QString::fromUtf8(readFile(report));
        QVERIFY2(text.startsWith(QStringLiteral("# Filter report")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("- Filtered rows: 2 (0%)")), qPrintable(text));
    }
};

QTEST_MAIN(TestExportDialog)
#include "tst_ExportDialog.moc"
