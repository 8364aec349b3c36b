// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <utility>

#include <QFileInfo>
#include <QSet>

#include "database/DBHelper.h"
#include "DocumentViewer.h"
#include "FlowLayout.h"
#include "PagingLabels.h"
#include "ExportData.h"
#include "ExportGraph.h"
#include "ExportTimeSeries.h"
#include "ExportGeo.h"
#include "FileIOGUI.h"
#include "FilterToolBox.h"
#include "GetBaseNames.h"
#include "Global.h"
#include "PseudonymiseDialog.h"
#include "HeaderNames.h"
#include "ImportTwitterCollector.h"
#include "JSONImporter.h"
#include "WidgetJSONTree.h"
#include "database/JobRunner.h"
#include "exports/ExportResult.h"
#include "FilterReportDialog.h"
#include "loading/InputFileCheck.h"
#include "loading/WorkThreadLoadData.h"
#include "PageView.h"
#include "FilterChainFiles.h"
#include "search/SavedChain.h"

namespace {

// The extension as the loader choice compares it: from the base name's last "." on, but a name
// made only of leading dots before it (".profile") has none.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    for (int i = 0; i < dot; ++i) {
        if (name.at(i) != QLatin1Char('.'))
            return name.mid(dot);
    }
    return QString();
}

QSet<QString> extensionsOf(const QStringList &paths)
{
    QSet<QString> extensions;
    for (const QString &path : paths)
        extensions.insert(extensionOf(path));
    return extensions;
}

const QStringList kJsonLines{".jsonl", ".JSONL", ".ndjson", ".NDJSON", ".data"};
const QStringList kJson{".json", ".JSON", ".data"};
const QStringList kBson{".bson", ".BSON"};
const QStringList kExcel{".xls", ".xlsx"};
const QStringList kCsv{".csv", ".CSV"};
const QStringList kTsv{".tsv", ".TSV", ".txt", ".TXT"};
const QStringList kDatabase{".db", ".DB"};

bool isInputExtension(const QString &extension)
{
    for (const QStringList *known : {&kJsonLines, &kJson, &kBson, &kExcel, &kCsv, &kTsv, &kDatabase}) {
        if (known->contains(extension))
            return true;
    }
    return false;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_tarFilesCwd(QDir::homePath())
    , m_exitProcess([](int status) {
        // Closing the window ends the process at once, whatever threads still run.
        std::fflush(stdout);
        std::_Exit(status);
    })
    , m_documentOpener([this](const QString &path) {
        DocumentViewer::open(path, this, [this, path] { warning(documentWarning(QFileInfo(path).fileName())); });
        return true;
    })
    , m_fileIOGUI(std::make_unique<FileIOGUI>(QStringLiteral("twitter")))
{
    m_fieldChooser = [this](const QString &format, const QStringList &files) {
        return chooseFieldsWithDialog(format, files);
    };
    m_messageSink = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    m_questionSink = [this](const QString &title, const QString &text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
    setupActions();
    setupStatusLabel();

    m_dBHelper = new DBHelper(GetBaseNames().workingDatabasePath(), QStringLiteral("Tavrick"), this);
    m_dBHelper->setInputTable(QStringLiteral("input"));
    m_dBHelper->setFilteredTable(QStringLiteral("filtered"));
    m_dBHelper->setTempResults(QStringLiteral("tempResults"));
    PageView::attach(ui->tableViewInputData, m_dBHelper->inputModel());
    PageView::attach(ui->tableViewFilteredData, m_dBHelper->filteredModel());
    // A write the user asked for that the working database refused: one box per operation.
    connect(m_dBHelper, &DBHelper::signalWarning, this, &MainWindow::warning);

    setupIcons();
    setupReflowingRows();
    setupSplitters();
    ui->listWidgetTarCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalWarning, this, &MainWindow::warning);
    ui->pushButtonAddSubFilter->setEnabled(false);
    setupButtons();
    setupLoadOptions();
    setupFilterChain();
    setupJobs();
    while (ui->toolBox->count() > 0)
        delete ui->toolBox->widget(0);

    // The list reports a change even when nothing is added, so the working database is emptied now.
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalFileListChanged, this, &MainWindow::resetAll);
    ui->listWidgetTarCorpus->appendFiles(Global::General::TARGET_CORPUS_PATHS);
    resizeAndCentre();
}

MainWindow::~MainWindow()
{
    stopWorkers();
}

void MainWindow::stopWorkers()
{
    // A job reads the tables that are about to go: it is cancelled and waited for first.
    if (m_jobs && m_jobs->isRunning()) {
        m_jobs->cancel();
        m_jobs->wait();
    }
    stopLoad();
    ui->toolBox->stopSearches();
}

