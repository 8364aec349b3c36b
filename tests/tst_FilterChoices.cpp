// SPDX-License-Identifier: GPL-3.0-or-later
// The filter choices of the export dialogs and the rows of a filter group, over a real chain.
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "FilterChainFixture.h"
#include "FilterChoices.h"
#include "FilterMain.h"
#include "MainWindow.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/groups/FilterGroupRows.h"

class TestFilterChoices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FilterChainFixture> m_fx;

    FilterMain *panel(int index) { return m_fx->panel(index); }

    // The chain Filter a(ta=x), SubFilter b(tb=y), SubFilter c (tb), Filter d(tc=z), over five rows.
    void buildChain()
    {
        m_fx->loadCsv("ta,tb,tc\n"
                      "x,y,n\n"    // 1
                      "x,n,n\n"    // 2
                      "n,y,z\n"    // 3
                      "n,n,z\n"    // 4
                      "x,y,z\n");  // 5
        m_fx->setUpPanel(0, "a", 0, "x");
        m_fx->addPanel("SubFilter", "b", 1, "y");
        m_fx->addPanel("SubFilter", "c", 1, "");
        m_fx->addPanel("Filter", "d", 2, "z");
    }

    // The key and ta of each row of a choice's group.
    QStringList groupRows(const FilterChoices &choices, const QString &choice)
    {
        FilterGroupRows rows(*m_fx->window()->dbHelper(), choices.groupOutputs(choice), {"key", "ta"});
        QStringList out;
        CellRow row;
        while (rows.next(row))
            out << QStringLiteral("%1:%2").arg(row[0].integer).arg(QString::fromStdString(row[1].text));
        return out;
    }

private slots:
    void init() { m_fx = std::make_unique<FilterChainFixture>(); }
    void cleanup() { m_fx.reset(); }

    void choicesAndGroupsFollowTheChain()
    {
        buildChain();
        const FilterChoices choices(m_fx->toolBox());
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
        const FilterChoices choices(m_fx->toolBox());
        // Group a AND b AND c(every row): rows 1 and 5; row 2 is kept by a alone.
        QCOMPARE(groupRows(choices, "1_a"), (QStringList{"1:x", "5:x"}));
        QCOMPARE(groupRows(choices, "2_d"), (QStringList{"3:n", "4:n", "5:x"}));
        QVERIFY(groupRows(choices, "nothing").isEmpty());
        // The group is read, not copied: filtered stays as the last Apply left it.
        QCOMPARE(m_fx->window()->dbHelper()->getTotalFilteredRows(), 0);
    }

    void aListPanelCountsOnceInItsGroup()
    {
        // Row 1 carries both kept hashtags but is German: the hashtag panel alone must not make it.
        m_fx->loadCsv("tags,lang\n"
                      "\"[\"\"climate\"\", \"\"vaccine\"\"]\",de\n"
                      "\"[\"\"climate\"\"]\",en\n");
        m_fx->setUpPanel(0, "tags", 0, "climate, vaccine");
        m_fx->addPanel("SubFilter", "en", 1, "en");
        const FilterChoices choices(m_fx->toolBox());
        FilterGroupRows rows(*m_fx->window()->dbHelper(), choices.groupOutputs("1_tags"), {"key", "tags"});
        CellRow row;
        QVERIFY(rows.next(row));
        QCOMPARE(row[0].integer, 2);
        QCOMPARE(row[1].text, std::string("[\"climate\"]"));
        QVERIFY(!rows.next(row));
    }

    void aVanishedColumnReadsNoRows()
    {
        buildChain();
        const FilterChoices choices(m_fx->toolBox());
        FilterGroupRows rows(*m_fx->window()->dbHelper(), choices.groupOutputs("2_d"), {"gone"});
        CellRow row;
        QVERIFY(!rows.next(row));
        QVERIFY(rows.hasError());
    }

    void theRightListIsEmptiedOnlyWhenAnEntryIsGone()
    {
        buildChain();
        const FilterChoices choices(m_fx->toolBox());
        WidgetPairList picker;
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getInValues(), (QStringList{"1_a", "2_d"}));
        picker.addValues();
        QCOMPARE(picker.getOutValues(), (QStringList{"1_a", "2_d"}));
        // A new SubFilter changes no choice: the picks stay.
        QVERIFY(m_fx->window()->addToolBoxFilter("SubFilter"));
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getOutValues(), (QStringList{"1_a", "2_d"}));
        // Removing the first Filter promotes b: "1_a" is gone, so every pick goes.
        m_fx->toolBox()->setCurrentIndex(0);
        m_fx->window()->removeToolBoxFilter();
        choices.populateFilterColumns(&picker);
        QCOMPARE(picker.getInValues(), (QStringList{"1_b", "2_d"}));
        QVERIFY(picker.getOutValues().isEmpty());
    }
};

QTEST_MAIN(TestFilterChoices)
#include "tst_FilterChoices.moc"
