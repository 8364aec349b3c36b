// SPDX-License-Identifier: GPL-3.0-or-later
// The network dialog over a real filter chain: the menu entry, remembered settings, warnings, the
// network of a group's last panel, the preview and the save.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBox>
#include <QtTest>

#include <qcustomplot.h>

#include <memory>

#include "ExportGraph.h"
#include "FilterChainFixture.h"
#include "FilterMain.h"
#include "Global.h"
#include "MainWindow.h"
#include "NetworkPlottable.h"
#include "PlotWindow.h"
#include "WidgetPairList.h"

namespace {

// Selects, in the pair list's left list, every entry whose text is in texts, then moves them
// across with addValues. A text must match an entry exactly, such as "1_alpha", for that entry to
// be picked.
void pick(WidgetPairList *pair, const QStringList &texts)
{
    auto *in = pair->findChild<QListWidget *>(QStringLiteral("listWidgetIn"));
    // The old selection is cleared first, so only this call's texts are added and nothing still
    // selected from an earlier pick.
    in->clearSelection();
    for (int row = 0; row < in->count(); ++row)
        in->item(row)->setSelected(texts.contains(in->item(row)->text()));
    pair->addValues();
}

// Returns the first plottable on the window's canvas that is a NetworkPlottable, or null when the
// canvas holds none. dynamic_cast skips plottables of any other kind.
NetworkPlottable *networkOf(PlotWindow *window)
{
    QCustomPlot *canvas = window->canvas();
    for (int i = 0; i < canvas->plottableCount(); ++i) {
        if (auto *network = dynamic_cast<NetworkPlottable *>(canvas->plottable(i)))
            return network;
    }
    return nullptr;
}

// Collects the node labels in the order drawnNodes gives them, so comparing the result with a list
// also checks that order.
QStringList labelsOf(const NetworkPlottable *network)
{
    QStringList labels;
    for (const NetworkPlottable::DrawnNode &node : network->drawnNodes())
        labels << node.label;
    return labels;
}

} // namespace

// Drives an ExportGraph dialog over a FilterChainFixture. The message box and the file chooser are
// swapped for lambdas that record into the fields below, so no step waits on a user.
class TestExportGraph : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FilterChainFixture> m_fx;
    std::unique_ptr<ExportGraph> m_dialog;
    // Each message the dialog shows, recorded as "title: text".
    QStringList m_messages;
    // A flat record of chooser calls with three entries per call: caption, start path and filter
    // string. So value(0) to value(2) describe the first call.
    QStringList m_saveRequests;
    // The path the chooser hands back; init clears it before each test.
    QString m_saveAnswer;

    // One group: Filter "alpha" keeps the rows whose place is y, SubFilter "beta" those whose user
    // is u1. Only beta's rows make the network: (u1, m1) twice, never u2.
    void open()
    {
        // Columns count from 0: user is 0, mention 1, place 2.
        m_fx->loadCsv("user,mention,place\nu1,m1,x\nu1,m1,y\nu2,m1,y\n");
        // Panel 0 becomes alpha on column 2 with value y, so rows two and three pass it.
        m_fx->setUpPanel(0, QStringLiteral("alpha"), 2, QStringLiteral("y"));
        // beta, on column 0 with u1, then leaves only the second row, u1,m1,y.
        m_fx->addPanel(QStringLiteral("SubFilter"), QStringLiteral("beta"), 0, QStringLiteral("u1"));
        m_dialog = makeDialog();
    }

    std::unique_ptr<ExportGraph> makeDialog()
    {
        // The third argument is the folder the chooser starts in. saveWritesTheGroupsNetwork
        // expects the start path to be this folder joined with the default file name.
        auto dialog = std::make_unique<ExportGraph>(m_fx->window()->dbHelper(), m_fx->toolBox(), m_fx->filePath(QString()));
        dialog->setMessageSink([this](const QString &title, const QString &text) { m_messages << title + ": " + text; });
        // The parent widget is ignored. The other arguments are recorded, and m_saveAnswer is
        // handed back as the chosen path.
        dialog->setSaveFileChooser([this](QWidget *, const QString &caption, const QString &start, const QString &filters) {
            m_saveRequests << caption << start << filters;
            return m_saveAnswer;
        });
        return dialog;
    }

    // Finds a dialog child by object name. A missing one stops the whole run through qFatal,
    // naming the widget, instead of failing later on a null pointer.
    template<typename T>
    T *child(const char *name)
    {
        T *found = m_dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    // "save" is not an object name: it stands for the Save button of buttonBox. Any other text
    // must be the name of a QPushButton child.
    void click(const char *what)
    {
        if (QByteArray(what) == "save")
            child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Save)->click();
        else
            child<QPushButton>(what)->click();
    }