void MainWindow::setupActions()
{
    ui->actionOpen_TarFile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui->actionClose_TarFiles->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->actionOpen_TarFile->setShortcut(QKeySequence::Open);
    ui->actionClose_TarFiles->setShortcut(QKeySequence::Close);
    ui->actionQuit->setShortcut(QKeySequence::Quit);
    ui->actionHelp_About->setShortcut(QKeySequence::HelpContents);
    connect(ui->actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(ui->actionOpen_TarFile, &QAction::triggered, this, [this] { openFiles(QStringLiteral("Target")); });
    connect(ui->actionClose_TarFiles, &QAction::triggered, this, &MainWindow::closeFiles);
    connect(ui->actionImport_Database, &QAction::triggered, this, [this] { openFiles(QStringLiteral("Database")); });
    connect(ui->actionExport_Database, &QAction::triggered, this, &MainWindow::exportDatabase);
    connect(ui->actionSave_Filter_Chain, &QAction::triggered, this, &MainWindow::saveFilterChain);
    connect(ui->actionLoad_Filter_Chain, &QAction::triggered, this, &MainWindow::loadFilterChain);
    connect(ui->actionPseudonymise, &QAction::triggered, this, &MainWindow::pseudonymiseSettings);
    connect(ui->actionExport_data, &QAction::triggered, this, &MainWindow::exportData);
    connect(ui->actionExport_TimeSeries, &QAction::triggered, this, &MainWindow::exportTimeSeries);
    connect(ui->actionExport_Graph, &QAction::triggered, this, &MainWindow::exportGraph);
    connect(ui->actionExport_Geo, &QAction::triggered, this, &MainWindow::exportGeo);
    connect(ui->actionFilter_Report, &QAction::triggered, this, &MainWindow::showFilterReport);
    connect(ui->actionCollect_Twitter_Data, &QAction::triggered, this, &MainWindow::collectTwitterData);
    connect(ui->actionHelp_ViewHelp, &QAction::triggered, this, &MainWindow::helpHelp);
    connect(ui->actionHelp_ViewLicense, &QAction::triggered, this, &MainWindow::helpLicense);
    connect(ui->actionHelp_ViewVersionHistory, &QAction::triggered, this, &MainWindow::helpVersionHistory);
    connect(ui->actionHelp_About, &QAction::triggered, this, &MainWindow::helpAbout);
}

void MainWindow::pseudonymiseSettings()
{
    PseudonymiseDialog dialog(m_dBHelper, this);
    if (dialog.exec() == QDialog::Accepted) {
        const PseudonymSettings chosen = dialog.settings();
        ui->statusBar->showMessage(chosen.isActive() ? QStringLiteral("Exports pseudonymise names")
                                                     : QStringLiteral("Exports write names as stored"));
    }
}

void MainWindow::setupStatusLabel()
{
    m_statusLabel = new QLabel(this);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setIndent(10);
    m_statusLabel->setText(QStringLiteral("%1 (version %2): Ready")
                               .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    ui->statusBar->addPermanentWidget(m_statusLabel);
}

void MainWindow::setupIcons()
{
    const auto iconOnly = [](QPushButton *button, const QIcon &icon) {
        button->setText(QString());
        button->setIcon(icon);
    };
    iconOnly(ui->pushButtonFilterMoveUp, style()->standardIcon(QStyle::SP_ArrowUp));
    iconOnly(ui->pushButtonFilterMoveDown, style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton *first : {ui->pushButtonHitsFirst, ui->pushButtonFilteredHitsFirst})
        iconOnly(first, style()->standardIcon(QStyle::SP_MediaSkipBackward));
    for (QPushButton *previous : {ui->pushButtonHitsPrevious, ui->pushButtonFilteredHitsPrevious})
        iconOnly(previous, style()->standardIcon(QStyle::SP_MediaSeekBackward));
    for (QPushButton *next : {ui->pushButtonHitsNext, ui->pushButtonFilteredHitsNext})
        iconOnly(next, style()->standardIcon(QStyle::SP_MediaSeekForward));
    // Counters keep their width, so the paging buttons beside them never move.
    for (QLabel *page : {ui->labelPage, ui->labelFilteredPage})
        PagingLabels::keepWidth(page, PagingLabels::RowDigits, Qt::AlignRight);
    for (QLabel *total : {ui->labelHits, ui->labelFilteredHits, ui->labelFilteredTotalInputHits})
        PagingLabels::keepWidth(total, PagingLabels::RowDigits, Qt::AlignLeft);
    PagingLabels::keepWidth(ui->labelFilteredTotalHits, PagingLabels::RowDigits, Qt::AlignRight);
    PagingLabels::keepWidth(ui->labelFilteredPercent, PagingLabels::PercentDigits, Qt::AlignRight);
    for (QSpinBox *pageSize : {ui->spinBoxHitsShow, ui->spinBoxFilteredHitsShow})
        PagingLabels::keepWidth(pageSize, PagingLabels::RowDigits);
}

// Rows of controls wrap, in groups that belong together, where the width they get is too small for
// one line: the table side then leaves the filter side the width its panels need.
void MainWindow::setupReflowingRows()
{
    FlowLayout::flowRow(ui->horizontalLayout_2, {1, 3, 2});    // Filter Tools | Add, Add Sub, Remove | Up, Down
    FlowLayout::flowRow(ui->horizontalLayout_3, {2, 2});       // Progress bar | Apply, Stop
    FlowLayout::flowRow(ui->horizontalLayout_4, {4, 3, 3});    // Row: n of N | Show n Rows | First, Previous, Next
    FlowLayout::flowRow(ui->horizontalLayout_5, {7});          // Filtered Table n / N ( p %)
    FlowLayout::flowRow(ui->horizontalLayout_6, {4, 4, 3, 1}); // Hit: n of N | Remove ... | Show n Rows | Randomize | paging
    FlowLayout::flowRow(ui->horizontalLayoutSkipRepeated, {1, 2}); // Leave out records whose | FIELD was already loaded
}

void MainWindow::setupSplitters()
{
    ui->splitterInput->setSizes({100, 500});
    ui->splitterInput->setStretchFactor(1, 5);
    ui->splitterMain->setSizes({730, 170});
    ui->splitterMain->setStretchFactor(1, 2);
}

void MainWindow::setupButtons()
{
    connect(ui->pushButtonAddTarCorpusFile, &QPushButton::clicked, this, [this] { openFiles(QStringLiteral("Target")); });
    connect(ui->pushButtonTarCorpusClear, &QPushButton::clicked, this, &MainWindow::closeFiles);
    ui->spinBoxHitsShow->setKeyboardTracking(false);
    ui->spinBoxFilteredHitsShow->setKeyboardTracking(false);
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("first")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("first")); });
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this,
            [this] { showInputTableView(QStringLiteral("previous")); });
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("next")); });
    connect(ui->spinBoxHitsShow, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { showInputTableView(QStringLiteral("first")); });
}

