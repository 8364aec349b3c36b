// SPDX-License-Identifier: GPL-3.0-or-later
// The count, date and include filter widgets: the panel's choice of them, coupled count bounds and
// their maxima, date bounds from the column, and the include list's add, remove and paging.
#include <QApplication>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "FilterMain.h"
#include "FilterSearchFeedback.h"
#include "TwitterCount.h"
#include "TwitterDate.h"
#include "TwitterDefault.h"
#include "TwitterInclude.h"
#include "WorkingDatabaseFixture.h"

class TestFilterWidgetsMore : public QObject
{
    Q_OBJECT

private:
    // Fixture holding the working database, made afresh in init and reset last in cleanup.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    // Borrowed from m_work and cleared before it is reset.
    DBHelper *m_db = nullptr;
    // Parent of the widget under test and, through the status bar, of the progress bar.
    std::unique_ptr<QMainWindow> m_window;
    QProgressBar *m_progressBar = nullptr;
    // Only the text of each message is kept; cleanup fails any test that left one here.
    QStringList m_messages;

    // Loads `input` with one column `column` holding `values`, one row each.
    void load(const QString &column, const QVariantList &values)
    {
        // Tests below expect the n-th value to carry key n; for example,
        // includedNumbersMatchNumbers expects keys 1 and 2 for the two numeric 7s.
        QList<QVariantList> rows;
        for (const QVariant &value : values)
            rows << QVariantList{value};
        m_work->fillInput({column}, rows);
    }

    // A widget of type W over `column`, shown in the window.
    template <typename W>
    W *make(const QString &column)
    {
        // Builds the widget directly on a new FilterFactory over the column, without a panel, with
        // the window as parent and the shared progress bar.
        auto *widget = new W(m_db, new FilterFactory(m_db, column), m_window.get(), m_progressBar);
        m_window->setCentralWidget(widget);
        m_window->show();
        return widget;
    }

    template <typename T>
    static T *child(QWidget *widget, const char *name)
    {
        T *found = widget->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static QString text(QWidget *widget, const char *name) { return child<QLabel>(widget, name)->text(); }

    template <typename W>
    static void click(W *widget, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(widget, button), Qt::LeftButton);
        widget->waitForSearch();
    }

    // A view's rows as shown, each as its visible cells joined by ":".
    static QStringList shownRows(QWidget *widget, const char *view = "tableView")
    {
        const QTableView *table = child<QTableView>(widget, view);
        const QAbstractItemModel *model = table->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                // Hidden columns are skipped, such as the include list's key, so an included row
                // reads "value:count".
                if (!table->isColumnHidden(column))
                    cells << model->index(row, column).data().toString();
            }
            rows << cells.join(QLatin1Char(':'));
        }
        return rows;
    }

    // Selects the given (row, column) cells of a view.
    static void select(QWidget *widget, const char *view, const QList<QPair<int, int>> &cells)
    {
        QTableView *table = child<QTableView>(widget, view);
        // Selection goes through the selection model with no clicks, so the add and remove buttons
        // act on exactly these cells.
        table->clearSelection();
        for (const auto &[row, column] : cells)
            table->selectionModel()->select(table->model()->index(row, column), QItemSelectionModel::Select);
    }

    QStringList tempResultKeys()
    {
        QStringList keys;
        // Keys in the order output wrote them.
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"key\" FROM \"tempResults\" ORDER BY rowid"));
        while (q.next())
            keys << q.value(0).toString();
        return keys;
    }

    static QVariantList distinctValues(int count)
    {
        QVariantList values;
        for (int i = 0; i < count; ++i)
            values << QStringLiteral("v%1").arg(i, 3, 10, QLatin1Char('0'));
        return values;
    }

