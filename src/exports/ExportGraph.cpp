// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportGraph.h"

#include "ui_ExportGraph.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "Console.h"
#include "FileIOGUI.h"
#include "FilterMain.h"
#include "FilterWidget.h"
#include "Global.h"
#include "NetworkPlottable.h"
#include "PlotWindow.h"
#include "WaitCursor.h"
#include "WidgetPairList.h"
#include "database/DBHelper.h"
#include "exports/GraphFileWriter.h"
#include "exports/NetworkLayout.h"

namespace {

const QString kNodeTable = QStringLiteral("graphView_Nodes");
const QString kEdgeTable = QStringLiteral("graphView_Edges");
const QString kSetupFailed = QStringLiteral("The Graph data could not be generated.");
const QStringList kSaveFilters{
    QStringLiteral("DOT graph description language (*.gv)"),
    QStringLiteral("GEXF graph exchange format (*.gexf)"),
    QStringLiteral("GraphML (*.graphml)"),
};

} // namespace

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
    m_messageSink = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    ui->widgetPairListNodeAttributes->labelIn()->setText(QStringLiteral("Data Columns"));
    ui->widgetPairListNodeAttributes->labelOut()->setText(QStringLiteral("Exported Column"));
    ui->widgetPairListFilters->labelIn()->setText(QStringLiteral("Filter Choices"));
    ui->widgetPairListFilters->labelOut()->setText(QStringLiteral("Exported Filters"));
    ui->widgetPairListNodeAttributes->populate(m_dBHelper->getInputTableColumns());
    restoreSettings();
    populateFilterColumns();
    makeConnections();
}

ExportGraph::~ExportGraph() = default;

PlotWindow *ExportGraph::plotWindow() const
{
    return m_plotWindow;
}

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

void ExportGraph::restoreSettings()
{
    ui->checkBoxUseMultiGraph->setChecked(Global::ExportGraph::checkBoxUseMultiGraph);
    if (Global::ExportGraph::radioButtonShowLabels)
        ui->radioButtonShowLabels->setChecked(true);
    else
        ui->radioButtonHideLabels->setChecked(true);
}

void ExportGraph::makeConnections()
{
    for (QComboBox *selector : sourceSelectors() + targetSelectors())
        connect(selector, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportGraph::update_settings);
    connect(ui->checkBoxUseMultiGraph, &QCheckBox::toggled, this, &ExportGraph::update_settings);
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
    const QStringList entries = QStringList{QString()} + m_dBHelper->getInputTableColumns();
    const auto refill = [&entries](const QList<QComboBox *> &selectors, const QList<int> &remembered) {
        for (int i = 0; i < selectors.size(); ++i) {
            // The refill itself stores nothing: only the user's changes are remembered.
            const QSignalBlocker blocker(selectors.at(i));
            selectors.at(i)->clear();
            selectors.at(i)->addItems(entries);
            const int index = remembered.value(i, 0);
            selectors.at(i)->setCurrentIndex(index < entries.size() ? index : -1);
        }
    };
    refill(sourceSelectors(), Global::ExportGraph::currentSourceIndexes);
    refill(targetSelectors(), Global::ExportGraph::currentTargetIndexes);
    m_filterChoices.populateFilterColumns(ui->widgetPairListFilters);
}

void ExportGraph::update_settings()
{
    QList<int> sources;
    QList<int> targets;
    for (QComboBox *selector : sourceSelectors())
        sources << selector->currentIndex();
    for (QComboBox *selector : targetSelectors())
        targets << selector->currentIndex();
    Global::ExportGraph::currentSourceIndexes = sources;
    Global::ExportGraph::currentTargetIndexes = targets;
    Global::ExportGraph::checkBoxUseMultiGraph = ui->checkBoxUseMultiGraph->isChecked();
    Global::ExportGraph::radioButtonShowLabels = ui->radioButtonShowLabels->isChecked();
    Global::ExportGraph::radioButtonHideLabels = ui->radioButtonHideLabels->isChecked();
}

QStringList ExportGraph::get_N_HexCol(int n)
{
    return NetworkGraph::hexColours(n);
}

bool ExportGraph::validateSelection()
{
    if (!ui->widgetPairListFilters->getOutValues().isEmpty())
        return true;
    warn(QStringLiteral("No filter columns selected"));
    return false;
}

FilterMain *ExportGraph::getTargetSubFilter(int position) const
{
    const QList<FilterMain *> group = m_filterChoices.getTargetFilters(position);
    return group.isEmpty() ? nullptr : group.last();
}