void MainWindow::setupLoadOptions()
{
    ui->checkBoxSkipRepeated->setChecked(Global::Load::checkBoxSkipRepeated);
    ui->comboBoxSkipRepeated->setCurrentText(Global::Load::skipRepeatedField);
    connect(ui->checkBoxSkipRepeated, &QCheckBox::toggled, this, [](bool on) { Global::Load::checkBoxSkipRepeated = on; });
    connect(ui->comboBoxSkipRepeated, &QComboBox::currentTextChanged, this,
            [](const QString &field) { Global::Load::skipRepeatedField = field.trimmed(); });
}

QString MainWindow::onceField() const
{
    return ui->checkBoxSkipRepeated->isChecked() ? ui->comboBoxSkipRepeated->currentText().trimmed() : QString();
}

void MainWindow::resizeAndCentre()
{
#ifdef Q_OS_MACOS
    const QSize size(1248, 702);
#else
    const QSize size(1344, 756);
#endif
    QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        return;
    }
    // The frame is not known before the window is shown: a title bar and borders of common desktops
    // are assumed now, and the real frame is fitted once it is known (fitFrameIntoScreen).
    const int titleBar = qMax(style()->pixelMetric(QStyle::PM_TitleBarHeight), 32);
    m_placedGeometry = fittedGeometry(screen->availableGeometry(), QMargins(4, titleBar, 4, 4), size);
    setGeometry(m_placedGeometry);
}

QRect MainWindow::fittedGeometry(const QRect &available, const QMargins &frame, const QSize &preferred)
{
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    const QSize size = preferred.boundedTo(room);
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(available.center());
    outer.moveTopLeft(QPoint(qMax(available.left(), outer.left()), qMax(available.top(), outer.top())));
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void MainWindow::fitFrameIntoScreen()
{
    // A window already resized (by the user or the caller) keeps its size; a window manager may have moved it.
    QScreen *screen = this->screen();
    if (!screen || isMaximized() || isFullScreen() || size() != m_placedGeometry.size())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    m_placedGeometry = fittedGeometry(available, margins, inner.size());
    setGeometry(m_placedGeometry);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownBefore)
        return;
    m_shownBefore = true;
    // The window manager frames the window after it is shown, sometimes a moment later.
    QTimer::singleShot(0, this, &MainWindow::fitFrameIntoScreen);
    QTimer::singleShot(300, this, &MainWindow::fitFrameIntoScreen);
}

void MainWindow::resetAll()
{
    // Stop before drop: every load and search ends (within one batch) and is waited for, and none of
    // their reports still queued reaches the new state; only then do the panels and tables go.
    stopWorkers();
    m_loadReport = LoadReport();
    deleteAllFilterWidgets();
    // The dialogs go before the tables: nothing may still read the file that is emptied.
    discardDialogs();
    m_dBHelper->dropTables();
    m_dBHelper->clearModels();
    ui->tableViewInputData->clearTableHeader();
    ui->tableViewFilteredData->clearTableHeader();
    ui->progressBar->setValue(0);
    showTotalRows(0);
    m_filteredDataRowsTotal = 0;
    for (QLabel *label : {ui->labelFilteredHits, ui->labelFilteredTotalHits, ui->labelPage, ui->labelFilteredPage})
        label->setText(QStringLiteral("0"));
    showFilteredPercentage();
    loadRawData();
}

void MainWindow::discardDialogs()
{
    delete m_exportDataDialog.data();
    for (QPointer<QDialog> *dialog : {&m_exportTimeSeriesDialog, &m_exportGraphDialog, &m_exportGeoDialog, &m_collectorDialog}) {
        delete dialog->data();
        *dialog = nullptr;
    }
}

