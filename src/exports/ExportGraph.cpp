// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportGraph.h"

#include "ui_ExportGraph.h"

#include "FilterReportOption.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QToolTip>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <qcustomplot.h>

#include "Console.h"
#include "FileIOGUI.h"
#include "FilterMain.h"
#include "FilterWidget.h"
#include "Global.h"
#include "JobProgressDialog.h"
#include "NetworkPlottable.h"
#include "PlotWindow.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"
#include "exports/GraphFileWriter.h"
#include "exports/ExportResult.h"
#include "exports/GraphPseudonyms.h"
#include "exports/Pseudonymiser.h"
#include "PseudonymiseDialog.h"
#include "exports/GraphPresets.h"
#include "exports/NetworkLayout.h"
#include "exports/NetworkPreview.h"
#include "exports/NetworkSave.h"

namespace {

// Table names handed to the graph build in every request; the preview build and the save build
// both fill and read these same two tables.
const QString kNodeTable = QStringLiteral("graphView_Nodes");
const QString kEdgeTable = QStringLiteral("graphView_Edges");
// Shown when the request cannot be formed, when a build gives no graph and no reason of its own,
// or when the layout stops short on a non-empty graph.
const QString kSetupFailed = QStringLiteral("The Graph data could not be generated.");
// Joined with ";;" into the save dialog's filter string; the path the user picks decides the
// format that savedMessage counts edges for.
const QStringList kSaveFilters{
    QStringLiteral("DOT graph description language (*.gv)"),
    QStringLiteral("GEXF graph exchange format (*.gexf)"),
    QStringLiteral("GraphML (*.graphml)"),
};

} // namespace

// Shared between the dialog (through m_pending) and the layout thread (through a raw pointer). The
// thread reads graph and stop and writes scene; the dialog sets stop on Cancel or teardown. The
// shared_ptr in m_pending keeps it alive until the thread has been waited for.
struct ExportGraph::PendingPreview {
    std::shared_ptr<const NetworkGraph> graph;
    NetworkPreviewScene scene;
    // Atomic because the GUI thread sets it while the layout thread's progress callback reads it.
    std::atomic_bool stop{false};
    // Owned here and deleted only after wait(), in stopPreview or finishPreview.
    QThread *thread = nullptr;
};

ExportGraph::ExportGraph(DBHelper *dBHelper, QToolBox *toolBox, const QString &exportFolder, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ExportGraph>())
    , m_dBHelper(dBHelper)
    , m_filterChoices(toolBox)
    , m_exportFolder(exportFolder.isEmpty() ? QDir::homePath() : exportFolder)
    , m_saveFileChooser(FileIOGUI::saveFileWithFilters)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Every warning and error of this dialog goes through this sink, so replacing it silences or
    // captures them all.
    m_messageSink = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    // Its exportWritten is called only after a save has written its file.
    m_filterReport = new FilterReportOption(ui->checkBoxFilterReport, m_dBHelper, toolBox, QStringLiteral("ExportGraph"));
    ui->widgetPairListNodeAttributes->labelIn()->setText(QStringLiteral("Data Columns"));
    ui->widgetPairListNodeAttributes->labelOut()->setText(QStringLiteral("Exported Column"));
    ui->widgetPairListFilters->labelIn()->setText(QStringLiteral("Filter Choices"));
    ui->widgetPairListFilters->labelOut()->setText(QStringLiteral("Exported Filters"));
    // Only filled here: populateFilterColumns refills the selectors and filters but not this list.
    ui->widgetPairListNodeAttributes->populate(m_dBHelper->getInputTableColumns());
    // Settings are restored and selectors filled before makeConnections, so the initial fill does
    // not call update_settings and overwrite the remembered values.
    restoreSettings();
    populateFilterColumns();
    makeConnections();
}

ExportGraph::~ExportGraph()
{
    // The layout thread's lambda captures this; stopping and waiting here keeps it from running
    // past the dialog's life.
    stopPreview();
}

