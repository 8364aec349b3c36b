// SPDX-License-Identifier: GPL-3.0-or-later
// The filter report from the window's menu: its figures are the window's own counters.
#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBox>
#include <QtTest>

#include <memory>

#include "FileIOGUI.h"
#include "FilterChainFixture.h"
#include "FilterMain.h"
#include "FilterReportDialog.h"
#include "FilterSearchFeedback.h"
#include "MainWindow.h"
#include "TextSearchFilterWidget.h"

// init and cleanup give each test a new temporary folder and window, so no database state carries
// over.
class TestFilterReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    // Set by the test only after loading, once the window has filled the tool box.
    QToolBox *m_toolBox = nullptr;

    // key: ta tb tc
    static QByteArray data()
    {
        // Rows are keyed 1 to 5 in order; each column holds its own term (x, y or z) or n.
        return "ta,tb,tc\n"
               "x,y,n\n"   // 1
               "x,n,n\n"   // 2
               "n,y,z\n"   // 3
               "n,n,z\n"   // 4
               "x,y,z\n";  // 5
    }

    FilterMain *panel(int index) { return qobject_cast<FilterMain *>(m_toolBox->widget(index)); }

    // Chooses a column on a panel and searches it for `text`.
    void search(int index, int column, const QString &text) { FilterChainFixture::search(m_toolBox, index, column, text); }

    // Trimmed text of a named label; the label must exist, since findChild's result is used
    // unchecked.
    QString label(QObject *in, const char *name) { return in->findChild<QLabel *>(QLatin1String(name))->text().trimmed(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("TAVRICK_DB_DIR", m_dir->filePath("db").toUtf8());
        m_window = std::make_unique<MainWindow>();
        // Discards window messages, so errors show only through the checks.
        m_window->setMessageSink([](const QString &, const QString &) {});
    }

    void cleanup()
    {
        // The window is destroyed before the hook is cleared and before the folder holding its
        // database is removed.
        FilterSearchFeedback::setMessageSink({});
        m_window.reset();
        FileIOGUI::setDialogHook({});
        m_dir.reset();
    }

    void figuresEqualTheCounters()
    {
        QFile f(m_dir->filePath("data.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data());
        f.close();
        FileIOGUI::setDialogHook([path = f.fileName()](const FileIOGUI::DialogRequest &) { return QStringList{path}; });
        m_window->openFiles(QStringLiteral("Target"));
        m_window->waitForLoad();
        m_toolBox = m_window->findChild<QToolBox *>("toolBox");

        // Two groups: ta = x and tb = y (keys 1, 5), then tc = z (keys 3, 4, 5).
        search(0, 0, "x");
        // Worked through: group one is ta = x (rows 1, 2, 5) and tb = y (rows 1, 3, 5), giving 1
        // and 5; group two is tc = z, giving 3, 4 and 5. Their union, 1, 3, 4 and 5, makes 4 of 5
        // rows, which is 80%.
        QVERIFY(m_window->addToolBoxFilter("SubFilter"));
        search(1, 1, "y");
        QVERIFY(m_window->addToolBoxFilter("Filter"));
        search(2, 2, "z");
        // Applies the chain and waits until the counters in the labels are final.
        m_window->filterData();
        m_window->waitForJob();

        m_window->findChild<QAction *>("actionFilter_Report")->trigger();
        auto *dialog = m_window->findChild<FilterReportDialog *>("filterReportDialog");
        QVERIFY(dialog);
        dialog->waitForReport();
        QVERIFY(dialog->report());
        const FilterReport &report = *dialog->report();

        QCOMPARE(QString::number(report.filteredRows), label(m_window.get(), "labelFilteredTotalHits"));
        QCOMPARE(QString::number(report.percentage), label(m_window.get(), "labelFilteredPercent"));
        QCOMPARE(report.inputRows, qint64(5));
        QCOMPARE(report.panels.size(), 3);
        const QStringList terms{"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            const FilterReport::Panel &p = report.panels.at(i);
            QCOMPARE(QString::number(p.hits), label(panel(i)->currentFilterWidget(), "labelHits"));
            QCOMPARE(p.column, panel(i)->dataType());
            QCOMPARE(p.kind, QStringLiteral("text"));
            // Each panel's settings hold the pair ("terms", its search text).
            QVERIFY(p.settings.contains({QStringLiteral("terms"), terms.at(i)}));
            QVERIFY(p.note.isEmpty());
        }
        // Panel 1 joins panel 0's group instead of starting one.
        QCOMPARE(report.panels.at(1).opensGroup, false);
        QCOMPARE(report.groups.size(), 2);
        QCOMPARE(report.groups.at(0).choice, QStringLiteral("1_FilterName"));
        QCOMPARE(report.groups.at(0).rows, qint64(2));
        QCOMPARE(report.groups.at(1).rows, qint64(3));
        QCOMPARE(report.load.files.size(), 1);
        QCOMPARE(report.load.files.first().rowsLoaded, qint64(5));
        QCOMPARE(report.load.files.first().sha256,
                 QString::fromLatin1(QCryptographicHash::hash(data(), QCryptographicHash::Sha256).toHex()));
        const QString shown = dialog->findChild<QTextBrowser *>("textBrowserReport")->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("Filtered rows: 4 (80%)")), qPrintable(shown));

        // A search changed after Apply: the report says the chain keeps another number now.
        search(2, 2, "n");
        // tc = n now keeps rows 1 and 2, but filteredRows stays at 4 because the filter was not
        // applied again.
        dialog->refresh();
        dialog->waitForReport();
        QVERIFY(dialog->report());
        QCOMPARE(dialog->report()->filteredRows, qint64(4));
        QCOMPARE(dialog->report()->chainRows, qint64(3)); // keys 1, 5 and 1, 2
        QVERIFY(dialog->findChild<QTextBrowser *>("textBrowserReport")->toPlainText().contains(QStringLiteral("keeps 3 rows")));
        dialog->close();
    }
};

QTEST_MAIN(TestFilterReport)
#include "tst_FilterReport.moc"