void MainWindow::loadRawData()
{
    const QStringList files = ui->listWidgetTarCorpus->getFileNames();
    const QSet<QString> extensions = extensionsOf(files);
    if (extensions.isEmpty())
        return;
    if (extensions.size() > 1) {
        loadNotStarted(QStringLiteral("Input files are of different types"));
        return;
    }
    const QString extension = *extensions.begin();
    if (kDatabase.contains(extension)) {
        insertDatabase();
        return;
    }
    QString format;
    if (kJsonLines.contains(extension) || kJson.contains(extension))
        format = QStringLiteral("json");
    else if (kBson.contains(extension))
        format = QStringLiteral("bson");
    else if (kExcel.contains(extension))
        format = QStringLiteral("excel");
    else if (kCsv.contains(extension))
        format = QStringLiteral("csv");
    else if (kTsv.contains(extension))
        format = QStringLiteral("tsv");
    if (format.isEmpty()) {
        loadNotStarted(QStringLiteral("Input files are of an unknown type"));
        return;
    }
    // A file that cannot be opened, or holds nothing, is left out by name; the others load.
    InputFileCheck::Result checked = InputFileCheck::check(files);
    if (checked.usable.isEmpty()) {
        reportFilesLeftOut(checked.leftOut);
        ui->statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    if (format == QLatin1String("json") || format == QLatin1String("bson"))
        insertJSONData(format, checked.usable, checked.leftOut);
    else
        insertCSVExcelData(format, checked.usable, checked.leftOut);
}

void MainWindow::loadNotStarted(const QString &text)
{
    warning(text);
    ui->statusBar->showMessage(QStringLiteral("No data loaded"));
}

std::optional<QStringList> MainWindow::chooseFieldsWithDialog(const QString &format, const QStringList &files)
{
    JSONImporter importer(this);
    importer.setModal(true);
    importer.tree()->setHeaderLabel(QStringLiteral("%1 File Content").arg(format));
    importer.show();
    if (format == QLatin1String("bson"))
        importer.loadBSONHeaders(files);
    else
        importer.loadJSONHeaders(files);
    if (importer.exec() != QDialog::Accepted)
        return std::nullopt;
    return importer.tree()->getActivatedHeaders();
}

void MainWindow::insertJSONData(const QString &format, const QStringList &files, const LoadReport &leftOut)
{
    const std::optional<QStringList> headers = m_fieldChooser(format, files);
    if (!headers) {
        reportFilesLeftOut(leftOut);
        loadNotStarted(QStringLiteral("No input data selected"));
        return;
    }
    // An accepted dialog with nothing ticked has said "No input data selected" itself.
    if (headers->isEmpty()) {
        reportFilesLeftOut(leftOut);
        ui->statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    startLoad(*headers, format, files, leftOut);
    showInputTableView(QStringLiteral("first"));
}

void MainWindow::insertCSVExcelData(const QString &format, const QStringList &checkedFiles, LoadReport leftOut)
{
    const HeaderNames::Result found = format == QLatin1String("excel") ? HeaderNames::excelHeaders(checkedFiles)
                                                                        : HeaderNames::csvHeaders(checkedFiles);
    // A file whose header cannot be read is left out like a file that cannot be opened.
    QStringList files = checkedFiles;
    for (const HeaderNames::Failure &failure : found.failures) {
        leftOut.fileFailed(failure.path, failure.reason);
        files.removeAll(failure.path);
    }
    for (const QString &empty : found.emptyFiles) {
        leftOut.emptyFile(empty);
        files.removeAll(empty);
    }
    if (found.names.isEmpty() || files.isEmpty()) {
        reportFilesLeftOut(leftOut);
        ui->statusBar->showMessage(QStringLiteral("No data loaded"));
        return;
    }
    startLoad(found.names, format, files, leftOut);
}

void MainWindow::startLoad(const QStringList &headers, const QString &format, const QStringList &files,
                           const LoadReport &leftOut)
{
    // Duplicates are left out by a field of this load: a field it does not hold would leave
    // every duplicate in without a word.
    const QString once = onceField();
    if (ui->checkBoxSkipRepeated->isChecked() && WorkThreadLoadData::columnOfField(headers, once).isEmpty()) {
        reportFilesLeftOut(leftOut);
        loadNotStarted(QStringLiteral("Duplicates cannot be left out by \"%1\": the load has no such field. Choose one of "
                                      "its fields, or untick \"Leave out records whose ... was already loaded\".")
                           .arg(once));
        return;
    }
    stopLoad();
    m_workThreadLoadData = std::make_unique<WorkThreadLoadData>(m_dBHelper, files, headers, format);
    m_workThreadLoadData->setFilesLeftOut(leftOut);
    m_workThreadLoadData->setOnceField(once);
    // Every report of this load goes through its thread object: when the object goes (a reset, the
    // next load), its reports still queued go with it. Connected before the load starts: a short
    // load may end before its started signal is handled, and its total must not be lost.
    WorkThreadLoadData *load = m_workThreadLoadData.get();
    connect(m_dBHelper, &DBHelper::signalTotalRows, load, [this](qint64 total) { showTotalRows(total); });
    connect(m_dBHelper, &DBHelper::signalProgress, load, [this](double percent) {
        ui->progressBar->setValue(static_cast<int>(percent));
        showStoredRows();
    });
    connect(m_dBHelper, &DBHelper::signalLoadReport, load, [this](const LoadReport &report) { m_loadReport = report; });
    connect(load, &QThread::started, load, [this] { threadStarted(); });
    connect(load, &QThread::finished, load, [this] { threadFinished(); });
    m_workThreadLoadData->start();
}

void MainWindow::stopLoad()
{
    if (!m_workThreadLoadData)
        return;
    // The old load's reports must not reach the state that follows: ask it to stop at its next
    // check, wait, and destroy its thread object, which takes its queued reports with it.
    m_workThreadLoadData->stop();
    m_workThreadLoadData.reset();
    if (m_waitCursorShown) {
        QApplication::restoreOverrideCursor();
        m_waitCursorShown = false;
    }
}

bool MainWindow::isLoading() const
{
    return m_workThreadLoadData && !m_workThreadLoadData->isFinished();
}

void MainWindow::waitForLoad()
{
    if (!m_workThreadLoadData)
        return;
    m_workThreadLoadData->wait();
    // started, the hand-over and finished come through the thread object's queue; handle them now.
    QCoreApplication::sendPostedEvents(m_workThreadLoadData.get(), QEvent::MetaCall);
}

void MainWindow::threadStarted()
{
    ui->statusBar->showMessage(QStringLiteral("Loading data..."));
    ui->progressBar->setValue(0);
    if (!m_waitCursorShown) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursorShown = true;
    }
}

void MainWindow::threadFinished()
{
    const bool whole = m_loadReport.leftOutCount() == 0 && m_loadReport.filesLeftOut() == 0;
    if (!m_loadReport.stoppedAt().isEmpty())
        ui->statusBar->showMessage(m_loadReport.stoppedText());
    else
        ui->statusBar->showMessage(whole ? QStringLiteral("Data loaded") : m_loadReport.statusText());
    if (m_waitCursorShown) {
        QApplication::restoreOverrideCursor();
        m_waitCursorShown = false;
    }
    ui->progressBar->setValue(100);
    showInputTableView(QStringLiteral("first"));
    activateFirstFilter();
    reportLoad();
}

// Nothing is left out without a word: files that could not be read, then the records skipped.
void MainWindow::reportLoad()
{
    const LoadReport report = std::exchange(m_loadReport, LoadReport());
    if (!report.stoppedAt().isEmpty())
        warning(report.stoppedText());
    reportFilesLeftOut(report);
    if (const QString text = report.warningText(); !text.isEmpty())
        warning(text);
}

void MainWindow::reportFilesLeftOut(const LoadReport &report)
{
    if (const QString text = report.failureText(); !text.isEmpty())
        error(text);
    if (const QString text = report.emptyText(); !text.isEmpty())
        warning(text);
}

void MainWindow::insertDatabase()
{
    const QStringList files = ui->listWidgetTarCorpus->getFileNames();
    if (!m_dBHelper->switchDB(files.value(0))) {
        ui->statusBar->showMessage(QStringLiteral("The database was not imported: no data is loaded"));
        error(QStringLiteral("The database cannot be imported."));
        return;
    }
    showInputTableView(QStringLiteral("first"));
    showTotalRows(m_dBHelper->getTotalInputRows());
    showImportedFilteredTable();
    FilterChainFiles::showSourceFiles(*ui->listWidgetTarCorpus, *m_dBHelper);
    ui->statusBar->showMessage(QStringLiteral("Database imported"));
    // A database saved with its chain brings the panels back, with the hits its tables hold.
    const QString lost = FilterChainFiles::restoreSaved(*ui->toolBox, *m_dBHelper);
    if (ui->toolBox->count() == 0)
        activateFirstFilter();
    if (!lost.isEmpty())
        warning(lost);
}

// A saved database brings the filtered rows of its last Apply: their count, share and first page.
void MainWindow::showImportedFilteredTable()
{
    m_filteredDataRowsTotal = m_dBHelper->getTotalFilteredRows();
    ui->labelFilteredHits->setText(QString::number(m_filteredDataRowsTotal));
    ui->labelFilteredTotalHits->setText(QString::number(m_filteredDataRowsTotal));
    showFilteredPercentage();
    showFilteredTableView(QStringLiteral("first"));
}

void MainWindow::setupFilterChain()
{
    ui->toolBox->setUp(m_dBHelper, ui->progressBar, this);
    // With no panel left, there is no group for a SubFilter to join.
    connect(ui->toolBox, &FilterToolBox::panelCountChanged, this,
            [this](int count) { ui->pushButtonAddSubFilter->setEnabled(count > 0); });
    connect(ui->pushButtonAddFilter, &QPushButton::clicked, this, [this] { addToolBoxFilter(QStringLiteral("Filter")); });
    connect(ui->pushButtonAddSubFilter, &QPushButton::clicked, this,
            [this] { addToolBoxFilter(QStringLiteral("SubFilter")); });
    connect(ui->pushButtonRemoveFilter, &QPushButton::clicked, this, &MainWindow::removeToolBoxFilter);
    connect(ui->pushButtonFilterMoveUp, &QPushButton::clicked, this,
            [this] { moveToolBoxFilterUpDown(QStringLiteral("up")); });
    connect(ui->pushButtonFilterMoveDown, &QPushButton::clicked, this,
            [this] { moveToolBoxFilterUpDown(QStringLiteral("down")); });
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &MainWindow::filterData);
    ui->spinBoxFilteredHitsShow->setKeyboardTracking(false);
    connect(ui->pushButtonFilteredHitsShow, &QPushButton::clicked, this,
            [this] { showFilteredTableView(QStringLiteral("first")); });
    connect(ui->pushButtonFilteredHitsFirst, &QPushButton::clicked, this,
            [this] { showFilteredTableView(QStringLiteral("first")); });
    connect(ui->pushButtonFilteredHitsPrevious, &QPushButton::clicked, this,
            [this] { showFilteredTableView(QStringLiteral("previous")); });
    connect(ui->pushButtonFilteredHitsNext, &QPushButton::clicked, this,
            [this] { showFilteredTableView(QStringLiteral("next")); });
    connect(ui->spinBoxFilteredHitsShow, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { showFilteredTableView(QStringLiteral("first")); });
    setRandomOrder(ui->checkBoxRandomize->isChecked());
    connect(ui->checkBoxRandomize, &QCheckBox::toggled, this, [this](bool random) {
        setRandomOrder(random);
        showFilteredTableView(QStringLiteral("first"));
    });
}