void ExportGraph::stopPreview()
{
    // The layout thread reads the graph it shares; it is told to stop and waited for.
    if (!m_pending)
        return;
    // Set before waiting so the progress callback returns false at its next step, letting the
    // thread end and wait() return.
    m_pending->stop = true;
    if (m_pending->thread) {
        // Drops the finished→finishPreview connection, so a queued finish cannot act on a preview
        // already torn down.
        m_pending->thread->disconnect(this);
        m_pending->thread->wait();
        delete m_pending->thread;
    }
    // With m_pending cleared, previewRunning gives false and a new preview may start.
    m_pending.reset();
    if (m_previewProgress)
        m_previewProgress->close();
}

bool ExportGraph::previewRunning() const
{
    // True only from startPreview until finishPreview or stopPreview; while the build job of
    // previewGraph runs, m_pending is still null.
    return m_pending != nullptr;
}

PlotWindow *ExportGraph::plotWindow() const
{
    return m_plotWindow;
}

// The three lists share their order: index i of each is relationship row i, which applyPreset,
// showRelationshipKinds and chosenRelationships all rely on.
QList<QComboBox *> ExportGraph::sourceSelectors() const
{
    return {ui->comboBoxSourceNode1, ui->comboBoxSourceNode2, ui->comboBoxSourceNode3};
}

QList<QComboBox *> ExportGraph::targetSelectors() const
{
    return {ui->comboBoxTargetNode1, ui->comboBoxTargetNode2, ui->comboBoxTargetNode3};
}

QList<QCheckBox *> ExportGraph::sourceLabelBoxes() const
{
    return {ui->checkBoxFLabelS1, ui->checkBoxFLabelS2, ui->checkBoxFLabelS3};
}

QList<QCheckBox *> ExportGraph::targetLabelBoxes() const
{
    return {ui->checkBoxFLabelT1, ui->checkBoxFLabelT2, ui->checkBoxFLabelT3};
}

// Only the multigraph and label settings are restored here; the selector indexes are reapplied by
// populateFilterColumns.
void ExportGraph::restoreSettings()
{
    ui->checkBoxUseMultiGraph->setChecked(Global::ExportGraph::multiGraph);
    if (Global::ExportGraph::showLabels)
        ui->radioButtonShowLabels->setChecked(true);
    else
        ui->radioButtonHideLabels->setChecked(true);
}

void ExportGraph::makeConnections()
{
    // Each selector gets two connections: one stores the indexes, the other refreshes the row
    // captions.
    for (QComboBox *selector : sourceSelectors() + targetSelectors())
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportGraph::update_settings);
    for (QComboBox *selector : sourceSelectors() + targetSelectors())
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportGraph::showRelationshipKinds);
    // activated fires only on user picks, so applyPreset's own setCurrentIndex(0) does not call it
    // again.
    connect(ui->comboBoxPreset, qOverload<int>(&QComboBox::activated), this, &ExportGraph::applyPreset);
    connect(ui->checkBoxUseMultiGraph, &QCheckBox::toggled, this, &ExportGraph::update_settings);
    // Only one radio button is watched: a change to either flips both, and update_settings reads
    // this one.
    connect(ui->radioButtonShowLabels, &QRadioButton::toggled, this, &ExportGraph::update_settings);
    connect(ui->pushButtonClearNodeAttributes, &QPushButton::clicked, ui->widgetPairListNodeAttributes,
            &WidgetPairList::clearOut);
    connect(ui->pushButtonClearFilters, &QPushButton::clicked, ui->widgetPairListFilters, &WidgetPairList::clearOut);
    connect(ui->pushButtonPreview, &QPushButton::clicked, this, &ExportGraph::previewGraph);
    connect(ui->buttonBox->button(QDialogButtonBox::Save), &QPushButton::clicked, this, &ExportGraph::generateSaveData);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ExportGraph::populateFilterColumns()
{
    const QStringList columns = m_dBHelper->getInputTableColumns();
    // Index 0 is the empty entry meaning no column, so column k sits at index k+1. For columns {a,
    // b}, entries are {"", a, b} and a remembered index 2 picks b.
    const QStringList entries = QStringList{QString()} + columns;
    const auto refill = [&entries](const QList<QComboBox *> &selectors, const QList<int> &remembered) {
        for (int i = 0; i < selectors.size(); ++i) {
            // The refill itself stores nothing: only the user's changes are remembered.
            const QSignalBlocker blocker(selectors.at(i));
            selectors.at(i)->clear();
            selectors.at(i)->addItems(entries);
            // A missing remembered index gives 0, the empty entry. An index past the entries, for
            // example 5 when there are three, gives -1 (nothing shown), which chosenRelationships
            // treats as no column.
            const int index = remembered.value(i, 0);
            selectors.at(i)->setCurrentIndex(index < entries.size() ? index : -1);
        }
    };
    refill(sourceSelectors(), Global::ExportGraph::currentSourceIndexes);
    refill(targetSelectors(), Global::ExportGraph::currentTargetIndexes);
    // The time column is kept by its text, not by a setting. When its text is gone after the
    // refill, indexOf gives -1 and qMax falls back to the empty entry.
    const QString time = ui->comboBoxTimeColumn->currentText();
    ui->comboBoxTimeColumn->clear();
    ui->comboBoxTimeColumn->addItems(entries);
    ui->comboBoxTimeColumn->setCurrentIndex(qMax(0, entries.indexOf(time)));
    // The preset availability depends on these columns. Captions are refreshed by hand because the
    // refill ran with signals blocked.
    populatePresets(columns);
    showRelationshipKinds();
    m_filterChoices.populateFilterColumns(ui->widgetPairListFilters);
}

