// SPDX-License-Identifier: GPL-3.0-or-later
// The plot window: drawing, the legend's place, the view history and saving the figure.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <qcustomplot.h>

#include "PlotOptionsDialog.h"
#include "PlotWindow.h"

// Each slot builds its own PlotWindow and inspects the QCustomPlot canvas and the named toolbar
// actions directly.
class TestPlotWindow : public QObject
{
    Q_OBJECT

private:
    // Looks up a toolbar action by its object name. It returns null when no action has that name,
    // so a renamed action makes the caller crash rather than fail.
    static QAction *action(PlotWindow &window, const char *name)
    {
        return window.navigationToolBar()->findChild<QAction *>(QLatin1String(name));
    }

private slots:
    // The second graph takes cycle colour 1 at alpha 128. Worked ranges: x spans 0..100, and 5% of
    // 100 is 5, giving -5..105. y spans 10..30, and 5% of 20 is 1, giving 9..31.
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
        // The window must be shown and exposed so the axis rect has real pixel geometry against
        // which the legend's corner is chosen.
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Points crowd the upper right and upper left: the legend goes to the lower left.
        QVector<double> x, y;
        for (int i = 0; i <= 100; ++i) {
            x << i;
            // The first line sits near the top at both ends and dips slightly in the middle, and
            // the second line runs along y = 0. That leaves the middle of the right side free.
            y << ((i < 30 || i > 70) ? 100 : 95);
        }
        window.plot(x, y);
        window.plot({0, 100}, {0, 0});
        window.legend({"a", "b"});
        QCustomPlot *plot = window.canvas();
        QVERIFY(plot->legend->visible());
        QCOMPARE(plot->legend->itemCount(), 2);
        QCOMPARE(qobject_cast<QCPPlottableLegendItem *>(plot->legend->item(0))->plottable()->name(), QStringLiteral("a"));
        // The legend is expected at the vertical middle of the right edge.
        QCOMPARE(plot->axisRect()->insetLayout()->insetAlignment(0), Qt::AlignVCenter | Qt::AlignRight);
        // An empty name list hides the legend again.
        window.legend({});
        QVERIFY(!plot->legend->visible());
    }

    void backAndForwardWalkTheViews()
    {
        PlotWindow window;
        window.plot({0, 100}, {0, 10});
        QCustomPlot *plot = window.canvas();
        const QCPRange home = plot->xAxis->range();
        // Right after the first plot the history holds only the home view, so Back has nowhere to
        // go.
        QVERIFY(!action(window, "actionBack")->isEnabled());
        plot->xAxis->setRange(20, 40);
        // recordView turns the 20..40 range into a settled step of the history.
        window.recordView();
        plot->xAxis->setRange(25, 30);
        // While a view is unsettled, plottables are drawn without antialiasing to keep frames
        // fast.
        QVERIFY(plot->notAntialiasedElements().testFlag(QCP::aePlottables)); // fast frames while moving
        // Back first records the unsettled 25..30 view and only then steps back. This leaves the
        // history as home, 20..40, 25..30, and restores antialiasing.
        action(window, "actionBack")->trigger(); // records the unsettled view first
        QVERIFY(!plot->notAntialiasedElements().testFlag(QCP::aePlottables));
        QCOMPARE(plot->xAxis->range(), QCPRange(20, 40));
        action(window, "actionBack")->trigger();
        QCOMPARE(plot->xAxis->range(), home);
        // Two Forward steps from home pass 20..40 and reach the recorded 25..30.
        action(window, "actionForward")->trigger();
        action(window, "actionForward")->trigger();
        QCOMPARE(plot->xAxis->range(), QCPRange(25, 30));
        action(window, "actionResetView")->trigger();
        QCOMPARE(plot->xAxis->range(), home);
        // After Reset, Back is still enabled, so the reset did not simply move to the start of the
        // history.
        QVERIFY(action(window, "actionBack")->isEnabled());
    }

    // A zoom rectangle and a pan are each a step of the history as soon as the button comes up.
    void zoomRectanglesAndPansAreSteps_data()
    {
        QTest::addColumn<bool>("zoom");
        QTest::newRow("zoom rectangle") << true;
        QTest::newRow("pan") << false;
    }

    void zoomRectanglesAndPansAreSteps()
    {
        QFETCH(bool, zoom);
        PlotWindow window;
        // A plain numeric x axis keeps the drag arithmetic independent of date ticks.
        window.setDateAxis(false);
        window.resize(640, 480);
        window.plot({0, 100}, {0, 10});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCustomPlot *plot = window.canvas();
        const QCPRange home = plot->xAxis->range();
        action(window, zoom ? "actionZoom" : "actionPan")->setChecked(true);
        const QRect area = plot->axisRect()->rect();
        // The drag runs from a quarter of the area up-left of the centre to an eighth down-right.
        // For an area 400 by 300, that is from (-100, -75) to (+50, +37) relative to the centre.
        const QPoint from = area.center() - QPoint(area.width() / 4, area.height() / 4);
        const QPoint to = area.center() + QPoint(area.width() / 8, area.height() / 8);
        // The press carries the button. The move has no triggering button but reports the left
        // button held. The release reports no buttons held. Together this is the state sequence of
        // a real drag.
        QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        QApplication::sendEvent(plot, &move);
        QApplication::sendEvent(plot, &release);
        // Lets any work queued by the release run before the ranges are read.
        QCoreApplication::processEvents();
        const QCPRange moved = plot->xAxis->range();
        QVERIFY(moved != home);
        // Only a zoom rectangle must shrink the range; a pan may keep its size.
        if (zoom)
            QVERIFY(moved.size() < home.size());
        QVERIFY(action(window, "actionBack")->isEnabled());
        action(window, "actionBack")->trigger();
        QCOMPARE(plot->xAxis->range(), home);
        QVERIFY(action(window, "actionForward")->isEnabled());
        action(window, "actionForward")->trigger();
        QCOMPARE(plot->xAxis->range(), moved);
    }

    // The options dialog edits what the saved figure shows: titles, limits, scales, lines, legend, margins.
    void optionsAreAppliedBeforeSaving()
    {
        QTemporaryDir dir;
        PlotWindow window;
        window.resize(640, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The x values are Unix seconds one day apart. The dialog's 2018-10-10 UTC maps to
        // 1539129600, as checked further down.
        window.plot({1539129600, 1539216000, 1539302400}, {1, 5, 20});
        window.plot({1539129600, 1539216000, 1539302400}, {2, 3, 4});
        window.legend({"alpha", "beta"});
        window.labels("DateTime", "Frequency");

        action(window, "actionOptions")->trigger();
        // The dialog is found as a child of the window, so Options must parent it to the window.
        auto *dialog = window.findChild<PlotOptionsDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->findChild<QLineEdit *>("lineEditXTitle")->setText("Day");
        dialog->findChild<QLineEdit *>("lineEditYTitle")->setText("Posts");
        dialog->findChild<QDateTimeEdit *>("dateTimeEditXMin")->setDateTime(QDateTime(QDate(2018, 10, 10), QTime(0, 0), Qt::UTC));
        dialog->findChild<QDateTimeEdit *>("dateTimeEditXMax")->setDateTime(QDateTime(QDate(2018, 10, 11), QTime(0, 0), Qt::UTC));
        QVERIFY(!dialog->findChild<QComboBox *>("comboBoxXScale")->isEnabled()); // a date axis stays linear
        // Index 1 of the y scale box selects logarithmic, as the scale-type check below confirms.
        dialog->findChild<QComboBox *>("comboBoxYScale")->setCurrentIndex(1);
        dialog->findChild<QDoubleSpinBox *>("doubleSpinBoxYMin")->setValue(0);
        dialog->findChild<QDoubleSpinBox *>("doubleSpinBoxYMax")->setValue(100);
        // Index 1 of the line box picks the second graph. Only graph 1 then gets width 3 and,
        // through style index 1, a dashed pen, while graph 0 keeps width 1.
        dialog->findChild<QComboBox *>("comboBoxLine")->setCurrentIndex(1);
        dialog->findChild<QDoubleSpinBox *>("doubleSpinBoxWidth")->setValue(3);
        dialog->findChild<QComboBox *>("comboBoxStyle")->setCurrentIndex(1);
        // The legend box is indexed by the LegendPlace enum value, so its entries must follow the
        // enum's order.
        dialog->findChild<QComboBox *>("comboBoxLegend")->setCurrentIndex(int(PlotOptions::LegendPlace::LowerLeft));
        // Automatic margins are switched off so the fixed left margin of 90 takes effect.
        dialog->findChild<QCheckBox *>("checkBoxAutoMargins")->setChecked(false);
        dialog->findChild<QSpinBox *>("spinBoxMarginLeft")->setValue(90);
        // Apply changes the plot while the dialog stays open, so the same dialog is edited again
        // below.
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Apply)->click();

        QCustomPlot *plot = window.canvas();
        QCOMPARE(plot->xAxis->label(), QStringLiteral("Day"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("Posts"));
        // The maximum of 2018-10-11 is 86400 seconds after the minimum, giving 1539216000.
        QCOMPARE(plot->xAxis->range(), QCPRange(1539129600, 1539216000));
        QCOMPARE(plot->yAxis->scaleType(), QCPAxis::stLogarithmic);
        // The requested minimum of 0 cannot stand on a logarithmic axis, so only a positive lower
        // bound is required.
        QVERIFY(plot->yAxis->range().lower > 0); // a logarithmic axis starts above zero
        QCOMPARE(plot->yAxis->range().upper, 100.0);
        QCOMPARE(plot->graph(1)->pen().widthF(), 3.0);
        QCOMPARE(plot->graph(1)->pen().style(), Qt::DashLine);
        QCOMPARE(plot->graph(0)->pen().widthF(), 1.0);
        QCOMPARE(plot->axisRect()->insetLayout()->insetAlignment(0), Qt::AlignBottom | Qt::AlignLeft);
        QCOMPARE(int(plot->axisRect()->autoMargins()), int(QCP::msNone));
        QCOMPARE(plot->axisRect()->margins().left(), 90);
        QVERIFY(action(window, "actionBack")->isEnabled()); // new limits are a step of the history
        QCOMPARE(window.options().x.title, QStringLiteral("Day"));

        // OK applies too and closes; the figure is saved as it is shown.
        dialog->findChild<QLineEdit *>("lineEditYTitle")->setText("Count");
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(plot->yAxis->label(), QStringLiteral("Count"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(window.saveFigure(dir.filePath("f.png")));
        const QImage png(dir.filePath("f.png"));
        // The PNG is expected to be exactly as large as the canvas widget.
        QCOMPARE(png.size(), plot->size());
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
        // The file dialog is replaced by a chooser that hands out png, svg and pdf paths in turn.
        // The format follows the chosen extension. If the offered filters ever lacked "*.svg", it
        // would return an empty name and no file would be written.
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
        // An unknown extension makes saveFigure return false and leaves no file behind.
        QVERIFY(!window.saveFigure(dir.filePath("f.gif")));
        QVERIFY(!QFile::exists(dir.filePath("f.gif")));
    }

    void theReadOutShowsDateAndValue()
    {
        PlotWindow window;
        window.resize(640, 480);
        // x runs over two days and y over 0..10, so the axis-rect centre lies near 1539216000
        // (2018-10-11) and y 5.
        window.plot({1539129600, 1539302400}, {0, 10});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCustomPlot *plot = window.canvas();
        const QPoint middle = plot->axisRect()->rect().center();
        QMouseEvent move(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        // Only the "x=2018-10-1" prefix is checked, and y may read 5 or 4. This tolerates the
        // centre pixel landing slightly off the midpoint.
        QVERIFY(window.readOut().startsWith("x=2018-10-1"));
        QVERIFY(window.readOut().contains("y=5") || window.readOut().contains("y=4"));
        window.setDateAxis(false);
        QApplication::sendEvent(plot, &move);
        // Without the date axis, x is shown as a number whose text starts "1.5392" instead of the
        // full integer 1539216000.
        QVERIFY(window.readOut().startsWith("x=1.5392"));
    }
};

QTEST_MAIN(TestPlotWindow)
#include "tst_PlotWindow.moc"