void MainWindow::setRandomOrder(bool random)
{
    // Each tick draws a new order; paging keeps it until the box is ticked again.
    m_dBHelper->setFilteredRandomOrder(random ? std::optional<quint64>(QRandomGenerator::global()->generate64())
                                              : std::nullopt);
}

void MainWindow::activateFirstFilter()
{
    if (!addToolBoxFilter(QStringLiteral("Filter")))
        warning(QStringLiteral("No filter could be created."));
}

bool MainWindow::addToolBoxFilter(const QString &type)
{
    if (ui->listWidgetTarCorpus->getFileCount() == 0)
        return false;
    return ui->toolBox->addPanel(type) != nullptr;
}

void MainWindow::removeToolBoxFilter()
{
    ui->toolBox->removeCurrentPanel();
}

void MainWindow::moveToolBoxFilterUpDown(const QString &direction)
{
    ui->toolBox->moveCurrentPanel(direction);
}

void MainWindow::filterData()
{
    if (m_jobs->isRunning())
        return;
    const QList<FilterChainStep> steps = ui->toolBox->steps();
    if (steps.isEmpty())
        return;
    // A result that is not current is never applied as if it were: `filtered` stays as it was.
    if (const QString stale = ui->toolBox->stalePanelText(); !stale.isEmpty()) {
        ui->statusBar->showMessage(QStringLiteral("Filters not applied"));
        warning(stale);
        return;
    }
    const FilterCleaning cleaning{ui->checkBoxHashTags->isChecked(), ui->checkBoxURLs->isChecked(),
                                  ui->checkBoxHandles->isChecked()};
    // The chain reads its columns here; the job writes through its own connection.
    auto chain = std::make_shared<FilterChain>(m_dBHelper);
    auto total = std::make_shared<std::optional<qint64>>();
    m_jobs->start(
        QStringLiteral("Applying filters..."),
        [chain, steps, cleaning, total](JobContext &context) {
            *total = chain->apply(steps, cleaning, context.connection(), context.stopFlag());
        },
        [this, total](bool) {
            if (!*total) {
                // Cancelled, or a refused write that the warning reports: `filtered` is unchanged.
                ui->statusBar->showMessage(QStringLiteral("Filters not applied: the filtered data is unchanged"));
                return;
            }
            m_dBHelper->setFilteredRowsTotal(**total);
            m_filteredDataRowsTotal = **total;
            ui->labelFilteredHits->setText(QString::number(m_filteredDataRowsTotal));
            ui->labelFilteredTotalHits->setText(QString::number(m_filteredDataRowsTotal));
            showFilteredPercentage();
            showFilteredTableView(QStringLiteral("first"));
            ui->progressBar->setValue(100);
            ui->statusBar->showMessage(QStringLiteral("Filters applied"));
        });
}

