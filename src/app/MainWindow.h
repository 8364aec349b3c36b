// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMargins>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DBHelper;
class ExportDialogs;
class FileIOGUI;
class HelpDocuments;
class JobRunner;
class LoadFlow;
class QLabel;

namespace Ui {
class MainWindow;
}

/// The program's window: composes the file list, the filter tool box and the two table views, and
/// routes their signals to the working database.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void setCopyright(const QString &year) { m_copyrightYear = year; }
    void setReleaseDate(const QString &text) { m_releaseDate = text; }
    void setInitialDescription(const QString &text) { m_description = text; }

    DBHelper *dbHelper() const { return m_dBHelper; }
    /// How closing the window ends the process; tests replace it.
    void setProcessExit(std::function<void(int)> exitProcess) { m_exitProcess = std::move(exitProcess); }
    /// Asks the user for the fields of JSON or BSON input ("json" or "bson"): the ticked field
    /// paths, or nothing when the choice was cancelled. Tests replace the dialog with a function.
    using FieldChooser = std::function<std::optional<QStringList>(const QString &format, const QStringList &files)>;
    void setFieldChooser(FieldChooser chooser);
    /// Opens a document with the desktop's viewer; false when it could not. Tests replace it.
    void setDocumentOpener(std::function<bool(const QString &)> opener);
    /// Shows a message box (title, text); tests replace it to read the messages.
    using MessageSink = std::function<void(const QString &title, const QString &text)>;
    void setMessageSink(MessageSink sink) { m_messageSink = std::move(sink); }
    /// Asks a yes-or-no question (title, text) and gives the answer; tests replace it.
    using QuestionSink = std::function<bool(const QString &title, const QString &text)>;
    void setQuestionSink(QuestionSink sink) { m_questionSink = std::move(sink); }
    /// True while a load runs.
    bool isLoading() const;
    /// Waits until the running load, if any, has ended (its end is handled before this returns).
    void waitForLoad();
    /// The runner of the window's long jobs (Apply, exports); one job at a time.
    JobRunner *jobRunner() const { return m_jobs; }
    /// Waits until the running job, if any, has ended (its end is handled before this returns).
    void waitForJob();

public slots:
    /// Opens input files ("Target") or a saved working database ("Database") through a file dialog.
    void openFiles(const QString &kind);
    /// Adds files to the input file list as the Open button does (files named on the command line
    /// or by the file manager); missing, unreadable and unknown files are named in one message.
    void addFiles(const QStringList &paths);
    /// Closes the selected input files, or all of them; asks first when the chain holds searches.
    void closeFiles();
    /// Saves the working database, with the filter chain, to a file the user chooses.
    void exportDatabase();
    /// Writes the filter chain alone as a recipe (JSON) to a file the user chooses.
    void saveFilterChain();
    /// Replaces the filter chain by the panels of a recipe the user chooses, built on the data
    /// loaded now; names the panels whose column the data lacks.
    void loadFilterChain();
    void helpHelp();
    void helpLicense();
    void helpVersionHistory();
    void helpAbout();
    /// Shows the data export dialog, made on first use after a reset.
    void exportData();
    /// Shows the time-series export dialog, made on first use after a reset, with its filter
    /// choices refreshed from the chain.
    void exportTimeSeries();
    /// Shows the network export dialog, made on first use after a reset, its choices refreshed.
    void exportGraph();
    /// Shows the map export dialog, made on first use after a reset, its choices refreshed.
    void exportGeo();
    /// Shows the filter report of the chain as it stands, to read and to save.
    void showFilterReport();
    /// Shows the collector dialog, made on first use after a reset and kept while it is hidden.
    void collectTwitterData();
    /// The Pseudonymise menu entry: the dialog of the exports' pseudonym settings.
    void pseudonymiseSettings();
    /// Adds the first filter panel after a load or import.
    void activateFirstFilter();
    /// Appends a "Filter" or "SubFilter" panel on the first column; false when there is no column.
    bool addToolBoxFilter(const QString &type);
    /// Removes the current panel; the panel after it opens a group of its own.
    void removeToolBoxFilter();
    /// Moves the current panel "up" or "down"; a panel reaching the first place becomes a "Filter".
    void moveToolBoxFilterUpDown(const QString &direction);
    /// Apply: checks that every panel's result is current (else says which panel and what to do,
    /// leaving `filtered` as it was), then fills `filtered` from the chain as a job, cleans and
    /// shows it.
    void filterData();
    /// Stop: ends the running load (keeping its rows), every running search (marking its panel
    /// stopped) and the running job, each at its next check.
    void stopAll();
    /// Shows a page of `filtered` ("first", "previous" or "next").
    void showFilteredTableView(const QString &nav = QStringLiteral("first"));
    /// Pages the filtered table in a new random order, or in stored order.
    void setRandomOrder(bool random);
    /// Reset after every change of the file list: empties the working database and the views,
    /// removes the filter panels and dialogs, then loads the listed files again.
    void resetAll();
    /// Shows a page of `input` ("first", "previous" or "next").
    void showInputTableView(const QString &nav = QStringLiteral("first"));
    /// Shows a new input row total and fits the input page size to it.
    void showTotalRows(qint64 total);
    /// Shows the filtered total as a whole percentage of the input total.
    void showFilteredPercentage();
    /// Removes every filter panel, the last first.
    void deleteAllFilterWidgets();
    /// A warning box titled "Warning".
    void warning(const QString &text);

    /// Where the window goes on a screen's free area with a frame around it (WindowPlacement::fitted).
    static QRect fittedGeometry(const QRect &available, const QMargins &frame, const QSize &preferred);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The load flow reports through the window's counters, views and message boxes.
    friend class LoadFlow;

    void setupStatusLabel();
    void setupIcons();
    void setupReflowingRows();
    void setupSplitters();
    void setupButtons();
    void setupFilterChain();
    void setupJobs();
    /// Enables or disables the controls that change what a job reads (file list, panels, Apply, cleaning).
    void setJobInputsEnabled(bool enabled);
    void resizeAndCentre();
    void appendInputFiles(const QStringList &paths);
    void showStoredRows();
    void fitFrameIntoScreen();
    void showImportedFilteredTable();
    void stopWorkers();
    void error(const QString &text);

    std::unique_ptr<Ui::MainWindow> ui;
    DBHelper *m_dBHelper = nullptr;
    QLabel *m_statusLabel = nullptr;
    QString m_tarFilesCwd;
    qint64 m_inputDataRowsTotal = 0;
    qint64 m_filteredDataRowsTotal = 0;
    QString m_copyrightYear;
    QString m_releaseDate;
    QString m_description;
    std::function<void(int)> m_exitProcess;
    MessageSink m_messageSink;
    QuestionSink m_questionSink;
    std::unique_ptr<FileIOGUI> m_fileIOGUI;
    std::unique_ptr<HelpDocuments> m_help;
    LoadFlow *m_loadFlow = nullptr;           ///< the load of the listed files
    JobRunner *m_jobs = nullptr;
    ExportDialogs *m_exportDialogs = nullptr; ///< made on first use, discarded at every reset
    bool m_shownBefore = false;
    QRect m_placedGeometry; // where the window was put before it was shown
};
