// SPDX-License-Identifier: GPL-3.0-or-later
// Every control of every filter kind within reach at the window's default size and at 1366 x 768:
// inside the visible part of the tool box, or brought there by the scroll bars around it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QApplication>
#include <QFile>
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

class TestFilterLayout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Scrolls every scroll area around `widget`, the innermost first, so that it shows as far as
    // they can, then says what still hides it, or nothing when all of it shows.
    static QString hiddenBy(QWidget *widget, QWidget *window)
    {
        for (QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(widget, 0, 0);
        }
        QCoreApplication::processEvents();
        if (!widget->isVisibleTo(window))
            return QStringLiteral("not shown");
        if (widget->width() < widget->minimumSizeHint().width() || widget->height() < widget->minimumSizeHint().height())
            return QStringLiteral("squeezed to %1 x %2").arg(widget->width()).arg(widget->height());
        QRect rect = widget->rect();
        for (QWidget *child = widget; child != window; child = child->parentWidget()) {
            rect.translate(child->pos());
            QWidget *parent = child->parentWidget();
            if (!parent->rect().contains(rect))
                return QStringLiteral("cut off by %1 (%2)").arg(QLatin1String(parent->metaObject()->className()), parent->objectName());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        qputenv("TAVRICK_DB_DIR", m_dir.filePath("db").toUtf8());
    }

    void everyControlIsWithinReach_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("column");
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
        csv.write("full_text,retweet_count,created_at,user_id\nhello,3,2020-01-02 03:04:05,42\n");
        csv.close();
        FileIOGUI::setDialogHook([&csv](const FileIOGUI::DialogRequest &) { return QStringList{csv.fileName()}; });
        MainWindow window;
        window.setMessageSink([](const QString &, const QString &text) { QFAIL(qPrintable(text)); });
        window.openFiles(QStringLiteral("Target"));
        window.waitForLoad();
        FileIOGUI::setDialogHook({});
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *toolBox = window.findChild<QToolBox *>(QStringLiteral("toolBox"));
        auto *panel = qobject_cast<FilterMain *>(toolBox->currentWidget());
        QVERIFY(panel);
        const QList<QListWidgetItem *> items = panel->listWidgetDataType()->findItems(column, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        panel->listWidgetDataType()->setCurrentItem(items.first());
        panel->setFilterSet();
        QCoreApplication::processEvents();
        // TAVRICK_LAYOUT_SHOTS=folder keeps a picture of each case, to look at by eye.
        if (const QString shots = qEnvironmentVariable("TAVRICK_LAYOUT_SHOTS"); !shots.isEmpty())
            window.grab().save(QStringLiteral("%1/%2x%3-%4.png").arg(shots).arg(size.width()).arg(size.height()).arg(column));

        QCOMPARE(window.size(), size); // the window fits: nothing in it asks for more

        QList<QWidget *> controls;
        for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
            if (!qobject_cast<QAbstractItemView *>(button->parentWidget())) // a table's own corner button
                controls << button;
        }
        for (QAbstractSpinBox *box : panel->findChildren<QAbstractSpinBox *>())
            controls << box;
        for (QLineEdit *field : panel->findChildren<QLineEdit *>()) {
            if (!qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
                controls << field;
        }
        for (QAbstractItemView *view : panel->currentFilterWidget()->findChildren<QAbstractItemView *>()) {
            if (!qobject_cast<QAbstractItemView *>(view->parentWidget())) // not a table's own header
                controls << view;
        }
        controls << panel->listWidgetDataType();
        QVERIFY(controls.size() > 5);
        for (QWidget *control : std::as_const(controls)) {
            const QString hidden = hiddenBy(control, &window);
            QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3")
                                                      .arg(QLatin1String(control->metaObject()->className()),
                                                           control->objectName(), hidden)));
        }
    }
};

QTEST_MAIN(TestFilterLayout)
#include "tst_FilterLayout.moc"
