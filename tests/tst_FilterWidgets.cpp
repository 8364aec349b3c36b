// SPDX-License-Identifier: GPL-3.0-or-later
// The filter panel with its kind dispatch and widget cache, and the text filter widget: options,
// searches on the worker, hits and page size, paging, the invalid expression and the output.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "FilterMain.h"
#include "FilterSearchFeedback.h"
#include "TwitterDefault.h"
#include "WorkingDatabaseFixture.h"

class TestFilterWidgets : public QObject
{
    Q_OBJECT

private:
    // Fixture holding the working database; init builds a new one for each test and cleanup resets
    // it last, so no test sees another's rows.
    std::unique_ptr<WorkingDatabaseFixture> m_work;
    // Borrowed from m_work, which owns it; cleared in cleanup before the fixture goes so nothing
    // reads a destroyed database.
    DBHelper *m_db = nullptr;
    // Parent of every panel made here and, through its status bar, of m_progressBar; resetting it
    // destroys them all.
    std::unique_ptr<QMainWindow> m_window;
    // Owned by the status bar once init adds it; tests read its value to check how far a search
    // reported progress.
    QProgressBar *m_progressBar = nullptr;
    // Each (title, text) pair the sink from initTestCase received; init clears it so a test counts
    // only its own messages.
    QList<QPair<QString, QString>> m_messages;

    // Loads `input` with the columns text and other; each row gives both values.
    void load(const QList<QVariantList> &rows)
    {
        // The values of each row go to the named columns in order, so {"cat", "x"} puts cat in
        // text and x in other.
        m_work->fillInput({QStringLiteral("text"), QStringLiteral("other")}, rows);
    }

    // The values v0, v1, ... each once in text.
    void loadDistinct(int count)
    {
        QList<QVariantList> rows;
        // For a count of 3 the rows are (v0, o0), (v1, o1), (v2, o2), so each text value appears
        // once in the frequency list.
        for (int i = 0; i < count; ++i)
            rows << QVariantList{QStringLiteral("v%1").arg(i), QStringLiteral("o%1").arg(i)};
        load(rows);
    }

    FilterMain *makePanel()
    {
        // The window is the parent. "Filter" is the filter type that panelReportsItsLabel expects
        // as the second argument of signalDataTypeClicked.
        auto *panel = new FilterMain(m_db, QStringLiteral("Filter"), m_progressBar, m_window.get());
        // QMainWindow deletes a central widget it replaces, so a second panel in one test would
        // destroy the first.
        m_window->setCentralWidget(panel);
        // Shown so that the list has laid-out item rectangles to click and isVisible checks on the
        // filter widgets mean something.
        m_window->show();
        return panel;
    }