void ExportGraph::populatePresets(const QStringList &columns)
{
    ui->comboBoxPreset->clear();
    // The prompt carries no data, so applyPreset ignores it through its empty-name check.
    ui->comboBoxPreset->addItem(QStringLiteral("Choose a relationship of posts..."));
    auto *model = qobject_cast<QStandardItemModel *>(ui->comboBoxPreset->model());
    for (const QString &name : GraphPresets::names()) {
        // The item data holds the preset's name, which applyPreset reads back.
        ui->comboBoxPreset->addItem(GraphPresets::caption(name), name);
        GraphRelationship relationship;
        QString missing;
        if (GraphPresets::relationship(name, columns, relationship, &missing))
            continue;
        // Not loaded: shown, but disabled, with the column it needs.
        QStandardItem *item = model ? model->item(ui->comboBoxPreset->count() - 1) : nullptr;
        if (item) {
            item->setEnabled(false);
            item->setToolTip(QStringLiteral("Needs the column %1").arg(missing));
        }
    }
}

void ExportGraph::applyPreset(int index)
{
    const QString name = ui->comboBoxPreset->itemData(index).toString();
    GraphRelationship relationship;
    // Checked again against the current columns, so a preset whose columns are absent changes
    // nothing.
    if (name.isEmpty() || !GraphPresets::relationship(name, m_dBHelper->getInputTableColumns(), relationship))
        return;
    // The first free row takes it: an empty one, or one still on the dialog's starting pick (the
    // first column at both ends, a self-loop no one means to keep); with none free, the first row.
    int row = 0;
    // Example: rows (a,b), (empty,empty), (empty,empty) put the preset on row 1. A row 0 at
    // indexes (1,1) with no preset is taken first. With all three rows set, row stays 0.
    for (int i = 0; i < 3; ++i) {
        const int source = sourceSelectors().at(i)->currentIndex();
        const int target = targetSelectors().at(i)->currentIndex();
        // Index 1 is the first column, since index 0 is the empty entry.
        const bool startingPick = source == 1 && target == 1 && m_rowPresets[size_t(i)].name.isEmpty();
        if ((source <= 0 && target <= 0) || startingPick) {
            row = i;
            break;
        }
    }
    // The row remembers its preset; the name only counts while both selectors show its columns.
    // The setCurrentText calls also fire update_settings and showRelationshipKinds.
    m_rowPresets[size_t(row)] = relationship;
    sourceSelectors().at(row)->setCurrentText(relationship.source);
    targetSelectors().at(row)->setCurrentText(relationship.target);
    // Back on the prompt, so the combo acts as a menu rather than showing a chosen preset.
    ui->comboBoxPreset->setCurrentIndex(0);
    showRelationshipKinds();
}

