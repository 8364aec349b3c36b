// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of every filter kind within reach at the window's default size and at 1366 x 768:
// inside the visible part of the tool box, or brought there by the scroll bars around it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "FileIOGUI.h"
#include "FilterMain.h"
#include "FilterWidget.h"
#include "MainWindow.h"
#include "SearchFilterWidget.h"

// Each case builds its own MainWindow from a freshly written CSV, so cases share only the
// temporary folder and the database path that initTestCase sets once.
class TestFilterLayout : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run and holds the database folder and the CSV files, which each case
    // writes again.
    QTemporaryDir m_dir;

    // Scrolls every scroll area around `widget`, the innermost first, so that it shows as far as
    // they can, then says what still hides it, or nothing when all of it shows.
    static QString hiddenBy(QWidget *widget, QWidget *window)
    {
        // The whole widget, not only a line edit's cursor, which is all ensureWidgetVisible() brings
        // into view for a widget with a text cursor.
        for (QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
            // The widget's position is mapped again for each area, so an outer area scrolls to
            // where the inner areas have already put it.
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                const QRect rect(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
                // ensureVisible takes a centre point and margins on each side, so half the size
                // plus one covers the whole rect: a 100 x 30 widget at (10, 20) gives centre (60,
                // 35) and margins 51 and 16, which spans 9..111 and 19..51.
                area->ensureVisible(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2, rect.width() / 2 + 1,
                                    rect.height() / 2 + 1);
            }
        }
        // Lets the scrolling and any pending layout take effect before the geometry below is read.
        QCoreApplication::processEvents();
        // False when the widget or any ancestor up to the window is hidden, such as a collapsed
        // tool box page.
        if (!widget->isVisibleTo(window))
            return QStringLiteral("not shown");
        // A widget shrunk below its minimum size hint counts as out of reach, even when all of it
        // is in view.
        if (widget->width() < widget->minimumSizeHint().width() || widget->height() < widget->minimumSizeHint().height())
            return QStringLiteral("squeezed to %1 x %2").arg(widget->width()).arg(widget->height());
        QRect rect = widget->rect();
        // Moves the rect into each parent's coordinates in turn, and each parent must hold all of
        // it; a scroll area's viewport is such a parent, so a widget still scrolled partly out is
        // caught here.
        for (QWidget *child = widget; child != window; child = child->parentWidget()) {
            rect.translate(child->pos());
            QWidget *parent = child->parentWidget();
            if (!parent->rect().contains(rect))
                return QStringLiteral("cut off by %1 (%2)").arg(QLatin1String(parent->metaObject()->className()), parent->objectName());
        }
        // An empty string is the one answer meaning that the widget can be fully seen.
        return QString();
    }