private slots:
    void initTestCase()
    {
        // The title is dropped; any text recorded here fails the test in cleanup.
        FilterSearchFeedback::setMessageSink([this](const QString &, const QString &text) { m_messages << text; });
    }

    void init()
    {
        m_messages.clear();
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
        m_window = std::make_unique<QMainWindow>();
        m_progressBar = new QProgressBar;
        m_window->statusBar()->addPermanentWidget(m_progressBar);
    }

    void cleanup()
    {
        m_window.reset();
        m_db = nullptr;
        m_work.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // A test that raised any warning fails here.
        QCOMPARE(m_messages, QStringList());
    }

    void panelChoosesTheWidgetOfTheKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("widgetClass");

        QTest::newRow("count") << "user_followers_count" << "TwitterCount";
        QTest::newRow("date") << "created_at" << "TwitterDate";
        QTest::newRow("include") << "user_screen_name" << "TwitterInclude";
        // Both include kinds expect the same widget class.
        QTest::newRow("includeList") << "entities_hashtags_text" << "TwitterInclude";
        QTest::newRow("default") << "full_text" << "TwitterDefault";
    }

    void panelChoosesTheWidgetOfTheKind()
    {
        QFETCH(QString, column);
        QFETCH(QString, widgetClass);

        // With only this column loaded, row 0 of the panel's list is this column.
        load(column, {QStringLiteral("1")});
        auto *panel = new FilterMain(m_db, QStringLiteral("Filter"), m_progressBar, m_window.get());
        m_window->setCentralWidget(panel);
        panel->listWidgetDataType()->setCurrentRow(0);
        // setFilterSet is called directly, without a click, to build the widget for the current
        // row.
        panel->setFilterSet();
        QVERIFY(panel->currentFilterWidget());
        QCOMPARE(QString::fromLatin1(panel->currentFilterWidget()->metaObject()->className()), widgetClass);
    }

    void countBoundsBeforeAndAfterTheFirstSearch()
    {
        load(QStringLiteral("user_followers_count"), {1500, 20, "7", "abc", 3.5});
        auto *widget = make<TwitterCount>(QStringLiteral("user_followers_count"));
        auto *from = child<QSpinBox>(widget, "spinBoxFrom");
        auto *to = child<QSpinBox>(widget, "spinBoxTo");
        // Before any search the lower bound's maximum is 99, the upper's 99999, and the upper
        // starts at 99.
        QCOMPARE(from->maximum(), 99);
        QCOMPARE(to->maximum(), 99999);
        QCOMPARE(to->value(), 99);
        // Each finished search emits signalTotalRows once, so the spy counts searches.
        QSignalSpy searches(widget->filterFactory(), &FilterFactory::signalTotalRows);

        // Setting the upper bound searches; the column's largest count then bounds both boxes.
        to->setValue(5000);
        widget->waitForSearch();
        QCOMPARE(searches.count(), 1);
        // The largest count is 1500, so both maxima become 1500 and the 5000 just set is clamped
        // to 1500.
        QCOMPARE(from->maximum(), 1500);
        QCOMPARE(to->maximum(), 1500);
        QCOMPARE(to->value(), 1500);
        // 3.5 counts as 3, as the reset test below shows, and abc is left out: 1500, 20, 7 and 3
        // make 4 values.
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("4"));
        QCOMPARE(child<QSpinBox>(widget, "spinBoxHitsShow")->value(), 25);
    }

    void coupledBounds_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("stepLower");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expectedFrom");
        QTest::addColumn<int>("expectedTo");
        QTest::addColumn<int>("searches");

        // Both at 40: stepping the lower to 41 drags the upper to 41, and each box change searches
        // once, 2 searches.
        QTest::newRow("lower above upper moves it") << 40 << 40 << true << 1 << 41 << 41 << 2;
        // Stepping the upper to 39 drags the lower down to 39, again 2 searches.
        QTest::newRow("upper below lower moves it") << 40 << 40 << false << -1 << 39 << 39 << 2;
        // Inside the range only the lower moves, 10 to 11, with 1 search.
        QTest::newRow("within the range") << 10 << 40 << true << 1 << 11 << 40 << 1;
    }

    void coupledBounds()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, stepLower);
        QFETCH(int, step);
        QFETCH(int, expectedFrom);
        QFETCH(int, expectedTo);
        QFETCH(int, searches);

        load(QStringLiteral("retweet_count"), {39, 40, 41, 100});
        auto *widget = make<TwitterCount>(QStringLiteral("retweet_count"));
        auto *lower = child<QSpinBox>(widget, "spinBoxFrom");
        auto *upper = child<QSpinBox>(widget, "spinBoxTo");
        // Each setValue starts a search, awaited before the next so the spy below counts only the
        // step's searches.
        upper->setValue(to);
        widget->waitForSearch();
        lower->setValue(from);
        widget->waitForSearch();

        QSignalSpy spy(widget->filterFactory(), &FilterFactory::signalTotalRows);
        (stepLower ? lower : upper)->stepBy(step);
        widget->waitForSearch();
        QCOMPARE(lower->value(), expectedFrom);
        QCOMPARE(upper->value(), expectedTo);
        QCOMPARE(spy.count(), searches);
        // The factory holds the same bounds the boxes show.
        QCOMPARE(widget->filterFactory()->countMin(), qint64(expectedFrom));
        QCOMPARE(widget->filterFactory()->countMax(), qint64(expectedTo));
    }

    void aTypedBoundSearchesOnEnter()
    {
        load(QStringLiteral("retweet_count"), {5, 6});
        auto *widget = make<TwitterCount>(QStringLiteral("retweet_count"));
        auto *lower = child<QSpinBox>(widget, "spinBoxFrom");
        QSignalSpy spy(widget->filterFactory(), &FilterFactory::signalTotalRows);
        lower->setFocus();
        lower->selectAll();
        // Typing a bound does not search; only Return does.
        QTest::keyClicks(lower, QStringLiteral("6"));
        widget->waitForSearch();
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(lower, Qt::Key_Return);
        widget->waitForSearch();
        QCOMPARE(spy.count(), 1);
        // Only value 6 remains, with count 1.
        QCOMPARE(shownRows(widget), QStringList{"6:1"});
    }

    void countResetListsEveryWholeNumberByNumber()
    {
        // 3, "3" and 3.7 all count as 3; 12 appears twice and 7 once; "x" and null are left out.
        load(QStringLiteral("favorite_count"), {3, "3", 3.7, 12, 12, 7, "x", QVariant()});
        auto *widget = make<TwitterCount>(QStringLiteral("favorite_count"));
        click(widget, "pushButtonReset");
        // Ordered by number, largest first, not by count, since 3 with count 3 comes last.
        QCOMPARE(shownRows(widget), (QStringList{"12:2", "7:1", "3:3"}));
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("1"));
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("3"));
        QCOMPARE(m_progressBar->value(), 100);
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Data filtered"));
        widget->outputResults();
        // Rows 1 to 6 hold whole numbers; row 7 (x) and row 8 (null) are not output.
        QCOMPARE(tempResultKeys(), (QStringList{"1", "2", "3", "4", "5", "6"}));
    }

    void dateBoundsFromTheColumn_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");

        // Fractions are kept to the millisecond and "soon", which is not a date, is ignored.
        QTest::newRow("plain values with a fraction")
            << QVariantList{"2018-10-10 08:00:00.500", "2018-10-09 07:00:00", "soon"} << "2018-10-09T07:00:00.000"
            << "2018-10-10T08:00:00.500";
        // The +0900 offset is not applied: 20:19:24 stays 20:19:24.
        QTest::newRow("the offset is dropped, not applied")
            << QVariantList{"Wed Oct 10 20:19:24 +0900 2018", "Wed Oct 10 23:00:00 +0900 2018"}
            << "2018-10-10T20:19:24.000" << "2018-10-10T23:00:00.000";
        // Years as early as 1700 and 1800 are read as bounds.
        QTest::newRow("a year before the field's usual range") << QVariantList{"1700-01-01", "1800-06-01"}
                                                              << "1700-01-01T00:00:00.000" << "1800-06-01T00:00:00.000";
    }

    void dateBoundsFromTheColumn()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, from);
        QFETCH(QString, to);

        load(QStringLiteral("created_at"), values);
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        // The bounds are read on a thread of their own.
        QTRY_VERIFY(!widget->boundsPending());
        QCOMPARE(widget->dateTimeFrom().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), from);
        QCOMPARE(widget->dateTimeTo().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), to);
    }

    void dateBoundsOfAColumnWithoutDates()
    {
        load(QStringLiteral("created_at"), {"x", 12, QVariant()});
        const QDateTime before = QDateTime::currentDateTime();
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        QTRY_VERIFY(!widget->boundsPending());
        const QDateTime after = QDateTime::currentDateTime();
        // With no date in the column, From is 2000-01-01 at midnight.
        QCOMPARE(widget->dateTimeFrom().date(), QDate(2000, 1, 1));
        QCOMPARE(widget->dateTimeFrom().time(), QTime(0, 0));
        // Rebuilt from date and time alone, so only the clock value shown is compared with the
        // local current time.
        const QDateTime to(widget->dateTimeTo().date(), widget->dateTimeTo().time());
        // To is expected to be the current time, within a second of the moments taken before and
        // after the widget was made.
        QVERIFY2(before.addSecs(-1) <= to && to <= after.addSecs(1), qPrintable(to.toString(Qt::ISODate)));
    }

    void dateSearchWithTheInitialBounds_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("kept");

        // Every parsable value is kept; the repeated value is counted twice and junk is left out.
        QTest::newRow("+0000 keeps every parsable value, as Reset does")
            << QVariantList{"Wed Oct 10 20:19:24 +0000 2018", "Thu Oct 11 08:00:00 +0000 2018", "junk",
                            "Wed Oct 10 20:19:24 +0000 2018"}
            << QStringList{"Thu Oct 11 08:00:00 +0000 2018:1", "Wed Oct 10 20:19:24 +0000 2018:2"};
        // From and To are taken without the offset (10-10 00:00 and 10-11 00:00), while the
        // expected rows match values compared in UTC: 00:00+09:00 is 10-09 15:00 UTC and falls
        // before From, and 09:00+09:00 is exactly 10-10 00:00 and is kept.
        QTest::newRow("+0900 leaves out the first nine hours")
            << QVariantList{"2018-10-10T00:00:00+09:00", "2018-10-10T08:59:59+09:00", "2018-10-10T09:00:00+09:00",
                            "2018-10-11T00:00:00+09:00"}
            << QStringList{"2018-10-10T09:00:00+09:00:1", "2018-10-11T00:00:00+09:00:1"};
        // Both ends of the range are kept, including the fraction that sets To.
        QTest::newRow("plain values with fractions, bounds included")
            << QVariantList{"2018-10-10 08:00:00.500", "2018-10-10 08:00:00"}
            << QStringList{"2018-10-10 08:00:00:1", "2018-10-10 08:00:00.500:1"};
    }

    void dateSearchWithTheInitialBounds()
    {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, kept);

        load(QStringLiteral("created_at"), values);
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        click(widget, "pushButtonFind");
        QCOMPARE(shownRows(widget), kept);
        QCOMPARE(text(widget, "labelHits"), QString::number(kept.size()));
    }

    void datePagesInTextOrder()
    {
        load(QStringLiteral("created_at"), {"Wed Oct 10 20:19:24 +0000 2018", "Mon Oct 15 01:00:00 +0000 2018",
                                            "Thu Oct 11 08:00:00 +0000 2018", "Thu Oct 11 08:00:00 +0000 2018"});
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        click(widget, "pushButtonReset");
        // Text order, not date or count order: the latest date comes first and Thu with count 2
        // sits between the others.
        QCOMPARE(shownRows(widget), (QStringList{"Mon Oct 15 01:00:00 +0000 2018:1", "Thu Oct 11 08:00:00 +0000 2018:2",
                                                 "Wed Oct 10 20:19:24 +0000 2018:1"}));
    }

    // The bounds are read on a thread of their own: a bound edited before they arrive stays as
    // edited, the other takes the column's value.
    void dateBoundEditedDuringTheScanStays()
    {
        load(QStringLiteral("created_at"), {"2018-10-10", "2018-10-12 08:00"});
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        // Edited before the bounds arrive; the scan must not overwrite it.
        const QDateTime edited(QDate(2018, 10, 11), QTime(6, 0), Qt::UTC);
        child<QDateTimeEdit>(widget, "dateTimeEditFrom")->setDateTime(edited);
        QTRY_VERIFY(!widget->boundsPending());
        QCOMPARE(widget->dateTimeFrom(), edited);
        // The untouched To bound takes the column's latest value.
        QCOMPARE(widget->dateTimeTo(), QDateTime(QDate(2018, 10, 12), QTime(8, 0), Qt::UTC));
    }

    void dateFieldsStartNoSearch()
    {
        load(QStringLiteral("created_at"), {"2018-10-10", "2018-10-12"});
        auto *widget = make<TwitterDate>(QStringLiteral("created_at"));
        click(widget, "pushButtonFind");
        const QStringList before = shownRows(widget);
        QCOMPARE(before.size(), 2);

        // From after To: nothing happens until Find, which then keeps nothing.
        child<QDateTimeEdit>(widget, "dateTimeEditFrom")->setDateTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC));
        // Editing a date field starts no search, and the shown rows stay as before.
        QVERIFY(!widget->isSearching());
        widget->waitForSearch();
        QCOMPARE(shownRows(widget), before);
        click(widget, "pushButtonFind");
        // Find with From after To keeps nothing, and both labels read 0.
        QCOMPARE(shownRows(widget), QStringList());
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("0"));
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("0"));
    }

    void includeAllThenSelections()
    {
        load(QStringLiteral("user_screen_name"), distinctValues(120));
        auto *widget = make<TwitterInclude>(QStringLiteral("user_screen_name"));
        click(widget, "pushButtonReset");
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("120"));

        // With nothing selected, Add includes all 120 hits; the included page shows 10 rows.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedHits"), QStringLiteral("120"));
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("1"));
        QCOMPARE(shownRows(widget, "tableViewIncluded").size(), 10);
        QCOMPARE(shownRows(widget, "tableViewIncluded").first().count(QLatin1Char(':')), 1); // key hidden

        // A selection of values already included adds nothing and raises nothing.
        select(widget, "tableView", {{0, 0}, {1, 1}});
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedHits"), QStringLiteral("120"));
        QVERIFY(child<QTableView>(widget, "tableView")->selectionModel()->selectedIndexes().isEmpty());

        // Nothing selected in the include list: remove empties it.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonRemove"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedHits"), QStringLiteral("0"));
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("0"));
        widget->outputResults();
        QCOMPARE(tempResultKeys(), QStringList());

        // Two cells of one hits row add its value once.
        const QString value = shownRows(widget).at(2).section(QLatin1Char(':'), 0, 0);
        select(widget, "tableView", {{2, 0}, {2, 1}});
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedHits"), QStringLiteral("1"));
        QCOMPARE(shownRows(widget, "tableViewIncluded"), QStringList{value + QStringLiteral(":1")});
        widget->outputResults();
        // The key is the number after v plus 1, e.g. v002 gives key 3.
        QCOMPARE(tempResultKeys(), QStringList{QString::number(value.mid(1).toInt() + 1)});
    }

    void includedNumbersMatchNumbers()
    {
        load(QStringLiteral("user_id"), {7, 7, 8, "7"});
        auto *widget = make<TwitterInclude>(QStringLiteral("user_id"));
        click(widget, "pushButtonReset");
        // The text "7" is not merged with the number 7, so 7 shows count 2.
        QCOMPARE(shownRows(widget).first(), QStringLiteral("7:2"));
        select(widget, "tableView", {{0, 0}});
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);
        widget->outputResults();
        // Adding the number 7 outputs only rows 1 and 2, not row 4 holding the text "7".
        QCOMPARE(tempResultKeys(), (QStringList{"1", "2"}));
    }

    void hitsPagesKeepTheirCountOrder()
    {
        load(QStringLiteral("user_location"), {"a", "b", "b", "b", "c", "c"});
        auto *widget = make<TwitterInclude>(QStringLiteral("user_location"));
        click(widget, "pushButtonReset");
        // Hits are ordered by count: b 3, c 2, a 1.
        QCOMPARE(shownRows(widget), (QStringList{"b:3", "c:2", "a:1"}));
        QCOMPARE(child<QSpinBox>(widget, "spinBoxHitsShow")->value(), 25);
    }

    void includePaging()
    {
        load(QStringLiteral("user_screen_name"), distinctValues(25));
        auto *widget = make<TwitterInclude>(QStringLiteral("user_screen_name"));
        click(widget, "pushButtonReset");
        // With nothing selected, Add includes all 25 values.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);

        // The include page size keeps the include offset.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonIncludedHitsNext"), Qt::LeftButton);
        // Next on the include list moves its page to start at row 11.
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("11"));
        child<QSpinBox>(widget, "spinBoxIncludedHitsShow")->setValue(5);
        // A new include page size keeps the offset at 11.
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("11"));
        QCOMPARE(shownRows(widget, "tableViewIncluded").size(), 5);

        // Removing every row of the last page keeps its offset and label, and shows an empty page.
        child<QSpinBox>(widget, "spinBoxIncludedHitsShow")->setValue(10);
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonIncludedHitsNext"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("21"));
        // Five cells over the last page's rows 0 to 4, one of them in column 2, remove all five
        // rows.
        select(widget, "tableViewIncluded", {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 1}});
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonRemove"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelIncludedHits"), QStringLiteral("20"));
        // 25 minus 5 leaves 20, yet the label stays at 21 and the page is empty.
        QCOMPARE(text(widget, "labelIncludedPage"), QStringLiteral("21"));
        QCOMPARE(shownRows(widget, "tableViewIncluded"), QStringList());

        // The hits page size returns to the first hits page.
        child<QSpinBox>(widget, "spinBoxHitsShow")->setValue(10);
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonHitsNext"), Qt::LeftButton);
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("11"));
        child<QSpinBox>(widget, "spinBoxHitsShow")->setValue(20);
        // Unlike the include list, changing the hits page size goes back to row 1.
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("1"));
    }

    void includeSearchLikeTheTextFilter()
    {
        // vote appears in two list-like rows and storm is not a list; news and storm do not match
        // the search.
        load(QStringLiteral("entities_hashtags_text"), {R"(["news", "vote"])", R"(["vote"])", "storm"});
        auto *widget = make<TwitterInclude>(QStringLiteral("entities_hashtags_text"));
        QTest::keyClicks(child<QLineEdit>(widget, "lineEditSearch"), QStringLiteral("vote"));
        QTest::keyClick(child<QLineEdit>(widget, "lineEditSearch"), Qt::Key_Return);
        widget->waitForSearch();
        QCOMPARE(shownRows(widget), QStringList{"vote:2"});
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonAdd"), Qt::LeftButton);
        widget->outputResults();
        // Adding vote outputs rows 1 and 2, both holding vote in their lists.
        QCOMPARE(tempResultKeys(), (QStringList{"1", "2"}));
        for (const char *name : {"pushButtonAdd", "pushButtonRemove", "pushButtonIncludedHitsNext"}) {
            // Add, Remove and the include paging button show an icon and no text.
            QVERIFY(child<QPushButton>(widget, name)->text().isEmpty());
            QVERIFY(!child<QPushButton>(widget, name)->icon().isNull());
        }
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots, with init and cleanup around
// each test.
QTEST_MAIN(TestFilterWidgetsMore)
#include "tst_FilterWidgetsMore.moc"