void ExportGraph::showRelationshipKinds()
{
    const QList<QLabel *> captions{ui->labelRelationship1, ui->labelRelationship2, ui->labelRelationship3};
    for (int i = 0; i < 3; ++i) {
        const GraphRelationship &preset = m_rowPresets[size_t(i)];
        // Changing either selector drops the name from the caption. m_rowPresets keeps it, so
        // putting both columns back brings the name back.
        const bool kept = !preset.name.isEmpty() && sourceSelectors().at(i)->currentText() == preset.source
                          && targetSelectors().at(i)->currentText() == preset.target;
        captions.at(i)->setText(kept ? QStringLiteral("Relationship %1 (%2)").arg(i + 1).arg(preset.name)
                                     : QStringLiteral("Relationship %1").arg(i + 1));
    }
}

QList<GraphRelationship> ExportGraph::chosenRelationships() const
{
    QList<GraphRelationship> relationships;
    for (int i = 0; i < 3; ++i) {
        // A selector without a column, or on the empty entry, leaves its relationship out.
        const QComboBox *source = sourceSelectors().at(i);
        const QComboBox *target = targetSelectors().at(i);
        // A row with only one end chosen is left out without a warning.
        if (source->currentIndex() <= 0 || target->currentIndex() <= 0)
            continue;
        // A row still on its preset's columns carries the preset's name as its edges' kind.
        const GraphRelationship &preset = m_rowPresets[size_t(i)];
        const bool kept = !preset.name.isEmpty() && source->currentText() == preset.source
                          && target->currentText() == preset.target;
        // Each row's label flags come from the check boxes of the same row.
        relationships << GraphRelationship{source->currentText(), target->currentText(),
                                           sourceLabelBoxes().at(i)->isChecked(), targetLabelBoxes().at(i)->isChecked(),
                                           kept ? preset.name : QString()};
    }
    return relationships;
}

void ExportGraph::update_settings()
{
    QList<int> sources;
    QList<int> targets;
    for (QComboBox *selector : sourceSelectors())
        sources << selector->currentIndex();
    for (QComboBox *selector : targetSelectors())
        targets << selector->currentIndex();
    // Indexes, not names, are stored: when the input table's columns change, the same index picks
    // whatever column now sits there, or none when out of range.
    Global::ExportGraph::currentSourceIndexes = sources;
    Global::ExportGraph::currentTargetIndexes = targets;
    Global::ExportGraph::multiGraph = ui->checkBoxUseMultiGraph->isChecked();
    Global::ExportGraph::showLabels = ui->radioButtonShowLabels->isChecked();
}

QStringList ExportGraph::get_N_HexCol(int n)
{
    return NetworkGraph::hexColours(n);
}

bool ExportGraph::validateSelection()
{
    // Only exported filters are required here; an empty relationship list still passes.
    if (!ui->widgetPairListFilters->getOutValues().isEmpty())
        return true;
    warn(QStringLiteral("No filter columns selected"));
    return false;
}

FilterMain *ExportGraph::getTargetSubFilter(int position) const
{
    // The last panel of the group at position, or null when the group is empty.
    const QList<FilterMain *> group = m_filterChoices.getTargetFilters(position);
    return group.isEmpty() ? nullptr : group.last();
}

// Both preview and save build their request here before any job starts; a chosen filter that maps
// to no panel ends it with nullopt and a console line.
std::optional<NetworkRequest> ExportGraph::graphRequest() const
{
    NetworkRequest request;
    request.nodeTable = kNodeTable;
    request.edgeTable = kEdgeTable;
    request.relationships = chosenRelationships();
    request.attributeColumns = ui->widgetPairListNodeAttributes->getOutValues();
    // The empty entry (index 0) means no time column.
    request.timeColumn = ui->comboBoxTimeColumn->currentIndex() > 0 ? ui->comboBoxTimeColumn->currentText() : QString();
    // Read from the global, which update_settings keeps in step with the check box.
    request.duplicates = Global::ExportGraph::multiGraph;
    request.options.entryTimes = ui->checkBoxSpells->isChecked();
    for (const QString &choice : ui->widgetPairListFilters->getOutValues()) {
        const auto [position, name] = m_filterChoices.getMainFilterNameIndex(choice);
        FilterMain *panel = getTargetSubFilter(position);
        FilterWidget *filter = panel ? panel->currentFilterWidget() : nullptr;
        if (!filter) {
            Console::line(QStringLiteral("The filter %1 matches no panel of the filter chain").arg(choice));
            return std::nullopt;
        }
        // Each exported filter adds its rows query paired with its name, in the order of the
        // exported list.
        request.sources.append({filter->graphRowsSelect(), name});
    }
    return request;
}