    static void chooseColumn(FilterMain *panel, const QString &column)
    {
        QListWidget *list = panel->listWidgetDataType();
        // Exactly one match is required, so a missing or duplicated column name fails here before
        // any click.
        const QList<QListWidgetItem *> found = list->findItems(column, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // Clicks the item's centre on the viewport, so the choice goes through the same mouse path
        // a user takes rather than through setCurrentRow.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        QCOMPARE(panel->dataType(), column);
    }

    // A panel showing `column` and its text widget.
    TwitterDefault *widgetFor(const QString &column, FilterMain **panelOut = nullptr)
    {
        FilterMain *panel = makePanel();
        chooseColumn(panel, column);
        if (panelOut)
            *panelOut = panel;
        // qobject_cast yields null when the current widget is of another class, such as the count
        // widget for a count column.
        auto *widget = qobject_cast<TwitterDefault *>(panel->currentFilterWidget());
        // qFatal ends the whole run instead of letting a test dereference a null widget.
        if (!widget)
            qFatal("no text filter widget for %s", qPrintable(column));
        return widget;
    }

    template <typename T>
    static T *child(QWidget *widget, const char *name)
    {
        // findChild searches all descendants by object name; a missing name aborts the run rather
        // than returning null to the caller.
        T *found = widget->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static QString text(QWidget *widget, const char *name) { return child<QLabel>(widget, name)->text(); }

    static void typeSearch(TwitterDefault *widget, const QString &search)
    {
        auto *field = child<QLineEdit>(widget, "lineEditSearch");
        // Cleared first so the typed text replaces the last search instead of being appended to
        // it.
        field->clear();
        QTest::keyClicks(field, search);
    }

    static void find(TwitterDefault *widget, const QString &search, const char *button = "pushButtonFind")
    {
        typeSearch(widget, search);
        QTest::mouseClick(child<QPushButton>(widget, button), Qt::LeftButton);
        // Blocks until the worker's search ends, so the labels and table read afterwards belong to
        // this search.
        widget->waitForSearch();
    }

    // The shown frequency list, row by row as "value:count".
    static QStringList shownRows(TwitterDefault *widget)
    {
        // Column 0 holds the value and column 1 its count, giving rows such as "cat:2".
        const QAbstractItemModel *model = child<QTableView>(widget, "tableView")->model();
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + QLatin1Char(':') + model->index(row, 1).data().toString();
        return rows;
    }

    QStringList tableRows(const QString &table)
    {
        QStringList rows;
        // ORDER BY rowid gives the order rows were written, so comparisons also check the order in
        // which output appended them.
        QSqlQuery q = m_db->executeQuery(
            QStringLiteral("SELECT \"key\", \"text\", \"other\" FROM \"%1\" ORDER BY rowid").arg(table));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }

private slots:
    void initTestCase()
    {
        // Installed once for the run; each message becomes a (title, text) pair in m_messages, so
        // tests can assert on what a user would have been told.
        FilterSearchFeedback::setMessageSink(
            [this](const QString &title, const QString &text) { m_messages << qMakePair(title, text); });
    }

    void init()
    {
        m_messages.clear();
        m_work = std::make_unique<WorkingDatabaseFixture>();
        m_db = m_work->db();
        m_window = std::make_unique<QMainWindow>();
        // Made without a parent; addPermanentWidget hands it to the status bar, and through it to
        // the window.
        m_progressBar = new QProgressBar;
        m_window->statusBar()->addPermanentWidget(m_progressBar);
    }

    void cleanup()
    {
        // The window goes first so the panel and filter widgets, which use m_db, are gone before
        // the database fixture is reset.
        m_window.reset();
        m_db = nullptr;
        m_work.reset();
        // Each test must leave no override cursor behind, including ones set by searches that were
        // interrupted or rejected.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void filterKind_data()
    {
        // Each row maps a column name to the kind FilterMain::filterKind is expected to return.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("kind");
        QTest::newRow("count") << "user_followers_count" << "count";
        QTest::newRow("retweet count") << "retweet_count" << "count";
        QTest::newRow("created_at") << "created_at" << "date";
        QTest::newRow("user created_at") << "user_created_at" << "date";
        // Differs from "created_at" only in case and is expected as default, so the match is
        // case-sensitive.
        QTest::newRow("case counts") << "Created_At" << "default";
        // "valid" contains "id" and the name ends in "date"; the expected kind is date.
        QTest::newRow("date before id") << "valid_date" << "date";
        QTest::newRow("createdon") << "createdon" << "date";
        QTest::newRow("id") << "in_reply_to_status_id" << "include";
        QTest::newRow("name") << "user_screen_name" << "include";
        QTest::newRow("id inside a word") << "video_text" << "include";
        QTest::newRow("location") << "user_location" << "include";
        QTest::newRow("hashtag") << "entities_hashtags_text" << "includeList";
        // Holds "mentions" too, but the expected kind is include, unlike the plain "mentions" row
        // below.
        QTest::newRow("name before mentions") << "entities_user_mentions_screen_name" << "include";
        QTest::newRow("mentions") << "mentions" << "includeList";
        // Contains both "count" and "text", yet is expected as default.
        QTest::newRow("only the trailing run") << "count_1_text" << "default";
        QTest::newRow("ends in a digit") << "coordinates_1" << "default";
        QTest::newRow("none of the words") << "lang" << "default";
        // Letters outside ASCII before the suffix still give date.
        QTest::newRow("letters beyond ASCII") << "größe_datum_date" << "date";
        QTest::newRow("key") << "key" << "default";
    }

    void filterKind()
    {
        QFETCH(QString, column);
        QFETCH(QString, kind);
        // filterKind is static, so no panel or database is needed here.
        QCOMPARE(FilterMain::filterKind(column), kind);
    }

    void panelReportsItsLabel()
    {
        load({{QStringLiteral("cat"), QStringLiteral("x")}});
        FilterMain *panel = makePanel();
        // The list holds just the two loaded columns, text and other.
        QCOMPARE(panel->listWidgetDataType()->count(), 2);
        QCOMPARE(panel->getFilterName(), QStringLiteral("FilterName"));
        QSignalSpy spy(panel, &FilterMain::signalDataTypeClicked);

        // With no current row, setFilterSet emits nothing, leaves dataType empty and creates no
        // widget.
        panel->listWidgetDataType()->setCurrentRow(-1);
        panel->setFilterSet();
        QCOMPARE(spy.count(), 0);
        QVERIFY(panel->dataType().isEmpty());
        QCOMPARE(panel->currentFilterWidget(), nullptr);

        chooseColumn(panel, QStringLiteral("text"));
        QCOMPARE(spy.count(), 1);
        // Arguments are the label "name [column] " with its trailing space, the filter type, and
        // an empty third value.
        QCOMPARE(spy.last(), (QVariantList{"FilterName [text] ", "Filter", ""}));
        QVERIFY(panel->currentFilterWidget());
        // The chosen widget is placed inside the panel's splitter.
        QCOMPARE(panel->currentFilterWidget()->parentWidget(), panel->findChild<QSplitter *>("splitter"));

        auto *name = child<QLineEdit>(panel, "lineEditName");
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Tweets"));
        // Typing alone emits nothing; the label changes only when Return is pressed.
        QCOMPARE(spy.count(), 1);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(spy.last(), (QVariantList{"Tweets [text] ", "Filter", ""}));
        QCOMPARE(panel->getFilterName(), QStringLiteral("Tweets"));

        // The new type appears as the second argument of the next emission.
        panel->setFilterType(QStringLiteral("SubFilter"));
        chooseColumn(panel, QStringLiteral("other"));
        QCOMPARE(spy.last(), (QVariantList{"Tweets [other] ", "SubFilter", ""}));
    }

    void returningToAColumnKeepsItsWidget()
    {
        // "cat one" and "a cat" match "cat" and "dog" does not, so two distinct values are hit.
        load({{QStringLiteral("cat one"), QStringLiteral("o1")},
              {QStringLiteral("dog"), QStringLiteral("o2")},
              {QStringLiteral("a cat"), QStringLiteral("o3")}});
        FilterMain *panel = nullptr;
        TwitterDefault *first = widgetFor(QStringLiteral("text"), &panel);
        find(first, QStringLiteral("cat"));
        QCOMPARE(text(first, "labelHits"), QStringLiteral("2"));

        chooseColumn(panel, QStringLiteral("other"));
        // Choosing another column gives a different widget; the previous one is detached (no
        // parent) and hidden, not destroyed.
        FilterWidget *second = panel->currentFilterWidget();
        QVERIFY(second && second != first);
        QCOMPARE(first->parent(), nullptr);
        QVERIFY(!first->isVisible());

        chooseColumn(panel, QStringLiteral("text"));
        QCOMPARE(panel->currentFilterWidget(), first);
        // The cache keeps one widget per column visited: text and other.
        QCOMPARE(panel->cachedFilterWidgets().size(), 2);
        QCOMPARE(second->parent(), nullptr);
        QVERIFY(first->isVisible());
        // The returning widget keeps the hits of its earlier search, so no new search runs on
        // return.
        QCOMPARE(text(first, "labelHits"), QStringLiteral("2"));
        QStringList shown = shownRows(first);
        shown.sort(); // equal counts come in the database's order
        QCOMPARE(shown, (QStringList{"a cat:1", "cat one:1"}));

        panel->currentFilterWidget()->outputResults();
        // Output writes the kept rows as key|text|other; keys 1 and 3 are the rows holding cat.
        QCOMPARE(tableRows(QStringLiteral("tempResults")), (QStringList{"1|cat one|o1", "3|a cat|o3"}));
    }

    void regexDisablesWordsAndCase()
    {
        load({{QStringLiteral("cat"), QStringLiteral("x")}});
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        auto *words = child<QCheckBox>(widget, "checkBoxWords");
        auto *matchCase = child<QCheckBox>(widget, "checkBoxCase");
        auto *regex = child<QCheckBox>(widget, "checkBoxRegex");
        // Defaults are whole words on and match case off.
        QVERIFY(words->isChecked());
        QVERIFY(!matchCase->isChecked());

        QTest::mouseClick(regex, Qt::LeftButton);
        QVERIFY(regex->isChecked());
        // Checking regex disables both boxes but leaves their check states as they were.
        QVERIFY(!words->isEnabled());
        QVERIFY(!matchCase->isEnabled());
        QVERIFY(words->isChecked());
        QVERIFY(!matchCase->isChecked());

        QTest::mouseClick(regex, Qt::LeftButton);
        // Unchecking regex enables them again with their states unchanged.
        QVERIFY(words->isEnabled());
        QVERIFY(matchCase->isEnabled());
        QVERIFY(words->isChecked());
        QVERIFY(!matchCase->isChecked());
    }

    void secondFindEndsWithItsOwnHits()
    {
        QList<QVariantList> rows;
        // i % 3 is zero for 0, 3, ..., 297, so 100 rows hold dog and the other 200 hold cat.
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{i % 3 ? QStringLiteral("cat %1").arg(i) : QStringLiteral("dog %1").arg(i),
                                 QStringLiteral("o%1").arg(i)};
        load(rows);
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));

        typeSearch(widget, QStringLiteral("cat"));
        // The cat search starts and is not awaited; the dog search starts by Return while it may
        // still run.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonFind"), Qt::LeftButton);
        typeSearch(widget, QStringLiteral("dog"));
        QTest::keyClick(child<QLineEdit>(widget, "lineEditSearch"), Qt::Key_Return);
        widget->waitForSearch();

        // Only the second search's result survives: 100 hits, each kept row with dog in its text.
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("100"));
        const QStringList kept = tableRows(widget->filterFactory()->uniqMainTableName());
        QCOMPARE(kept.size(), 100);
        for (const QString &row : kept)
            QVERIFY2(row.contains(QLatin1String("|dog ")), qPrintable(row));
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Data filtered"));
        QCOMPARE(m_progressBar->value(), 100);
        // Progress, status and cursor are those of the finished second search.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void hitsAndPageSize_data()
    {
        // Each row runs its searches in order with regex on, then checks the labels, the page size
        // box and the number of shown rows.
        QTest::addColumn<QStringList>("searches");
        QTest::addColumn<QString>("hits");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("shown");
        // ^v[0-6]$ matches v0 to v6: 7 hits on page 1; the size stays 25 with maximum 25, and all
        // 7 rows are shown.
        QTest::newRow("7 values") << QStringList{"^v[0-6]$"} << "7" << "1" << 25 << 25 << 7;
        // No value starts with w: 0 hits and page label 0.
        QTest::newRow("no value") << QStringList{"^w"} << "0" << "0" << 25 << 25 << 0;
        // The empty search hits all 400 values; the size is 10 and the maximum 400, so 10 rows are
        // shown.
        QTest::newRow("400 values") << QStringList{""} << "400" << "1" << 10 << 400 << 10;
        // After the 7-value search the size stays 25 when the 400-value search follows, and the
        // maximum grows to 400.
        QTest::newRow("400 after 7") << QStringList{"^v[0-6]$", ""} << "400" << "1" << 25 << 400 << 25;
    }

    void hitsAndPageSize()
    {
        QFETCH(QStringList, searches);
        loadDistinct(400);
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        // Before any search both labels read 0.
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("0"));
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("0"));
        QTest::mouseClick(child<QCheckBox>(widget, "checkBoxRegex"), Qt::LeftButton);
        for (const QString &search : std::as_const(searches))
            find(widget, search);