void MainWindow::stopAll()
{
    if (m_workThreadLoadData && !m_workThreadLoadData->isFinished())
        m_workThreadLoadData->requestStop();
    ui->toolBox->requestStopSearches();
    m_jobs->cancel();
}

void MainWindow::setupJobs()
{
    m_jobs = new JobRunner(m_dBHelper, this);
    m_jobBar = new QProgressBar(this);
    m_jobBar->setObjectName(QStringLiteral("progressBarJob"));
    m_jobBar->setMaximumWidth(220);
    m_jobCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_jobCancel->setObjectName(QStringLiteral("pushButtonJobCancel"));
    ui->statusBar->addPermanentWidget(m_jobBar);
    ui->statusBar->addPermanentWidget(m_jobCancel);
    m_jobBar->hide();
    m_jobCancel->hide();
    connect(m_jobCancel, &QPushButton::clicked, m_jobs, &JobRunner::cancel);
    connect(ui->pushButtonStop, &QPushButton::clicked, this, &MainWindow::stopAll);
    connect(m_jobs, &JobRunner::started, this, &MainWindow::jobStarted);
    connect(m_jobs, &JobRunner::progress, this, &MainWindow::jobProgress);
    connect(m_jobs, &JobRunner::finished, this, &MainWindow::jobFinished);
}

void MainWindow::jobStarted(const QString &title)
{
    ui->statusBar->showMessage(title);
    m_jobBar->setRange(0, 0);
    m_jobBar->show();
    m_jobCancel->show();
    setJobInputsEnabled(false);
}

void MainWindow::jobProgress(qint64 done, qint64 total)
{
    // Rows done of the total; a job that cannot know its total yet shows a busy bar and the rows so far.
    if (total <= 0) {
        m_jobBar->setRange(0, 0);
        if (done > 0)
            ui->statusBar->showMessage(QStringLiteral("%1 %2 rows").arg(m_jobs->title()).arg(done));
        return;
    }
    m_jobBar->setRange(0, 1000);
    m_jobBar->setValue(static_cast<int>(std::min<qint64>(done, total) * 1000 / total));
    m_jobBar->setFormat(QStringLiteral("%1 of %2").arg(done).arg(total));
}

void MainWindow::jobFinished(bool cancelled)
{
    m_jobBar->hide();
    m_jobCancel->hide();
    setJobInputsEnabled(true);
    if (cancelled && ui->statusBar->currentMessage().startsWith(m_jobs->title()))
        ui->statusBar->showMessage(QStringLiteral("Cancelled"));
}

void MainWindow::setJobInputsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->toolBox, ui->pushButtonStart, ui->pushButtonAddFilter, ui->pushButtonAddSubFilter,
             ui->pushButtonRemoveFilter, ui->pushButtonFilterMoveUp, ui->pushButtonFilterMoveDown,
             ui->pushButtonAddTarCorpusFile, ui->pushButtonTarCorpusClear, ui->listWidgetTarCorpus,
             ui->checkBoxHashTags, ui->checkBoxURLs, ui->checkBoxHandles})
        control->setEnabled(enabled);
    for (QAction *action : {ui->actionOpen_TarFile, ui->actionClose_TarFiles, ui->actionImport_Database,
                            ui->actionLoad_Filter_Chain})
        action->setEnabled(enabled);
    // With no panel left, there is no group for a SubFilter to join.
    if (enabled)
        ui->pushButtonAddSubFilter->setEnabled(ui->toolBox->count() > 0);
}

void MainWindow::waitForJob()
{
    m_jobs->wait();
}

void MainWindow::showFilteredTableView(const QString &nav)
{
    const QString label = PageView::show(ui->tableViewFilteredData, [&] {
        return m_dBHelper->showFilteredTableView(nav, ui->spinBoxFilteredHitsShow->value());
    });
    ui->labelFilteredPage->setText(label);
    ui->tableViewFilteredData->resizeColumnsToContents();
    ui->tableViewFilteredData->resizeRowsToContents();
    // A shuffled page keeps the order it came in; a stored one is shown by key.
    ui->tableViewFilteredData->sortByColumn(m_dBHelper->filteredRandomOrder() ? -1 : 0, Qt::AscendingOrder);
    ui->tableViewFilteredData->hideColumn(0);
}

