// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "FilterChoices.h"
#include "SaveFileChooser.h"
#include "database/JobRunner.h"
#include "exports/NetworkGraph.h"

class DBHelper;
class FilterReportOption;
class FilterMain;
class PlotWindow;
class QCheckBox;
class QComboBox;
class QProgressDialog;
class QThread;
struct NetworkPreviewScene;
class QToolBox;

namespace Ui {
class ExportGraph;
}

/// The network export: up to three relationships of a source and a target column turn the rows of
/// the chosen filter groups into a network, previewed as a force-directed drawing and saved as DOT,
/// GEXF or GraphML. The graph of a group comes from its last panel. A preset fills a relationship
/// from the columns of posts in the shape of the Twitter API and names the kind of its edges; an
/// optional time column dates the edges and nodes.
class ExportGraph : public QDialog
{
    Q_OBJECT

public:
    /// A dialog over `dBHelper` and the filter chain in `toolBox`; saves start in `exportFolder`
    /// (the home folder when empty). The node-attribute list is read from `input` once, here.
    ExportGraph(DBHelper *dBHelper, QToolBox *toolBox, const QString &exportFolder = QString(),
                QWidget *parent = nullptr);
    ~ExportGraph() override;

    /// Refills the six column selectors with the remembered picks and the filter choices.
    void populateFilterColumns();
    /// `n` colours of evenly spread hues ("#rrggbb").
    static QStringList get_N_HexCol(int n = 5);

    /// Shows a message: (title, text). A modal message box unless replaced; tests pass a function.
    using MessageSink = std::function<void(const QString &title, const QString &text)>;
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    /// Replaces the platform's save dialog; tests pass a function.
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveFileChooser = std::move(chooser); }
    /// Fills the graph tables and writes the file as jobs of `runner` (the window's), with progress
    /// and Cancel; without one both happen before Preview or Save returns (the layout still runs
    /// on a thread of its own).
    void setJobRunner(JobRunner *runner) { m_jobs = runner; }
    /// The folder in which the next save dialog starts.
    QString exportFolder() const { return m_exportFolder; }
    /// The plot window of the last preview, while it is open.
    PlotWindow *plotWindow() const;
    /// True while a preview is being laid out.
    bool previewRunning() const;

signals:
    /// After a save: what was written, for the main window's status bar.
    void signalSaved(const QString &message);

public slots:
    /// "Show Preview": builds the network and draws it in a new plot window.
    void previewGraph();
    /// Save: builds the network, asks for a path and writes it there.
    void generateSaveData();
    /// Writes the remembered settings from the selectors, the graph-kind box and the Show button.
    void update_settings();

private:
    bool validateSelection();
    QList<GraphRelationship> chosenRelationships() const;
    void populatePresets(const QStringList &columns);
    void applyPreset(int index);
    void showRelationshipKinds();
    static QString savedMessage(const GraphListing &graph, const QString &path);
    std::optional<NetworkRequest> graphRequest() const;
    void runJob(const QString &title, JobRunner::Work work, JobRunner::Done done, bool overDialog);
    FilterMain *getTargetSubFilter(int position) const;
    void startPreview(std::shared_ptr<const NetworkGraph> graph);
    void finishPreview();
    void drawPreview(const NetworkGraph &graph, const NetworkPreviewScene &scene);
    void stopPreview();
    void restoreSettings();
    void makeConnections();
    void warn(const QString &text);
    QList<QComboBox *> sourceSelectors() const;
    QList<QComboBox *> targetSelectors() const;
    QList<QCheckBox *> sourceLabelBoxes() const;
    QList<QCheckBox *> targetLabelBoxes() const;

    std::unique_ptr<Ui::ExportGraph> ui;
    DBHelper *m_dBHelper;
    FilterChoices m_filterChoices;
    QString m_exportFolder;
    SaveFileChooser m_saveFileChooser;
    MessageSink m_messageSink;
    JobRunner *m_jobs = nullptr;
    QPointer<PlotWindow> m_plotWindow;
    /// The preview being laid out on a thread of its own: its graph, its result and its stop flag.
    struct PendingPreview;
    std::shared_ptr<PendingPreview> m_pending;
    QPointer<QProgressDialog> m_previewProgress;
    /// The file being saved gets pseudonyms (the working database's settings, read at Save).
    /// The preset that filled each relationship row (empty name: none).
    std::array<GraphRelationship, 3> m_rowPresets;
    FilterReportOption *m_filterReport = nullptr;
};