void ExportGraph::runJob(const QString &title, JobRunner::Work work, JobRunner::Done done, bool overDialog)
{
    // While this dialog stays open it is modal over the window's own progress bar: a Cancel sits over it.
    if (!JobProgressDialog::run(m_jobs, m_dBHelper->connectionName(), title, std::move(work), std::move(done),
                                overDialog ? this : nullptr))
        warn(QStringLiteral("Another task is running: wait for it to end or cancel it, then try again."));
}

void ExportGraph::previewGraph()
{
    // m_pending blocks a second preview only during the layout, not during the build job.
    if (!validateSelection() || m_pending)
        return;
    const std::optional<NetworkRequest> request = graphRequest();
    if (!request) {
        warn(kSetupFailed);
        return;
    }
    // The graph tables are filled and read on the job's thread; the layout follows on its own.
    auto graph = std::make_shared<std::optional<NetworkGraph>>();
    auto error = std::make_shared<QString>();
    DBHelper *db = m_dBHelper;
    // The done callback does nothing if the dialog was destroyed while the job ran.
    QPointer<ExportGraph> dialog(this);
    runJob(
        QStringLiteral("Forming the network..."),
        // The preview holds the whole network in memory: past its limit it is refused with the reason.
        [db, request = *request, graph, error](JobContext &context) {
            *graph = NetworkGraph::build(*db, request, context, error.get(), NetworkGraph::PreviewRows);
        },
        [dialog, graph, error](bool cancelled) {
            if (!dialog || cancelled)
                return;
            // The build's own reason is preferred; the generic text is shown only when it left
            // none.
            if (!*graph)
                dialog->warn(error->isEmpty() ? kSetupFailed : *error);
            else
                dialog->startPreview(std::make_shared<const NetworkGraph>(std::move(**graph)));
        },
        true);
}

void ExportGraph::startPreview(std::shared_ptr<const NetworkGraph> graph)
{
    // The layout runs on a thread of its own with progress; the window stays free meanwhile.
    auto pending = std::make_shared<PendingPreview>();
    pending->graph = std::move(graph);
    // Iteration count doubles as the progress dialog's maximum.
    const int iterations = ui->spinBoxIteractions->value();
    m_previewProgress = new QProgressDialog(QStringLiteral("Laying out the network..."), QStringLiteral("Cancel"), 0,
                                            iterations, this);
    m_previewProgress->setAttribute(Qt::WA_DeleteOnClose);
    m_previewProgress->setWindowModality(Qt::WindowModal);
    m_previewProgress->setMinimumDuration(300);
    m_previewProgress->setValue(0);
    // Cancel stops the layout at its next step; finishPreview then draws nothing.
    connect(m_previewProgress, &QProgressDialog::canceled, this, [this] {
        if (m_pending)
            m_pending->stop = true;
    });
    PendingPreview *shared = pending.get();
    // The raw pointer stays valid because m_pending owns the struct until the thread has been
    // waited for.
    pending->thread = QThread::create([this, shared, iterations] {
        const NetworkGraph &graph = *shared->graph;
        const std::vector<int> ends = NetworkLayout::endsOf(graph);
        // The callback's return value decides whether the layout goes on: false once stop is set.
        shared->scene = NetworkPreviewScene::make(
            int(graph.nodes().size()), ends, graph.directed(), iterations, [this, shared](int done, int) {
                // Queued to the dialog: dropped if the dialog is gone, which waits for this thread anyway.
                QMetaObject::invokeMethod(
                    this, [this, done] {
                        if (m_previewProgress)
                            m_previewProgress->setValue(done);
                    },
                    Qt::QueuedConnection);
                return !shared->stop.load();
            });
    });
    // finished is emitted on the layout thread, so this connection is queued and finishPreview
    // runs on the dialog's thread.
    connect(pending->thread, &QThread::finished, this, &ExportGraph::finishPreview);
    m_pending = pending;
    pending->thread->start();
}