void MainWindow::openFiles(const QString &kind)
{
    QStringList paths;
    if (kind == QLatin1String("Target")) {
        paths = m_fileIOGUI->openFiles(this, QStringLiteral("Open %1 file(s)").arg(kind), m_tarFilesCwd);
    } else {
        const QString path = FileIOGUI(QStringLiteral("database"))
                                 .openFile(this, QStringLiteral("Import Database"), m_tarFilesCwd,
                                           QStringLiteral("tavrick.db"));
        if (!path.isEmpty())
            paths << path;
    }
    appendInputFiles(paths);
}

void MainWindow::addFiles(const QStringList &paths)
{
    // A dialog offers only files that exist; a command line or a file manager can name anything.
    QStringList readable;
    QStringList failures;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        QString reason;
        if (!file.exists())
            reason = QStringLiteral("no such file");
        else if (!file.isFile())
            reason = QStringLiteral("not a file");
        else if (!file.isReadable())
            reason = QStringLiteral("not readable");
        else if (!isInputExtension(extensionOf(path)))
            reason = QStringLiteral("not a type the program reads");
        if (reason.isEmpty())
            readable << file.absoluteFilePath();
        else
            failures << QStringLiteral("%1 (%2)").arg(file.fileName().isEmpty() ? path : file.fileName(), reason);
    }
    if (!failures.isEmpty())
        error(QStringLiteral("These files could not be loaded: %1.").arg(failures.join(QStringLiteral("; "))));
    appendInputFiles(readable);
}

void MainWindow::appendInputFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (extensionsOf(ui->listWidgetTarCorpus->getFileNames() + paths).size() > 1) {
        warning(QStringLiteral("Input files are of different types"));
        return;
    }
    m_tarFilesCwd = QFileInfo(paths.first()).absolutePath();
    ui->listWidgetTarCorpus->setCurrentRow(0);
    ui->listWidgetTarCorpus->appendFiles(paths);
}

void MainWindow::closeFiles()
{
    if (ui->toolBox->holdsSearches()
        && !m_questionSink(QStringLiteral("Warning"),
                           QStringLiteral("Closing the files discards the filter panels and their searches. Close them?")))
        return;
    ui->listWidgetTarCorpus->closeFiles();
}

void MainWindow::exportDatabase()
{
    const QString path = FileIOGUI(QStringLiteral("database"))
                             .saveFile(this, QStringLiteral("Save Database"), m_tarFilesCwd, QStringLiteral("tavrick"));
    if (path.isEmpty())
        return;
    if (!m_dBHelper->saveDatabaseCopy(path)) {
        error(QStringLiteral("The database cannot be exported."));
        return;
    }
    // The chain goes into the copy, so that an import brings the panels back with their hits.
    if (QString reason; !SavedChain::write(path, ui->toolBox->settings(), &reason))
        error(QStringLiteral("The data was saved, but the filter chain could not be saved with it: %1").arg(reason));
    ui->statusBar->showMessage(ExportResult::savedText(m_inputDataRowsTotal, path));
}

void MainWindow::saveFilterChain()
{
    const QString path = FileIOGUI(QStringLiteral("json"))
                             .saveFile(this, QStringLiteral("Save filter chain"), m_tarFilesCwd, QStringLiteral("filter-chain"));
    if (path.isEmpty())
        return;
    if (const QString failure = FilterChainFiles::saveRecipe(*ui->toolBox, path); !failure.isEmpty())
        error(failure);
    else
        ui->statusBar->showMessage(QStringLiteral("Filter chain saved to %1").arg(QFileInfo(path).fileName()));
}

void MainWindow::loadFilterChain()
{
    if (m_dBHelper->getInputTableColumns().isEmpty()) {
        warning(QStringLiteral("Load data before loading a filter chain: its panels are built on the data."));
        return;
    }
    const QString path = FileIOGUI(QStringLiteral("json"))
                             .openFile(this, QStringLiteral("Load filter chain"), m_tarFilesCwd, QStringLiteral("filter-chain.json"));
    QString failure;
    const std::optional<QList<PanelSettings>> panels =
        path.isEmpty() ? std::nullopt : FilterChainFiles::readRecipe(path, &failure);
    if (!failure.isEmpty())
        error(failure);
    if (!panels || (ui->toolBox->holdsSearches()
                    && !m_questionSink(QStringLiteral("Warning"),
                                       QStringLiteral("Loading a filter chain replaces the panels and their searches. Load it?"))))
        return;
    const QString missing = FilterChainFiles::buildRecipe(*ui->toolBox, *panels);
    ui->statusBar->showMessage(QStringLiteral("Filter chain loaded: %1 panels").arg(ui->toolBox->count()));
    if (!missing.isEmpty())
        warning(missing);
}

void MainWindow::collectTwitterData()
{
    if (!m_collectorDialog)
        m_collectorDialog = new ImportTwitterCollector(this);
    m_collectorDialog->setModal(true);
    m_collectorDialog->show();
}

void MainWindow::exportData()
{
    if (!m_exportDataDialog) {
        m_exportDataDialog = new ExportData(m_dBHelper, m_tarFilesCwd, this);
        m_exportDataDialog->setJobRunner(m_jobs);
        m_exportDataDialog->setFilterChain(ui->toolBox);
        connect(m_exportDataDialog, &ExportData::saved, this, [this](const QString &text) { ui->statusBar->showMessage(text); });
    }
    m_exportDataDialog->setModal(true);
    m_exportDataDialog->show();
}