bool ExportGraph::setupGraphAnalysis()
{
    QStringList sources;
    QStringList targets;
    QList<bool> sourceFlags;
    QList<bool> targetFlags;
    for (int i = 0; i < 3; ++i) {
        // A selector without a column, or on the empty entry, leaves its relationship out.
        const QComboBox *source = sourceSelectors().at(i);
        const QComboBox *target = targetSelectors().at(i);
        if (source->currentIndex() <= 0 || target->currentIndex() <= 0)
            continue;
        sources << source->currentText();
        targets << target->currentText();
        sourceFlags << sourceLabelBoxes().at(i)->isChecked();
        targetFlags << targetLabelBoxes().at(i)->isChecked();
    }
    if (!m_dBHelper->createGraphTables(kNodeTable, kEdgeTable, sources, targets,
                                       ui->widgetPairListNodeAttributes->getOutValues(), sourceFlags, targetFlags)) {
        Console::line(QStringLiteral("The graph tables could not be created"));
        return false;
    }
    for (const QString &choice : ui->widgetPairListFilters->getOutValues()) {
        const auto [position, name] = m_filterChoices.getMainFilterNameIndex(choice);
        FilterMain *panel = getTargetSubFilter(position);
        FilterWidget *filter = panel ? panel->currentFilterWidget() : nullptr;
        if (!filter) {
            Console::line(QStringLiteral("The filter %1 matches no panel of the filter chain").arg(choice));
            return false;
        }
        if (!filter->output_graph_results(name)) {
            Console::line(QStringLiteral("The network of the filter %1 could not be written").arg(choice));
            return false;
        }
    }
    return true;
}

NetworkGraph ExportGraph::create_network_graph()
{
    const auto kind = Global::ExportGraph::checkBoxUseMultiGraph ? NetworkGraph::Kind::UndirectedMulti
                                                                 : NetworkGraph::Kind::Directed;
    return NetworkGraph::fromTables(*m_dBHelper, m_dBHelper->graphTables(), kind);
}

void ExportGraph::previewGraph()
{
    if (!validateSelection())
        return;
    bool ready = false;
    {
        const WaitCursor wait;
        ready = setupGraphAnalysis();
        if (ready) {
            auto *window = new PlotWindow(this);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->setModal(true);
            m_plotWindow = window;
            drawPreview(create_network_graph());
        }
    }
    if (!ready)
        warn(kSetupFailed);
    else
        m_plotWindow->show();
}

void ExportGraph::drawPreview(const NetworkGraph &graph)
{
    const std::vector<QPointF> positions = NetworkLayout::fruchtermanReingold(graph, ui->spinBoxIteractions->value());
    std::vector<NetworkPlottable::DrawnNode> nodes;
    nodes.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const NetworkGraph::Node &node = graph.nodes()[i];
        nodes.push_back({positions[i], QColor(QString::fromStdString(node.color)), QString::fromStdString(node.label)});
    }
    std::vector<std::pair<int, int>> edges;
    if (!nodes.empty()) {
        edges.reserve(graph.edges().size());
        for (const NetworkGraph::Edge &edge : graph.edges()) {
            const NetworkGraph::Pair &pair = graph.pairs()[size_t(edge.pair)];
            edges.emplace_back(pair.from, pair.to);
        }
    }
    m_plotWindow->setDateAxis(false);
    m_plotWindow->setAxesVisible(false);
    QCustomPlot *canvas = m_plotWindow->canvas();
    canvas->setBackground(Qt::white);
    canvas->axisRect()->setBackground(Qt::white);
    canvas->setNoAntialiasingOnDrag(true);
    auto *network = new NetworkPlottable(canvas->xAxis, canvas->yAxis);
    network->setNetwork(std::move(nodes), std::move(edges), graph.directed());
    network->setLabelsShown(Global::ExportGraph::radioButtonShowLabels);
    m_plotWindow->frameData();
}

void ExportGraph::generateSaveData()
{
    if (!validateSelection())
        return;
    bool ready = false;
    {
        const WaitCursor wait;
        ready = setupGraphAnalysis();
    }
    if (!ready) {
        warn(kSetupFailed);
        return;
    }
    const QString path = m_saveFileChooser(this, QStringLiteral("Export graph data"),
                                           QDir(m_exportFolder).filePath(QStringLiteral("tavrick_graph")),
                                           kSaveFilters.join(QStringLiteral(";;")));
    if (path.isEmpty())
        return;
    m_exportFolder = QFileInfo(path).absolutePath();
    QString error;
    bool written = false;
    {
        const WaitCursor wait;
        written = outputExportValues(create_network_graph(), path, &error);
    }
    if (!written) {
        m_messageSink(QStringLiteral("Error"), QStringLiteral("The graph file could not be written (%1).").arg(error));
        return;
    }
    accept();
}

bool ExportGraph::outputExportValues(const NetworkGraph &graph, const QString &path, QString *error)
{
    return GraphFileWriter::write(graph, path, error);
}

void ExportGraph::warn(const QString &text)
{
    m_messageSink(QStringLiteral("Warning"), text);
}