void ExportGraph::finishPreview()
{
    if (!m_pending)
        return;
    // The local copy keeps the struct alive after m_pending is reset.
    const std::shared_ptr<PendingPreview> pending = m_pending;
    // finished is emitted before the thread has fully ended, so wait() comes before delete.
    pending->thread->wait();
    delete pending->thread;
    pending->thread = nullptr;
    m_pending.reset();
    if (m_previewProgress)
        m_previewProgress->close();
    // A cancelled or stopped layout draws nothing and gives no warning.
    if (pending->stop)
        return;
    // An empty graph passes this check and opens an empty window; only an incomplete layout of a
    // non-empty graph counts as failure.
    if (!pending->scene.complete && !pending->graph->nodes().empty()) {
        warn(kSetupFailed);
        return;
    }
    auto *window = new PlotWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    m_plotWindow = window;
    // Drawn before show so the window opens on the finished picture.
    drawPreview(*pending->graph, pending->scene);
    window->show();
}

void ExportGraph::drawPreview(const NetworkGraph &graph, const NetworkPreviewScene &scene)
{
    const std::vector<QPointF> &positions = scene.positions;
    std::vector<NetworkPlottable::DrawnNode> nodes;
    nodes.reserve(positions.size());
    // Node i of the graph matches position i of the scene; the areas and labelled flags follow the
    // same indexing.
    for (size_t i = 0; i < positions.size(); ++i) {
        const NetworkGraph::Node &node = graph.nodes()[i];
        nodes.push_back({positions[i], QColor(QString::fromStdString(node.color)), QString::fromStdString(node.label),
                         scene.areas[i], scene.labelled[i]});
    }
    std::vector<std::pair<int, int>> edges;
    // Pair ends are node indexes into nodes, so edges are built only when there are nodes to refer
    // to.
    if (!nodes.empty()) {
        edges.reserve(graph.edges().size());
        for (const NetworkGraph::Edge &edge : graph.edges()) {
            const NetworkGraph::Pair &pair = graph.pairs()[size_t(edge.pair)];
            edges.emplace_back(pair.from, pair.to);
        }
    }
    // Positions are layout coordinates, not data values, so the date axis and the axes are turned
    // off.
    m_plotWindow->setDateAxis(false);
    m_plotWindow->setAxesVisible(false);
    QCustomPlot *canvas = m_plotWindow->canvas();
    canvas->setBackground(Qt::white);
    canvas->axisRect()->setBackground(Qt::white);
    canvas->setNoAntialiasingOnDrag(true);
    auto *network = new NetworkPlottable(canvas->xAxis, canvas->yAxis);
    network->setNetwork(std::move(nodes), std::move(edges), graph.directed());
    network->setLabelsShown(Global::ExportGraph::showLabels);
    // A large network opens on its largest connected component, not on its scattered small ones.
    if (scene.large)
        network->setFrame(scene.frame);
    network->followInteraction(canvas);
    // Labels not drawn show under the pointer.
    connect(canvas, &QCustomPlot::mouseMove, m_plotWindow, [canvas, network](QMouseEvent *event) {
        const int index = network->nodeAt(event->pos());
        // A tooltip shows only for a node whose label is not already on screen: labels hidden, or
        // the node not labelled.
        const bool drawn = index >= 0 && network->labelsShown() && network->drawnNodes()[size_t(index)].labelled;
        if (index >= 0 && !drawn)
            QToolTip::showText(event->globalPos(), network->drawnNodes()[size_t(index)].label, canvas);
        else
            QToolTip::hideText();
    });
    m_plotWindow->frameData();
}