private slots:
    void initTestCase()
    {
        // Set before any MainWindow is built, so the database goes into the temporary folder.
        qputenv("TAVRICK_DB_DIR", m_dir.filePath("db").toUtf8());
    }

    void everyControlIsWithinReach_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("column");
        // 1344 x 756 is the size that fittedGeometry is asked for in the test below, and 1366 x
        // 768 is the whole screen; the four columns hold text, a count, a date-time and an id, and
        // rows are named, for example, "1344x756 full_text".
        for (const QSize size : {QSize(1344, 756), QSize(1366, 768)}) {
            for (const char *column : {"full_text", "retweet_count", "created_at", "user_id"}) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), column) << size << QString::fromLatin1(column);
            }
        }
    }

    void everyControlIsWithinReach()
    {
        QFETCH(QSize, size);
        QFETCH(QString, column);
        QFile csv(m_dir.filePath("tweets.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // One header row and one data row, enough to give each column its kind.
        csv.write("full_text,retweet_count,created_at,user_id\nhello,3,2020-01-02 03:04:05,42\n");
        csv.close();
        // openFiles then gets this path instead of showing a dialog; the hook is cleared once
        // loading ends, while csv is still in scope.
        FileIOGUI::setDialogHook([&csv](const FileIOGUI::DialogRequest &) { return QStringList{csv.fileName()}; });
        MainWindow window;
        // Any message the window raises fails the case with its text.
        window.setMessageSink([](const QString &, const QString &text) { QFAIL(qPrintable(text)); });
        window.openFiles(QStringLiteral("Target"));
        window.waitForLoad();
        FileIOGUI::setDialogHook({});
        // Sized before it is shown, so the first layout is already at the case's size.
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *toolBox = window.findChild<QToolBox *>(QStringLiteral("toolBox"));
        auto *panel = qobject_cast<FilterMain *>(toolBox->currentWidget());
        QVERIFY(panel);
        const QList<QListWidgetItem *> items = panel->listWidgetDataType()->findItems(column, Qt::MatchExactly);
        // Exactly one list entry must match the column name.
        QCOMPARE(items.size(), 1);
        panel->listWidgetDataType()->setCurrentItem(items.first());
        panel->setFilterSet();
        QCoreApplication::processEvents();
        // TAVRICK_LAYOUT_SHOTS=folder keeps a picture of each case, to look at by eye.
        if (const QString shots = qEnvironmentVariable("TAVRICK_LAYOUT_SHOTS"); !shots.isEmpty())
            window.grab().save(QStringLiteral("%1/%2x%3-%4.png").arg(shots).arg(size.width()).arg(size.height()).arg(column));

        // A child asking for more room than this would make the window grow past the requested
        // size and fail this comparison.
        QCOMPARE(window.size(), size); // the window fits: nothing in it asks for more

        QList<QWidget *> controls;
        // Every button on the panel, except the corner button that a table view owns.
        for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
            if (!qobject_cast<QAbstractItemView *>(button->parentWidget())) // a table's own corner button
                controls << button;
        }
        for (QAbstractSpinBox *box : panel->findChildren<QAbstractSpinBox *>())
            controls << box;
        // Skips the line edit inside a spin box, because the spin box itself is already listed.
        for (QLineEdit *field : panel->findChildren<QLineEdit *>()) {
            if (!qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
                controls << field;
        }
        // Only the current filter widget's views are taken; header views have a table view as
        // parent and are skipped.
        for (QAbstractItemView *view : panel->currentFilterWidget()->findChildren<QAbstractItemView *>()) {
            if (!qobject_cast<QAbstractItemView *>(view->parentWidget())) // not a table's own header
                controls << view;
        }
        controls << panel->listWidgetDataType();
        // A floor on the number of controls, so that finding almost nothing cannot pass.
        QVERIFY(controls.size() > 5);
        for (QWidget *control : std::as_const(controls)) {
            const QString hidden = hiddenBy(control, &window);
            QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3")
                                                      .arg(QLatin1String(control->metaObject()->className()),
                                                           control->objectName(), hidden)));
        }
    }

    // On a 1366 x 768 screen the first window, frame included, fits the free area, the column list
    // keeps its longest name, and the hits list shows its "Freq" column without any scrolling.
    void theWindowAndTheFreqColumnFitAt1366x768_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("text panel") << "full_text";
        QTest::newRow("include panel") << "user_id";
    }

    void theWindowAndTheFreqColumnFitAt1366x768()
    {
        QFETCH(QString, column);
        // Leaves 1366 x 740 for the window, frame included.
        const QRect available(0, 0, 1366, 768 - 28); // a desktop panel of 28 px
        const QMargins frame(1, 30, 1, 1);
        // No frame, a thin frame and a thick one. With (1, 30, 1, 1), the width 1344 + 2 fits in
        // 1366, but the height must drop to at most 740 - 31 = 709 for the contains check to hold.
        for (const QMargins &margins : {QMargins(), frame, QMargins(5, 38, 5, 5)}) {
            const QRect inner = MainWindow::fittedGeometry(available, margins, QSize(1344, 756));
            QVERIFY(available.contains(inner.marginsAdded(margins)));
            QCOMPARE(inner.width(), 1344);
        }

        QFile csv(m_dir.filePath("long.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("full_text,user_followers_count,user_id\n");
        for (int i = 0; i < 30; ++i) {
            // About 216 characters of text plus the row number; user_id repeats the same text, and
            // user_followers_count is the longest column name.
            const QByteArray text = QByteArray("a rather long post that keeps going ").repeated(6) + QByteArray::number(i);
            csv.write(text + "," + QByteArray::number(i) + "," + text + "\n");
        }
        csv.close();
        FileIOGUI::setDialogHook([&csv](const FileIOGUI::DialogRequest &) { return QStringList{csv.fileName()}; });
        MainWindow window;
        window.setMessageSink([](const QString &, const QString &text) { QFAIL(qPrintable(text)); });
        window.openFiles(QStringLiteral("Target"));
        window.waitForLoad();
        FileIOGUI::setDialogHook({});
        // Placed as it would be on that screen, with the thin frame.
        window.setGeometry(MainWindow::fittedGeometry(available, frame, QSize(1344, 756)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *panel = qobject_cast<FilterMain *>(window.findChild<QToolBox *>(QStringLiteral("toolBox"))->currentWidget());
        QVERIFY(panel);
        QListWidget *columns = panel->listWidgetDataType();
        columns->setCurrentItem(columns->findItems(column, Qt::MatchExactly).value(0));
        panel->setFilterSet();
        auto *search = qobject_cast<SearchFilterWidget *>(panel->currentFilterWidget());
        QVERIFY(search);
        // The search runs until waitForSearch returns, so the table is filled before it is
        // measured.
        search->findChild<QPushButton *>(QStringLiteral("pushButtonFind"))->click();
        search->waitForSearch();
        QCoreApplication::processEvents();

        // The column list's viewport must be at least as wide as the longest name, so the name is
        // not elided.
        const int longest = columns->fontMetrics().horizontalAdvance(QStringLiteral("user_followers_count"));
        QVERIFY2(columns->viewport()->width() >= longest, qPrintable(QString::number(columns->viewport()->width())));
        auto *hits = search->findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(hits);
        QVERIFY(hits->model()->rowCount() > 0);
        // Freq is expected as the last column of the hits model.
        const int freq = hits->model()->columnCount() - 1;
        QCOMPARE(hits->model()->headerData(freq, Qt::Horizontal).toString(), QStringLiteral("Freq"));
        // A strip one pixel high across Freq's span in viewport coordinates; taking away the
        // viewport's visible region leaves nothing only when the whole column shows without
        // scrolling.
        const QRect cell(hits->horizontalHeader()->sectionViewportPosition(freq), 0,
                         hits->horizontalHeader()->sectionSize(freq), 1);
        QVERIFY2((QRegion(cell) - hits->viewport()->visibleRegion()).isEmpty(),
                 qPrintable(QStringLiteral("Freq at %1..%2, viewport %3 wide")
                                .arg(cell.left()).arg(cell.right()).arg(hits->viewport()->width())));
    }
};

QTEST_MAIN(TestFilterLayout)
#include "tst_FilterLayout.moc"