private slots:
    // Each test function starts on a fresh fixture with empty records, so messages and chooser
    // calls never carry over from one test to the next.
    void init()
    {
        m_fx = std::make_unique<FilterChainFixture>();
        m_messages.clear();
        m_saveRequests.clear();
        m_saveAnswer.clear();
    }

    void cleanup()
    {
        // The dialog is destroyed before the fixture, since it was built over the fixture's db
        // helper and tool box.
        m_dialog.reset();
        m_fx.reset();
        // The dialog writes its choices into these globals as they change, and each new dialog
        // reads them back. Resetting them puts the next test on relationship 1 from user to user,
        // with multigraph off and labels shown.
        Global::ExportGraph::currentSourceIndexes = {1, 0, 0};
        Global::ExportGraph::currentTargetIndexes = {1, 0, 0};
        Global::ExportGraph::multiGraph = false;
        Global::ExportGraph::showLabels = true;
    }

    void menuEntryKeepsOneDialogUntilReset()
    {
        m_fx->loadCsv("user,mention\nu1,m1\n");
        QAction *entry = m_fx->window()->findChild<QAction *>(QStringLiteral("actionExport_Graph"));
        entry->trigger();
        auto *first = m_fx->window()->findChild<ExportGraph *>();
        QVERIFY(first && first->isVisible() && first->isModal());
        QCOMPARE(first->windowTitle(), QStringLiteral("Export Graph (Network) Data"));
        // Two CSV columns give two entries in the left list.
        QCOMPARE(first->findChild<QListWidget *>(QStringLiteral("listWidgetIn"))->count(), 2);
        first->hide();
        // A second trigger after hiding reuses the same dialog object rather than making another.
        entry->trigger();
        QCOMPARE(m_fx->window()->findChild<ExportGraph *>(), first);
        // A QPointer turns null once its object is deleted, which the last check relies on.
        QPointer<ExportGraph> kept(first);
        // Loading another CSV deletes the dialog.
        m_fx->loadCsv("user,mention\nu2,m2\n");
        QVERIFY(kept.isNull());
    }

    void settingsAreRememberedAndRestored()
    {
        open();
        // Relationship 1 starts on the first column at both ends; the refill itself stores nothing.
        QCOMPARE(child<QComboBox>("comboBoxSourceNode1")->currentText(), QStringLiteral("user"));
        QCOMPARE(child<QComboBox>("comboBoxTargetNode1")->currentText(), QStringLiteral("user"));
        // Relationship 2 has no column yet: its source selector sits on index 0.
        QCOMPARE(child<QComboBox>("comboBoxSourceNode2")->currentIndex(), 0);
        // In these selectors index 1 is user, index 2 is mention (the reopened dialog shows it)
        // and index 3 is place.
        child<QComboBox>("comboBoxTargetNode1")->setCurrentIndex(2);
        child<QComboBox>("comboBoxSourceNode3")->setCurrentIndex(3);
        child<QCheckBox>("checkBoxUseMultiGraph")->setChecked(true);
        child<QRadioButton>("radioButtonHideLabels")->setChecked(true);
        // Changes reach the globals at once, with one entry per relationship. The target of
        // relationship 1 becomes 2, and the source of relationship 3 becomes 3.
        QCOMPARE(Global::ExportGraph::currentTargetIndexes, (QList<int>{2, 0, 0}));
        QCOMPARE(Global::ExportGraph::currentSourceIndexes, (QList<int>{1, 0, 3}));
        QVERIFY(Global::ExportGraph::multiGraph);
        QVERIFY(!Global::ExportGraph::showLabels);
        // An index beyond the columns leaves the selector without an entry.
        Global::ExportGraph::currentSourceIndexes = {1, 0, 9};
        // The new dialog reads the globals back; replacing m_dialog deletes the old one.
        m_dialog = makeDialog();
        QCOMPARE(child<QComboBox>("comboBoxTargetNode1")->currentText(), QStringLiteral("mention"));
        QCOMPARE(child<QComboBox>("comboBoxSourceNode3")->currentIndex(), -1);
        QVERIFY(child<QCheckBox>("checkBoxUseMultiGraph")->isChecked());
        QVERIFY(child<QRadioButton>("radioButtonHideLabels")->isChecked());
        // Reading an out-of-range index does not write -1 back: the stored 9 stays.
        QCOMPARE(Global::ExportGraph::currentSourceIndexes, (QList<int>{1, 0, 9}));
    }

    void warnings()
    {
        open();
        // With no filter group picked, preview and save each give the same warning, one per click.
        click("pushButtonPreview");
        click("save");
        QCOMPARE(m_messages, (QStringList{"Warning: No filter columns selected", "Warning: No filter columns selected"}));
        // A pick whose Filter panel was renamed since resolves to no panel.
        pick(child<WidgetPairList>("widgetPairListFilters"), {"1_alpha"});
        // Panel 0 is renamed to gamma after "1_alpha" was picked.
        m_fx->panel(0)->findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(QStringLiteral("gamma"));
        m_messages.clear();
        click("save");
        QCOMPARE(m_messages, QStringList{"Warning: The Graph data could not be generated."});
        // The failure comes before the chooser is called, so no path is asked for.
        QVERIFY(m_saveRequests.isEmpty());
    }

    // The group's last panel gives the rows, its Filter panel the label.
    void saveWritesTheGroupsNetwork()
    {
        open();
        // The target of relationship 1 becomes mention (index 2), so edges run from user to
        // mention.
        child<QComboBox>("comboBoxTargetNode1")->setCurrentIndex(2);
        // With this box checked, the source end is written under the filter group's name. Below,
        // node 1 carries the label alpha where u1 would be, and its edge 1 -> 0 leads to m1.
        child<QCheckBox>("checkBoxFLabelS1")->setChecked(true);
        pick(child<WidgetPairList>("widgetPairListFilters"), {"1_alpha"});
        const QString folder = m_fx->filePath(QStringLiteral("out"));
        // The chosen file's folder is created first so the write has somewhere to go.
        QVERIFY(QDir().mkpath(folder));
        // The .gv extension selects the DOT form checked below.
        m_saveAnswer = folder + QStringLiteral("/net.gv");
        click("save");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_saveRequests.value(0), QStringLiteral("Export graph data"));
        // The start path is the folder given at construction, joined with the default name.
        QCOMPARE(m_saveRequests.value(1), QDir(m_fx->filePath(QString())).filePath(QStringLiteral("tavrick_graph")));
        QVERIFY(m_saveRequests.value(2).startsWith(QStringLiteral("DOT graph description language (*.gv)")));
        // A written file accepts the dialog, and exportFolder then holds the folder of the chosen
        // file.
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_dialog->exportFolder(), folder);
        QFile file(m_saveAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The graph is strict and directed, with multigraph off. Only u1,m1,y passes both panels,
        // so a single edge joins the alpha node to m1.
        QCOMPARE(file.readAll(), QByteArray("strict digraph {\n"
                                            "0 [color=\"#ff0000\", label=m1, size=50];\n"
                                            "1 [color=\"#00ffff\", label=alpha, size=50];\n"
                                            "1 -> 0 [color=grey];\n"
                                            "}\n"));
    }

    // A new user's path: the mention preset (retweet disabled, its column not loaded), a date column,
    // a GEXF save; the main window's status bar says what was written.
    void presetNetworkSavedWithTimes()
    {
        // Row 3 has an empty mention list and the date value someday.
        m_fx->loadCsv("id,text,user_screen_name,entities_user_mentions_screen_name,created_at\n"
                      "1,hi,alice,\"[\"\"bob\"\", \"\"carol\"\"]\",Wed Oct 10 20:19:24 +0000 2018\n"
                      "2,hi,alice,\"[\"\"bob\"\"]\",Wed Oct 10 21:00:00 +0000 2018\n"
                      "3,hi,dave,,someday\n");
        // Panel 0 becomes posts, the group that the pick "1_posts" names below.
        m_fx->setUpPanel(0, QStringLiteral("posts"), 1, QString());
        QAction *entry = m_fx->window()->findChild<QAction *>(QStringLiteral("actionExport_Graph"));
        entry->trigger();
        auto *dialog = m_fx->window()->findChild<ExportGraph *>();
        QVERIFY(dialog);
        // This dialog comes from the menu entry, so its chooser and sink are set after it exists.
        // This chooser ignores its arguments.
        dialog->setSaveFileChooser([this](QWidget *, const QString &, const QString &, const QString &) { return m_saveAnswer; });
        dialog->setMessageSink([this](const QString &title, const QString &text) { m_messages << title + ": " + text; });
        auto *presets = dialog->findChild<QComboBox *>(QStringLiteral("comboBoxPreset"));
        // The combo box's item model, in which each preset's item can be disabled and carry a
        // tooltip.
        auto *model = qobject_cast<QStandardItemModel *>(presets->model());
        const int retweet = presets->findData(QStringLiteral("retweet"));
        // The retweet preset needs a column this CSV lacks, so its item is disabled and the
        // tooltip names that column.
        QVERIFY(!model->item(retweet)->isEnabled());
        QCOMPARE(model->item(retweet)->toolTip(), QStringLiteral("Needs the column retweeted_status_user_screen_name"));
        const int mention = presets->findData(QStringLiteral("mention"));
        QVERIFY(model->item(mention)->isEnabled());
        // Relationship 1 is on the starting pick (first column at both ends): the preset takes it. A
        // second preset takes the next empty row.
        presets->setCurrentIndex(mention);
        // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice.
        // It is emitted here to apply the preset.
        emit presets->activated(mention);
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBoxSourceNode1"))->currentText(),
                 QStringLiteral("user_screen_name"));
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("comboBoxTargetNode1"))->currentText(),
                 QStringLiteral("entities_user_mentions_screen_name"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelRelationship1"))->text(),
                 QStringLiteral("Relationship 1 (mention)"));
        // After the preset is applied, the selector returns to index 0, so the same preset can be
        // chosen again.
        QCOMPARE(presets->currentIndex(), 0);
        // Relationship 1 already holds the preset, so this second activation fills relationship 2.
        emit presets->activated(mention);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelRelationship2"))->text(),
                 QStringLiteral("Relationship 2 (mention)"));
        // Edited away from its preset's columns, a row loses the preset's name.
        dialog->findChild<QComboBox *>(QStringLiteral("comboBoxTargetNode2"))->setCurrentIndex(0);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelRelationship2"))->text(),
                 QStringLiteral("Relationship 2"));
        dialog->findChild<QComboBox *>(QStringLiteral("comboBoxTimeColumn"))->setCurrentText(QStringLiteral("created_at"));
        pick(dialog->findChild<WidgetPairList *>(QStringLiteral("widgetPairListFilters")), {"1_posts"});
        m_saveAnswer = m_fx->filePath(QStringLiteral("mentions.gexf"));
        // Through the window, Save hands its work to a job and returns before the file is written.
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        // The window's save is a job: built and written on its thread, then confirmed.
        m_fx->window()->waitForJob();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        // Only dave's row has no mention, and it is the one row left out.
        QCOMPARE(m_fx->window()->findChild<QStatusBar *>()->currentMessage(),
                 QStringLiteral("Network saved to mentions.gexf: 4 nodes, 2 edges; 1 rows left out without a source "
                                "or target"));
        QFile file(m_saveAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray gexf = file.readAll();
        QVERIFY(gexf.contains("version=\"1.2\""));
        QVERIFY(gexf.contains("mode=\"dynamic\""));
        // The pair alice to bob occurs in rows 1 and 2. Its edge therefore has weight 2 and spans
        // from row 1's time, 20:19:24, to row 2's, 21:00:00, written without the offset.
        QVERIFY(gexf.contains("label=\"mention\" weight=\"2\" start=\"2018-10-10T20:19:24\" end=\"2018-10-10T21:00:00\""));
    }

    void previewDrawsTheNetwork()
    {
        open();
        // The same user-to-mention relationship as in the save above.
        child<QComboBox>("comboBoxTargetNode1")->setCurrentIndex(2);
        pick(child<WidgetPairList>("widgetPairListFilters"), {"1_alpha"});
        click("pushButtonPreview");
        // The layout runs on a thread of its own; the window comes when it is done.
        QTRY_VERIFY(m_dialog->plotWindow());
        QPointer<PlotWindow> window = m_dialog->plotWindow();
        // The preview window is shown modal once it exists.
        QVERIFY(window && window->isVisible() && window->isModal());
        NetworkPlottable *network = networkOf(window);
        QVERIFY(network);
        // Only u1,m1,y passes both panels, so the nodes are m1 and u1, in that drawing order, with
        // one edge between them.
        QCOMPARE(labelsOf(network), (QStringList{"m1", "u1"}));
        QCOMPARE(network->drawnEdges().size(), size_t(1));
        // Directed and labelled follow from multigraph off and labels shown, the state cleanup
        // leaves behind.
        QVERIFY(network->directed() && network->labelsShown());
        // A non-null grab shows that the canvas renders.
        QCOMPARE(window->canvas()->grab().isNull(), false);
        // Closing leads to the window's deletion, which QTRY_VERIFY waits for by running the event
        // loop until the QPointer is null.
        window->close();
        QTRY_VERIFY(window.isNull());

        // With labels hidden and multigraph on, the next preview is undirected and unlabelled, and
        // its edge count goes from one to two.
        child<QRadioButton>("radioButtonHideLabels")->setChecked(true);
        child<QCheckBox>("checkBoxUseMultiGraph")->setChecked(true);
        click("pushButtonPreview");
        QTRY_VERIFY(m_dialog->plotWindow());
        network = networkOf(m_dialog->plotWindow());
        QVERIFY(!network->directed() && !network->labelsShown());
        QCOMPARE(network->drawnEdges().size(), size_t(2));
        m_dialog->plotWindow()->close();
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init and
// cleanup around every one.
QTEST_MAIN(TestExportGraph)
#include "tst_ExportGraph.moc"
