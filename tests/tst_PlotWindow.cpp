// SPDX-License-Identifier: GPL-3.0-or-later
// The plot window: drawing, the legend's place, the view history and saving the figure.
#include <QAction>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <qcustomplot.h>

#include "PlotWindow.h"

class TestPlotWindow : public QObject
{
    Q_OBJECT

private:
    static QAction *action(PlotWindow &window, const char *name)
    {
        return window.navigationToolBar()->findChild<QAction *>(QLatin1String(name));
    }

private slots:
    void linesTakeTheCycleAtHalfOpacityWithFivePercentMargins()
    {
        PlotWindow window;
        window.plot({0, 100}, {10, 20});
        window.plot({0, 100}, {20, 30});
        QCustomPlot *plot = window.canvas();
        QCOMPARE(plot->graphCount(), 2);
        QCOMPARE(plot->graph(1)->pen().color().rgb(), PlotWindow::cycleColor(1).rgb());
        QCOMPARE(plot->graph(1)->pen().color().alpha(), 128);
        QCOMPARE(plot->xAxis->range().lower, -5.0);
        QCOMPARE(plot->xAxis->range().upper, 105.0);
        QCOMPARE(plot->yAxis->range().lower, 9.0);
        QCOMPARE(plot->yAxis->range().upper, 31.0);
    }

    void theLegendAvoidsTheData()
    {
        PlotWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Points crowd the upper right and upper left: the legend goes to the lower left.
        QVector<double> x, y;
        for (int i = 0; i <= 100; ++i) {
            x << i;
            y << ((i < 30 || i > 70) ? 100 : 95);
        }
        window.plot(x, y);
        window.plot({0, 100}, {0, 0});
        window.legend({"a", "b"});
        QCustomPlot *plot = window.canvas();
        QVERIFY(plot->legend->visible());
        QCOMPARE(plot->legend->itemCount(), 2);
        QCOMPARE(qobject_cast<QCPPlottableLegendItem *>(plot->legend->item(0))->plottable()->name(), QStringLiteral("a"));
        QCOMPARE(plot->axisRect()->insetLayout()->insetAlignment(0), Qt::AlignVCenter | Qt::AlignRight);
        window.legend({});
        QVERIFY(!plot->legend->visible());
    }

    void backAndForwardWalkTheViews()
    {
        PlotWindow window;
        window.plot({0, 100}, {0, 10});
        QCustomPlot *plot = window.canvas();
        const QCPRange home = plot->xAxis->range();
        QVERIFY(!action(window, "actionBack")->isEnabled());
        plot->xAxis->setRange(20, 40);
        window.recordView();
        plot->xAxis->setRange(25, 30);
        QVERIFY(plot->notAntialiasedElements().testFlag(QCP::aePlottables)); // fast frames while moving
        action(window, "actionBack")->trigger(); // records the unsettled view first
        QVERIFY(!plot->notAntialiasedElements().testFlag(QCP::aePlottables));
        QCOMPARE(plot->xAxis->range(), QCPRange(20, 40));
        action(window, "actionBack")->trigger();
        QCOMPARE(plot->xAxis->range(), home);
        action(window, "actionForward")->trigger();
        action(window, "actionForward")->trigger();
        QCOMPARE(plot->xAxis->range(), QCPRange(25, 30));
        action(window, "actionResetView")->trigger();
        QCOMPARE(plot->xAxis->range(), home);
        QVERIFY(action(window, "actionBack")->isEnabled());
    }

    void theToolBarSavesPngPdfAndSvg()
    {
        QTemporaryDir dir;
        PlotWindow window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.plot({1539129600, 1539216000, 1539302400}, {1, 0, 1});
        window.labels("DateTime", "Frequency");
        QStringList answers{dir.filePath("f.png"), dir.filePath("f.svg"), dir.filePath("f.pdf")};
        window.setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &filters) {
            return filters.contains("*.svg") ? answers.takeFirst() : QString();
        });
        for (int i = 0; i < 3; ++i)
            action(window, "actionSaveFigure")->trigger();
        const QImage png(dir.filePath("f.png"));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() >= 500);
        QFile svg(dir.filePath("f.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        QVERIFY(text.contains("<svg"));
        QVERIFY(text.contains("Frequency") || text.contains("<path"));
        QFile pdf(dir.filePath("f.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(!window.saveFigure(dir.filePath("f.gif")));
        QVERIFY(!QFile::exists(dir.filePath("f.gif")));
    }

    void theReadOutShowsDateAndValue()
    {
        PlotWindow window;
        window.resize(640, 480);
        window.plot({1539129600, 1539302400}, {0, 10});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCustomPlot *plot = window.canvas();
        const QPoint middle = plot->axisRect()->rect().center();
        QMouseEvent move(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QVERIFY(window.readOut().startsWith("x=2018-10-1"));
        QVERIFY(window.readOut().contains("y=5") || window.readOut().contains("y=4"));
        window.setDateAxis(false);
        QApplication::sendEvent(plot, &move);
        QVERIFY(window.readOut().startsWith("x=1.5392"));
    }
};

QTEST_MAIN(TestPlotWindow)
#include "tst_PlotWindow.moc"