void ExportGraph::generateSaveData()
{
    if (!validateSelection())
        return;
    const std::optional<NetworkRequest> request = graphRequest();
    if (!request) {
        warn(kSetupFailed);
        return;
    }
    // The chooser gives an empty path when the user cancels; the suggested name sits in the last
    // export folder.
    const QString path = m_saveFileChooser(this, QStringLiteral("Export graph data"),
                                           QDir(m_exportFolder).filePath(QStringLiteral("tavrick_graph")),
                                           kSaveFilters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return;
    // The folder is remembered even if the pseudonym step below ends the save.
    m_exportFolder = QFileInfo(path).absolutePath();
    // nullopt means the user backed out; otherwise the value says whether to pseudonymise.
    const std::optional<bool> pseudonymise = PseudonymiseDialog::prepareExport(this, *m_dBHelper);
    if (!pseudonymise)
        return;
    NetworkRequest saved = *request;
    if (*pseudonymise) {
        // The graph the window keeps stays as it is; the file gets pseudonyms.
        auto pseudonyms = std::make_shared<Pseudonymiser>(Pseudonymiser::fromDatabase(m_dBHelper->database()));
        // When no pseudonyms can be loaded, nothing is written rather than writing real names.
        if (!pseudonyms->isActive()) {
            m_messageSink(QStringLiteral("Error"),
                          QStringLiteral("The graph file could not be written (the names could not be pseudonymised)."));
            return;
        }
        saved.pseudonyms = std::move(pseudonyms);
    }
    // Built and written on the job's thread, beside the target and renamed at the end.
    struct Outcome {
        bool built = false;
        bool written = false;
        QString error;
        QString message;
    };
    // Shared between the work and done callbacks; the work fills it on the job's thread and done
    // reads it.
    auto outcome = std::make_shared<Outcome>();
    DBHelper *db = m_dBHelper;
    QPointer<ExportGraph> dialog(this);
    runJob(
        QStringLiteral("Saving the network..."),
        [db, request = saved, path, outcome](JobContext &context) {
            // In memory, or past the memory budget in a scratch file beside the working database.
            const std::unique_ptr<GraphListing> graph = NetworkSave::build(*db, request, context);
            outcome->built = graph != nullptr;
            if (!graph)
                return;
            // The stop flag lets Cancel end the write part way.
            outcome->written = GraphFileWriter::write(*graph, path, &outcome->error, context.stopFlag());
            // The message is formed here while the listing still exists; it is released when this
            // callback returns.
            outcome->message = savedMessage(*graph, path);
            if (request.pseudonyms)
                outcome->message += ExportResult::pseudonymisedNote();
        },
        [dialog, outcome, path, synchronous = !m_jobs](bool cancelled) {
            if (!dialog || cancelled)
                return;
            if (!outcome->built) {
                dialog->warn(kSetupFailed);
                return;
            }
            if (!outcome->written) {
                dialog->m_messageSink(QStringLiteral("Error"),
                                      QStringLiteral("The graph file could not be written (%1).").arg(outcome->error));
                return;
            }
            // The filter report is offered only after the file was written.
            dialog->m_filterReport->exportWritten(path, dialog);
            emit dialog->signalSaved(outcome->message);
            if (synchronous)
                dialog->accept();
        },
        false);
    // The window's progress bar and Cancel follow the job.
    if (m_jobs && m_jobs->isRunning())
        accept();
}

// Example: a GEXF save gives "Network saved to g.gexf: 120 nodes, 340 edges; 5 rows left out
// without a source or target".
QString ExportGraph::savedMessage(const GraphListing &graph, const QString &path)
{
    // DOT writes the drawing's edges; GEXF and GraphML one weighted edge per pair and kind.
    const qint64 edges = GraphFileWriter::formatOf(path) == GraphFileWriter::Format::Dot ? graph.drawnEdgeCount()
                                                                                        : graph.typedEdgeCount();
    QString message = QStringLiteral("Network saved to %1: %2 nodes, %3 edges")
                          .arg(QFileInfo(path).fileName())
                          .arg(graph.nodeCount())
                          .arg(edges);
    // Each suffix is added only when its count is above zero.
    if (graph.edgeRowsLeftOut() > 0)
        message += QStringLiteral("; %1 rows left out without a source or target").arg(graph.edgeRowsLeftOut());
    if (graph.undatedEdgeRows() > 0)
        message += QStringLiteral("; %1 rows without a readable time").arg(graph.undatedEdgeRows());
    return message;
}

void ExportGraph::warn(const QString &text)
{
    // Warnings carry the "Warning" title; the save's write failures call the sink directly with
    // "Error".
    m_messageSink(QStringLiteral("Warning"), text);
}
