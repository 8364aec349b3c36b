// SPDX-License-Identifier: GPL-3.0-or-later
// The filter choices of the export dialogs and the rows of a filter group, over a real chain.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "FileIOGUI.h"
#include "FilterChoices.h"
#include "FilterMain.h"
#include "MainWindow.h"
#include "TwitterDefault.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "exports/FilterGroupRows.h"

class TestFilterChoices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    QToolBox *m_toolBox = nullptr;

    void loadCsv(const QByteArray &text)
    {
        QFile f(m_dir->filePath("data.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        FileIOGUI::setDialogHook([path = f.fileName()](const FileIOGUI::DialogRequest &) { return QStringList{path}; });
        m_window->openFiles(QStringLiteral("Target"));
        m_window->waitForLoad();
        m_toolBox = m_window->findChild<QToolBox *>("toolBox");
    }

    FilterMain *panel(int index) { return qobject_cast<FilterMain *>(m_toolBox->widget(index)); }

    // Adds a panel of `type` on `column`, names it and searches it for `text`.
    void addPanel(const QString &type, const QString &name, int column, const QString &text)
    {
        QVERIFY(m_window->addToolBoxFilter(type));
        setUpPanel(m_toolBox->count() - 1, name, column, text);
    }

    void setUpPanel(int index, const QString &name, int column, const QString &text)
    {
        m_toolBox->setCurrentIndex(index);
        FilterMain *p = panel(index);
        p->findChild<QLineEdit *>("lineEditName")->setText(name);
        p->listWidgetDataType()->setCurrentRow(column);
        p->setFilterSet();
        auto *widget = qobject_cast<TwitterDefault *>(p->currentFilterWidget());
        QVERIFY(widget);
        widget->findChild<QLineEdit *>("lineEditSearch")->setText(text);
        widget->findChild<QPushButton *>("pushButtonFind")->click();
        widget->waitForSearch();
    }

    // The chain Filter a(ta=x), SubFilter b(tb=y), SubFilter c (tb), Filter d(tc=z), over five rows.
    void buildChain()
    {
        loadCsv("ta,tb,tc\n"
                "x,y,n\n"    // 1
                "x,n,n\n"    // 2
                "n,y,z\n"    // 3
                "n,n,z\n"    // 4
                "x,y,z\n");  // 5
        setUpPanel(0, "a", 0, "x");
        addPanel("SubFilter", "b", 1, "y");
        addPanel("SubFilter", "c", 1, "");
        addPanel("Filter", "d", 2, "z");
    }

    // The key and ta of each row of a choice's group.
    QStringList groupRows(const FilterChoices &choices, const QString &choice)
    {
        FilterGroupRows rows(*m_window->dbHelper(), choices.groupOutputs(choice), {"key", "ta"});
        QStringList out;
        CellRow row;
        while (rows.next(row))
            out << QStringLiteral("%1:%2").arg(row[0].integer).arg(QString::fromStdString(row[1].text));
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("TAVRICK_DB_DIR", m_dir->filePath("db").toUtf8());
        m_window = std::make_unique<MainWindow>();
        m_window->setMessageSink([](const QString &, const QString &) {});
    }

    void cleanup()
    {
        m_window.reset();
        FileIOGUI::setDialogHook({});
        m_dir.reset();
    }

    void choicesAndGroupsFollowTheChain()
    {
        buildChain();
        const FilterChoices choices(m_toolBox);
        QCOMPARE(choices.choiceTexts(), (QStringList{"1_a", "2_d"}));
        QCOMPARE(choices.getMainFilterNameIndex("1_a"), std::make_pair(0, QStringLiteral("a")));
        QCOMPARE(choices.getMainFilterNameIndex("2_d"), std::make_pair(3, QStringLiteral("d")));
        QCOMPARE(choices.getMainFilterNameIndex("2_a"), std::make_pair(-1, QString()));
        QCOMPARE(choices.getTargetFilters(0), (QList<FilterMain *>{panel(0), panel(1), panel(2)}));
        QCOMPARE(choices.getTargetFilters(3), (QList<FilterMain *>{panel(3)}));
        QVERIFY(choices.getTargetFilters(-1).isEmpty());
        QVERIFY(choices.groupOutputs("3_x").empty());
    }

    void groupRowsAreTheRowsEveryPanelKept()
    {
        buildChain();
        const FilterChoices choices(m_toolBox);
        // Group a AND b AND c(every row): rows 1 and 5; row 2 is kept by a alone.
        QCOMPARE(groupRows(choices, "1_a"), (QStringList{"1:x", "5:x"}));
        QCOMPARE(groupRows(choices, "2_d"), (QStringList{"3:n", "4:n", "5:x"}));
        QVERIFY(groupRows(choices, "nothing").isEmpty());
        // The group is read, not copied: filtered stays as the last Apply left it.
        QCOMPARE(m_window->dbHelper()->getTotalFilteredRows(), 0);
    }

    void aVanishedColumnReadsNoRows()
    {
        buildChain();
        const FilterChoices choices(m_toolBox);
        FilterGroupRows rows(*m_window->dbHelper(), choices.groupOutputs("2_d"), {"gone"});
        CellRow row;
        QVERIFY(!rows.next(row));
        QVERIFY(rows.hasError());
    }

    void theRightListIsEmptiedOnlyWhenAnEntryIsGone()
    {
        buildChain();
        const FilterChoices choices(m_toolBox);
        WidgetPairList picker;
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getInValues(), (QStringList{"1_a", "2_d"}));
        picker.addValues();
        QCOMPARE(picker.getOutValues(), (QStringList{"1_a", "2_d"}));
        // A new SubFilter changes no choice: the picks stay.
        QVERIFY(m_window->addToolBoxFilter("SubFilter"));
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getOutValues(), (QStringList{"1_a", "2_d"}));
        // Removing the first Filter promotes b: "1_a" is gone, so every pick goes.
        m_toolBox->setCurrentIndex(0);
        m_window->removeToolBoxFilter();
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getInValues(), (QStringList{"1_b", "2_d"}));
        QVERIFY(picker.getOutValues().isEmpty());
    }
};

QTEST_MAIN(TestFilterChoices)
#include "tst_FilterChoices.moc"