        auto *pageSize = child<QSpinBox>(widget, "spinBoxHitsShow");
        QTEST(text(widget, "labelHits"), "hits");
        QTEST(text(widget, "labelPage"), "page");
        QTEST(pageSize->value(), "pageSize");
        QTEST(pageSize->maximum(), "maximum");
        QTEST(int(shownRows(widget).size()), "shown");
    }

    void everyValueWithItsCount_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("button");
        QTest::newRow("empty search") << "" << "pushButtonFind";
        // Reset with zzz typed gives the same full list as an empty Find, so Reset does not use
        // the typed text.
        QTest::newRow("reset") << "zzz" << "pushButtonReset";
    }

    void everyValueWithItsCount()
    {
        QFETCH(QString, search);
        QFETCH(QString, button);
        // text holds a three times, b twice, c once and one null; the null is not counted, giving
        // 3 values in count order.
        load({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("a"), 3}, {QVariant(), 4},
              {QStringLiteral("c"), 5}, {QStringLiteral("a"), 6}, {QStringLiteral("b"), 7}});
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        // The pointer from qPrintable lives to the end of this statement, which covers the call.
        find(widget, search, qPrintable(button));
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("3"));
        QCOMPARE(shownRows(widget), (QStringList{"a:3", "b:2", "c:1"}));
    }

    void pagingKeepsOrResetsTheOffset()
    {
        loadDistinct(30);
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        for (const char *name : {"pushButtonHitsFirst", "pushButtonHitsPrevious", "pushButtonHitsNext"}) {
            // The three paging buttons show an icon and no text.
            QVERIFY(child<QPushButton>(widget, name)->text().isEmpty());
            QVERIFY(!child<QPushButton>(widget, name)->icon().isNull());
        }
        find(widget, QString());
        // 30 hits give a page size of 10.
        QCOMPARE(child<QSpinBox>(widget, "spinBoxHitsShow")->value(), 10);

        QTest::mouseClick(child<QPushButton>(widget, "pushButtonHitsNext"), Qt::LeftButton);
        // Next moves the first shown row from 1 to 11; the label is the 1-based row number where
        // the page starts.
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("11"));
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonHitsShow"), Qt::LeftButton);
        // The show button keeps the offset at 11 and shows 10 rows.
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("11"));
        QCOMPARE(shownRows(widget).size(), 10);

        child<QSpinBox>(widget, "spinBoxHitsShow")->stepUp();
        // One step takes the size from 10 to 20, which sends the page back to row 1 with 20 rows
        // shown.
        QCOMPARE(text(widget, "labelPage"), QStringLiteral("1"));
        QCOMPARE(shownRows(widget).size(), 20);
    }

    void invalidExpressionWarnsAndKeepsTheTable()
    {
        // cat twice and dog once; Find on cat keeps two rows that form one value, cat:2.
        load({{QStringLiteral("cat"), 1}, {QStringLiteral("dog"), 2}, {QStringLiteral("cat"), 3}});
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        find(widget, QStringLiteral("cat"));
        const QStringList kept = tableRows(widget->filterFactory()->uniqMainTableName());
        // Marked so the checks below show that the rejected search changes neither the status bar
        // nor the progress bar.
        m_window->statusBar()->showMessage(QStringLiteral("before"));
        m_progressBar->setValue(42);

        QTest::mouseClick(child<QCheckBox>(widget, "checkBoxRegex"), Qt::LeftButton);
        typeSearch(widget, QStringLiteral("["));
        // With regex on, "[" is an invalid expression; Reset rejects it as Find would.
        QTest::mouseClick(child<QPushButton>(widget, "pushButtonReset"), Qt::LeftButton);
        // Rejected before any worker search starts, so nothing is running right after the click.
        QVERIFY(!widget->isSearching());
        widget->waitForSearch();

        // The sentence, then the engine's reason and where in the expression it found the fault.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().first, QStringLiteral("Warning"));
        QCOMPARE(m_messages.first().second,
                 QStringLiteral("The search expression is not valid\n"
                                "missing terminating ] for character class, after character 1 of the expression"));
        // The kept table, labels and shown rows are those of the earlier cat search.
        QCOMPARE(tableRows(widget->filterFactory()->uniqMainTableName()), kept);
        QCOMPARE(text(widget, "labelHits"), QStringLiteral("1"));
        QCOMPARE(shownRows(widget), QStringList{"cat:2"});
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("before"));
        QCOMPARE(m_progressBar->value(), 42);
    }

    void outputAppendsEachKeptRowOnceAsLoaded()
    {
        // The third row holds cat twice in one list-like string.
        load({{QStringLiteral("cat one"), QStringLiteral("o1")},
              {QStringLiteral("dog"), QStringLiteral("o2")},
              {QStringLiteral("[\"cat\", \"dog\", \"cat\"]"), QStringLiteral("o3")}});
        // A row put in tempResults beforehand, to show that output appends and does not replace.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" (\"key\", \"text\", \"other\") VALUES (9, 'x', 'y')"));
        TwitterDefault *widget = widgetFor(QStringLiteral("text"));
        find(widget, QStringLiteral("cat"));
        widget->outputResults();
        QCOMPARE(tableRows(QStringLiteral("tempResults")),
                 (QStringList{"9|x|y", "1|cat one|o1", "3|[\"cat\", \"dog\", \"cat\"]|o3"}));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots in order, with
// init and cleanup around each test.
QTEST_MAIN(TestFilterWidgets)
#include "tst_FilterWidgets.moc"