void MainWindow::exportTimeSeries()
{
    if (!m_exportTimeSeriesDialog) {
        auto *dialog = new ExportTimeSeries(m_dBHelper, ui->toolBox, QString(), this);
        dialog->setJobRunner(m_jobs);
        connect(dialog, &ExportTimeSeries::saved, this, [this](const QString &text) { ui->statusBar->showMessage(text); });
        m_exportTimeSeriesDialog = dialog;
    }
    qobject_cast<ExportTimeSeries *>(m_exportTimeSeriesDialog.data())->populateFilterColumns();
    m_exportTimeSeriesDialog->setModal(true);
    m_exportTimeSeriesDialog->show();
}

void MainWindow::exportGraph()
{
    if (!m_exportGraphDialog) {
        auto *dialog = new ExportGraph(m_dBHelper, ui->toolBox, m_tarFilesCwd, this);
        dialog->setJobRunner(m_jobs);
        connect(dialog, &ExportGraph::signalSaved, this, [this](const QString &message) { ui->statusBar->showMessage(message); });
        m_exportGraphDialog = dialog;
    }
    qobject_cast<ExportGraph *>(m_exportGraphDialog.data())->populateFilterColumns();
    m_exportGraphDialog->setModal(true);
    m_exportGraphDialog->show();
}

void MainWindow::exportGeo()
{
    if (!m_exportGeoDialog) {
        auto *geo = new ExportGeo(m_dBHelper, ui->toolBox, QString(), this);
        geo->setJobRunner(m_jobs);
        connect(geo, &ExportGeo::signalSaved, ui->statusBar, [this](const QString &message) { ui->statusBar->showMessage(message); });
        m_exportGeoDialog = geo;
    }
    auto *dialog = static_cast<ExportGeo *>(m_exportGeoDialog.data());
    dialog->populateFilterColumns();
    dialog->setModal(true);
    dialog->show();
}

void MainWindow::showFilterReport()
{
    // A dialog of its own each time, gone when closed: the report describes the chain as it is now.
    auto *dialog = new FilterReportDialog(m_dBHelper, ui->toolBox, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("filterReportDialog"));
    dialog->refresh();
    dialog->show();
}

void MainWindow::openHelpDocument(const QString &name)
{
    const QString path = GetBaseNames().get_resource_path(name);
    if (!QFileInfo(path).isFile() || !m_documentOpener(path))
        warning(documentWarning(name));
}

QString MainWindow::documentWarning(const QString &name)
{
    return QStringLiteral("The document %1 could not be opened.").arg(name);
}

void MainWindow::helpHelp()
{
    openHelpDocument(QStringLiteral("help.pdf"));
}

void MainWindow::helpLicense()
{
    openHelpDocument(QStringLiteral("license.pdf"));
}

void MainWindow::helpVersionHistory()
{
    openHelpDocument(QStringLiteral("version_history.pdf"));
}

void MainWindow::helpAbout()
{
    const QString name = QCoreApplication::applicationName();
    QMessageBox::about(this, QStringLiteral("About %1").arg(name),
                       QStringLiteral("<b>%1</b> version %2<br>Released %3<br>Copyright &copy; %4 %5<br><br>%6")
                           .arg(name, QCoreApplication::applicationVersion(), m_releaseDate, m_copyrightYear,
                                QCoreApplication::organizationName(), m_description));
}

void MainWindow::showInputTableView(const QString &nav)
{
    // During a load the counters give the rows stored so far, which the page is read from.
    if (isLoading())
        showStoredRows();
    const QString label = PageView::show(ui->tableViewInputData, [&] {
        return m_dBHelper->showInputTableView(nav, ui->spinBoxHitsShow->value());
    });
    ui->labelPage->setText(label);
    ui->tableViewInputData->resizeColumnsToContents();
    ui->tableViewInputData->resizeRowsToContents();
    ui->tableViewInputData->sortByColumn(0, Qt::AscendingOrder);
    ui->tableViewInputData->hideColumn(0);
}

void MainWindow::showStoredRows()
{
    const QString stored = QString::number(m_dBHelper->inputRowsTotal());
    ui->labelHits->setText(stored);
    ui->labelFilteredTotalInputHits->setText(stored);
}

void MainWindow::showTotalRows(qint64 total)
{
    ui->labelHits->setText(QString::number(total));
    ui->labelFilteredTotalInputHits->setText(QString::number(total));
    m_inputDataRowsTotal = total;
    const int smallest = Global::General::SHOW_INPUT_ROWS_SIZE;
    if (total < smallest) {
        ui->spinBoxHitsShow->setMaximum(smallest);
        ui->spinBoxHitsShow->setValue(smallest);
    } else {
        ui->spinBoxHitsShow->setMaximum(static_cast<int>(qMin<qint64>(total, std::numeric_limits<int>::max())));
    }
}

void MainWindow::showFilteredPercentage()
{
    ui->labelFilteredPercent->setText(
        QString::number(FilterChain::filteredPercentage(m_filteredDataRowsTotal, m_inputDataRowsTotal)));
}

void MainWindow::deleteAllFilterWidgets()
{
    ui->toolBox->removeAllPanels();
}

void MainWindow::warning(const QString &text)
{
    m_messageSink(QStringLiteral("Warning"), text);
}

void MainWindow::error(const QString &text)
{
    m_messageSink(QStringLiteral("Error"), text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Within one batch: nothing is left half written behind.
    stopWorkers();
    QCoreApplication::quit();
    m_exitProcess(1);
}
