// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "ExportDialogs.h"
#include "FileIOGUI.h"
#include "FilterChainFiles.h"
#include "FilterToolBox.h"
#include "FlowLayout.h"
#include "GetBaseNames.h"
#include "Global.h"
#include "HelpDocuments.h"
#include "JobStatus.h"
#include "LoadFlow.h"
#include "MenuWiring.h"
#include "PageView.h"
#include "PagingLabels.h"
#include "PseudonymiseDialog.h"
#include "WindowPlacement.h"
#include "database/DBHelper.h"
#include "database/DatabaseFile.h"
#include "database/JobRunner.h"
#include "exports/ExportResult.h"
#include "search/SavedChain.h"

// Construction order matters: `ui` must exist before anything reads its widgets, `m_dBHelper`
// before the load flow, the tool box and the job runner that take it, and `m_jobs` before the
// export dialogs that receive it. The file list is connected to `resetAll` before its first paths
// are appended, so the first load takes the same path as every later list change.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_tarFilesCwd(QDir::homePath())
    , m_exitProcess([](int status) {
        // Closing the window ends the process at once, whatever threads still run.
        std::fflush(stdout);
        // `std::_Exit` runs no destructors and no `atexit` handlers, and the standard does not
        // promise that it flushes stdio buffers, so stdout is flushed just before it.
        std::_Exit(status);
    })
    , m_fileIOGUI(std::make_unique<FileIOGUI>(QStringLiteral("twitter")))
    , m_help(std::make_unique<HelpDocuments>(this, [this](const QString &text) { warning(text); }))
{
    m_messageSink = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    // The default button is No, so pressing Enter on the box declines, and the caller keeps what
    // it has.
    m_questionSink = [this](const QString &title, const QString &text) {
        return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    // Every `ui->` widget used below is created here, so nothing that touches the form may move
    // above this call.
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
    MenuWiring::wire(*this, *ui);
    setupStatusLabel();

    // The table names set next are the ones the rest of the window means by `input`, `filtered`
    // and the temporary results, so they are set before any model, view or load uses the helper.
    m_dBHelper = new DBHelper(GetBaseNames().workingDatabasePath(), QStringLiteral("Tavrick"), this);
    m_dBHelper->setInputTable(QStringLiteral("input"));
    m_dBHelper->setFilteredTable(QStringLiteral("filtered"));
    m_dBHelper->setTempResults(QStringLiteral("tempResults"));
    // The views are bound to the helper's models once; later pages only refill those models.
    PageView::attach(ui->tableViewInputData, m_dBHelper->inputModel());
    PageView::attach(ui->tableViewFilteredData, m_dBHelper->filteredModel());
    // A write the user asked for that the working database refused: one box per operation.
    connect(m_dBHelper, &DBHelper::signalWarning, this, &MainWindow::warning);
    // The load flow gets the helper and the form, so it is made only after both exist, and before
    // `setupOptions` and the first `resetAll` call into it.
    m_loadFlow = new LoadFlow(*this, *ui, m_dBHelper);

    setupIcons();
    setupReflowingRows();
    setupSplitters();
    // The list shows paths only; in-place editing is off, so a name cannot be changed behind the
    // loader's back.
    ui->listWidgetTarCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalWarning, this, &MainWindow::warning);
    // The button stays off until the tool box reports a panel count above zero, since a SubFilter
    // needs a panel to join.
    ui->pushButtonAddSubFilter->setEnabled(false);
    setupButtons();
    m_loadFlow->setupOptions();
    setupFilterChain();
    setupJobs();
    // The directory lambda reads `m_tarFilesCwd` at each call, so the dialogs follow the folder of
    // the last opened files rather than the home folder set at construction.
    m_exportDialogs = new ExportDialogs(this, m_dBHelper, ui->toolBox, m_jobs, ui->statusBar,
                                        [this] { return m_tarFilesCwd; });
    // Deleting a page's widget removes it from the tool box, so the count falls by one each pass
    // and the loop ends with the tool box empty; panels are then made only through
    // `addToolBoxFilter`.
    while (ui->toolBox->count() > 0)
        delete ui->toolBox->widget(0);

    // The list reports a change even when nothing is added, so the working database is emptied now.
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalFileListChanged, this, &MainWindow::resetAll);
    ui->listWidgetTarCorpus->appendFiles(Global::General::TARGET_CORPUS_PATHS);
    // The geometry is computed before the window is shown, and it is kept in `m_placedGeometry` so
    // the frame can be corrected once the window manager has drawn it.
    resizeAndCentre();
}

MainWindow::~MainWindow()
{
    // The workers are stopped while the form, the helper and the load flow still exist, so no
    // load, search or job is left reading tables as they go.
    stopWorkers();
}

void MainWindow::setFieldChooser(FieldChooser chooser)
{
    m_loadFlow->setFieldChooser(std::move(chooser));
}

void MainWindow::setDocumentOpener(std::function<bool(const QString &)> opener)
{
    m_help->setOpener(std::move(opener));
}

void MainWindow::stopWorkers()
{
    // A job reads the tables that are about to go: it is cancelled and waited for first.
    if (m_jobs && m_jobs->isRunning()) {
        m_jobs->cancel();
        m_jobs->wait();
    }
    // After the job, the running load is stopped and waited for, with its queued reports dropped,
    // and then every search in the tool box is stopped.
    m_loadFlow->stop();
    ui->toolBox->stopSearches();
}

void MainWindow::pseudonymiseSettings()
{
    PseudonymiseDialog dialog(m_dBHelper, this);
    // The dialog is modal, and the status bar reports the pseudonym mode only when the user
    // accepts; a cancel changes nothing and says nothing.
    if (dialog.exec() == QDialog::Accepted) {
        const PseudonymSettings chosen = dialog.settings();
        ui->statusBar->showMessage(chosen.isActive() ? QStringLiteral("Exports pseudonymise names")
                                                     : QStringLiteral("Exports write names as stored"));
    }
}

void MainWindow::setupStatusLabel()
{
    // Added as a permanent widget, the label sits at the right of the status bar, and the
    // temporary messages from `showMessage` do not cover it.
    m_statusLabel = new QLabel(this);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setIndent(10);
    m_statusLabel->setText(QStringLiteral("%1 (version %2): Ready")
                               .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
    ui->statusBar->addPermanentWidget(m_statusLabel);
}

void MainWindow::setupIcons()
{
    // The button's text is cleared so that only the standard style icon shows, which keeps the
    // up/down and paging buttons narrow.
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
    // The percent label gets its own digit count instead of the row-count width used by the labels
    // above it.
    PagingLabels::keepWidth(ui->labelFilteredPercent, PagingLabels::PercentDigits, Qt::AlignRight);
    for (QSpinBox *pageSize : {ui->spinBoxHitsShow, ui->spinBoxFilteredHitsShow})
        PagingLabels::keepWidth(pageSize, PagingLabels::RowDigits);
}

// Rows of controls wrap, in groups that belong together, where the width they get is too small for
// one line: the table side then leaves the filter side the width its panels need.
void MainWindow::setupReflowingRows()
{
    // Each number is how many items of the row, taken in order, stay together when the row wraps;
    // with {1, 3, 2}, Add, Add Sub and Remove always stay on one line, and Up and Down on another
    // if needed.
    FlowLayout::flowRow(ui->horizontalLayout_2, {1, 3, 2});    // Filter Tools | Add, Add Sub, Remove | Up, Down
    FlowLayout::flowRow(ui->horizontalLayout_3, {2, 2});       // Progress bar | Apply, Stop
    FlowLayout::flowRow(ui->horizontalLayout_4, {4, 3, 3});    // Row: n of N | Show n Rows | First, Previous, Next
    FlowLayout::flowRow(ui->horizontalLayout_5, {7});          // Filtered Table n / N ( p %)
    FlowLayout::flowRow(ui->horizontalLayout_6, {4, 4, 3, 1}); // Hit: n of N | Remove ... | Show n Rows | Randomize | paging
    FlowLayout::flowRow(ui->horizontalLayoutSkipRepeated, {1, 2}); // Leave out records whose | FIELD was already loaded
}

void MainWindow::setupSplitters()
{
    // These are starting sizes only; the larger stretch factor on the second pane makes it take
    // most of any later resize.
    ui->splitterInput->setSizes({100, 500});
    ui->splitterInput->setStretchFactor(1, 5);
    ui->splitterMain->setSizes({730, 170});
    ui->splitterMain->setStretchFactor(1, 2);
}

void MainWindow::setupButtons()
{
    // The Open button passes "Target", which `openFiles` treats as input files; any other kind
    // opens the database dialog instead.
    connect(ui->pushButtonAddTarCorpusFile, &QPushButton::clicked, this, [this] { openFiles(QStringLiteral("Target")); });
    connect(ui->pushButtonTarCorpusClear, &QPushButton::clicked, this, &MainWindow::closeFiles);
    // With keyboard tracking off, the spin box emits `valueChanged` only on Enter or loss of
    // focus, so typing "500" pages once at 500 rather than at 5, 50 and 500.
    ui->spinBoxHitsShow->setKeyboardTracking(false);
    ui->spinBoxFilteredHitsShow->setKeyboardTracking(false);
    connect(ui->pushButtonHitsShow, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("first")); });
    connect(ui->pushButtonHitsFirst, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("first")); });
    connect(ui->pushButtonHitsPrevious, &QPushButton::clicked, this,
            [this] { showInputTableView(QStringLiteral("previous")); });
    connect(ui->pushButtonHitsNext, &QPushButton::clicked, this, [this] { showInputTableView(QStringLiteral("next")); });
    // A new page size always restarts at the first page, because the old page offset may not fit
    // the new size.
    connect(ui->spinBoxHitsShow, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { showInputTableView(QStringLiteral("first")); });
}

void MainWindow::resizeAndCentre()
{
#ifdef Q_OS_MACOS
    // Both sizes are 16:9 (1248/16×9 = 702 and 1344/16×9 = 756); the fit to the screen is left to
    // `WindowPlacement`.
    const QSize size(1248, 702);
#else
    const QSize size(1344, 756);
#endif
    m_placedGeometry = WindowPlacement::placeBeforeShown(*this, size);
}

QRect MainWindow::fittedGeometry(const QRect &available, const QMargins &frame, const QSize &preferred)
{
    return WindowPlacement::fitted(available, frame, preferred);
}

void MainWindow::fitFrameIntoScreen()
{
    WindowPlacement::fitFrameIntoScreen(*this, m_placedGeometry);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A window shown again after hiding or minimising keeps where the user put it; only the first
    // show schedules a fit.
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
    // The left-out report of the last load is dropped, so the load started below cannot show files
    // or records from an earlier list.
    m_loadFlow->forgetReport();
    deleteAllFilterWidgets();
    // The dialogs go before the tables: nothing may still read the file that is emptied.
    m_exportDialogs->discard();
    // The tables are dropped after the workers have stopped and the dialogs are gone, and the
    // models are cleared after the tables, so no view keeps rows of the old data.
    m_dBHelper->dropTables();
    m_dBHelper->clearModels();
    ui->tableViewInputData->clearTableHeader();
    ui->tableViewFilteredData->clearTableHeader();
    ui->progressBar->setValue(0);
    // `showTotalRows(0)` zeroes the input total and resets the page-size box; the filtered total
    // is zeroed next, so the percentage below is computed from two fresh zeros.
    showTotalRows(0);
    m_filteredDataRowsTotal = 0;
    for (QLabel *label : {ui->labelFilteredHits, ui->labelFilteredTotalHits, ui->labelPage, ui->labelFilteredPage})
        label->setText(QStringLiteral("0"));
    showFilteredPercentage();
    // The reload comes last, on the emptied database and views; with an empty list this call alone
    // decides what happens.
    m_loadFlow->loadListedFiles();
}

bool MainWindow::isLoading() const
{
    return m_loadFlow->isLoading();
}

void MainWindow::waitForLoad()
{
    m_loadFlow->waitForLoad();
}

// A saved database brings the filtered rows of its last Apply: their count, share and first page.
void MainWindow::showImportedFilteredTable()
{
    // An imported database carries no separate total of the Apply that made it, so the filtered
    // row count serves as both the hit count and the filtered total.
    m_filteredDataRowsTotal = m_dBHelper->getTotalFilteredRows();
    ui->labelFilteredHits->setText(QString::number(m_filteredDataRowsTotal));
    ui->labelFilteredTotalHits->setText(QString::number(m_filteredDataRowsTotal));
    showFilteredPercentage();
    showFilteredTableView(QStringLiteral("first"));
}

void MainWindow::setupFilterChain()
{
    // The tool box gets the helper, the shared progress bar and the window before any panel is
    // made, and its panels read columns through that helper.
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
    // The order is set from the box's starting state before the toggle is connected, so the first
    // page already matches the box.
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
    // The call fails when no file is listed or when the tool box makes no panel; both cases get
    // the same message.
    if (!addToolBoxFilter(QStringLiteral("Filter")))
        warning(QStringLiteral("No filter could be created."));
}

bool MainWindow::addToolBoxFilter(const QString &type)
{
    // An empty file list means no columns to filter on, so no panel is made.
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
    // Only one job runs at a time; a click during a job is ignored, not queued.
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
    // The cleaning choices are read at the click; while the job runs, `setJobInputsEnabled` keeps
    // the boxes off, so they cannot change under it.
    const FilterCleaning cleaning{ui->checkBoxHashTags->isChecked(), ui->checkBoxURLs->isChecked(),
                                  ui->checkBoxHandles->isChecked()};
    // The chain reads its columns here; the job writes through its own connection.
    auto chain = std::make_shared<FilterChain>(m_dBHelper);
    // Both closures share this slot: the job writes the row count, and the end handler reads it.
    // It stays empty when the chain returns nothing, and that is how the handler tells a result
    // from no result.
    auto total = std::make_shared<std::optional<qint64>>();
    // The first closure runs as the job with its own connection and stop flag; the second runs
    // when the job ends, and its bool argument is not used here.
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
            // The helper is told the total before the first page is asked for, so paging sees the
            // row count of the new result.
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
    // Unlike `stopWorkers`, this only asks: load, searches and job each end at their next check,
    // and nothing here waits for them.
    m_loadFlow->requestStop();
    ui->toolBox->requestStopSearches();
    m_jobs->cancel();
}

void MainWindow::setupJobs()
{
    m_jobs = new JobRunner(m_dBHelper, this);
    // The callback turns the job-sensitive controls off and on as `JobStatus` sees the runner
    // start and end jobs.
    new JobStatus(m_jobs, ui->statusBar, [this](bool enabled) { setJobInputsEnabled(enabled); });
    connect(ui->pushButtonStop, &QPushButton::clicked, this, &MainWindow::stopAll);
}

void MainWindow::setJobInputsEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->toolBox, ui->pushButtonStart, ui->pushButtonAddFilter, ui->pushButtonAddSubFilter,
             ui->pushButtonRemoveFilter, ui->pushButtonFilterMoveUp, ui->pushButtonFilterMoveDown,
             ui->pushButtonAddTarCorpusFile, ui->pushButtonTarCorpusClear, ui->listWidgetTarCorpus,
             ui->checkBoxHashTags, ui->checkBoxURLs, ui->checkBoxHandles})
        control->setEnabled(enabled);
    // The menu entries that change the file list, import a database or load a chain follow the
    // same switch as the buttons.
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
    // `PageView::show` runs the lambda to fill the model and returns the page label; the page size
    // is read from the spin box at call time.
    const QString label = PageView::show(ui->tableViewFilteredData, [&] {
        return m_dBHelper->showFilteredTableView(nav, ui->spinBoxFilteredHitsShow->value());
    });
    ui->labelFilteredPage->setText(label);
    ui->tableViewFilteredData->resizeColumnsToContents();
    ui->tableViewFilteredData->resizeRowsToContents();
    // A shuffled page keeps the order it came in; a stored one is shown by key.
    ui->tableViewFilteredData->sortByColumn(m_dBHelper->filteredRandomOrder() ? -1 : 0, Qt::AscendingOrder);
    // Column 0 is the key: the view sorts by it for the stored order and then hides it.
    ui->tableViewFilteredData->hideColumn(0);
}

void MainWindow::openFiles(const QString &kind)
{
    QStringList paths;
    if (kind == QLatin1String("Target")) {
        // Input files use the window's own `FileIOGUI` ("twitter"), so its settings persist across
        // opens; a database is picked with a one-off "database" dialog, one file at a time.
        paths = m_fileIOGUI->openFiles(this, QStringLiteral("Open %1 file(s)").arg(kind), m_tarFilesCwd);
    } else {
        const QString path = FileIOGUI(QStringLiteral("database"))
                                 .openFile(this, QStringLiteral("Import Database"), m_tarFilesCwd,
                                           QStringLiteral("tavrick.db"));
        // An empty path means the dialog was cancelled; the empty list then makes
        // `appendInputFiles` return at once.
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
        // The checks run in order, and only the first failing reason is given: a directory reports
        // "not a file" and is never asked about its extension.
        if (!file.exists())
            reason = QStringLiteral("no such file");
        else if (!file.isFile())
            reason = QStringLiteral("not a file");
        else if (!file.isReadable())
            reason = QStringLiteral("not readable");
        else if (!LoadFlow::isInputExtension(LoadFlow::extensionOf(path)))
            reason = QStringLiteral("not a type the program reads");
        if (reason.isEmpty())
            readable << file.absoluteFilePath();
        else
            failures << QStringLiteral("%1 (%2)").arg(file.fileName().isEmpty() ? path : file.fileName(), reason);
    }
    // The failures go into one message, and the readable files of the same batch are still
    // appended after it.
    if (!failures.isEmpty())
        error(QStringLiteral("These files could not be loaded: %1.").arg(failures.join(QStringLiteral("; "))));
    appendInputFiles(readable);
}

void MainWindow::appendInputFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // The extensions of the listed files and the new ones are counted together, so a list of .csv
    // files plus one .json file gives two kinds and the whole batch is refused, with the list left
    // as it was.
    if (LoadFlow::extensionsOf(ui->listWidgetTarCorpus->getFileNames() + paths).size() > 1) {
        warning(QStringLiteral("Input files are of different types"));
        return;
    }
    // The folder of the first accepted path becomes the start folder of the later file dialogs.
    m_tarFilesCwd = QFileInfo(paths.first()).absolutePath();
    ui->listWidgetTarCorpus->setCurrentRow(0);
    ui->listWidgetTarCorpus->appendFiles(paths);
}

void MainWindow::closeFiles()
{
    // The question is asked only when some panel holds searches; otherwise the files close at
    // once.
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
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    // The data copy is written first; the chain is written into that file only after the copy
    // succeeded.
    if (!DatabaseFile(*m_dBHelper).saveCopy(path)) {
        error(QStringLiteral("The database cannot be exported."));
        return;
    }
    // The chain goes into the copy, so that an import brings the panels back with their hits.
    if (QString reason; !SavedChain::write(path, ui->toolBox->settings(), &reason))
        error(QStringLiteral("The data was saved, but the filter chain could not be saved with it: %1").arg(reason));
    // The status line names the saved rows even when the chain part failed above, because the data
    // itself was saved.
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
    // Panels are built on the input columns, so no data means no chain: the user is told before
    // any dialog opens.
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
    // The replace question comes only after the recipe has been read, so the user is never asked
    // about a file that cannot be used.
    if (!panels || (ui->toolBox->holdsSearches()
                    && !m_questionSink(QStringLiteral("Warning"),
                                       QStringLiteral("Loading a filter chain replaces the panels and their searches. Load it?"))))
        return;
    // The returned text names the panels whose column the loaded data lacks; the others are built
    // anyway, and the status line counts the panels actually in the tool box.
    const QString missing = FilterChainFiles::buildRecipe(*ui->toolBox, *panels);
    ui->statusBar->showMessage(QStringLiteral("Filter chain loaded: %1 panels").arg(ui->toolBox->count()));
    if (!missing.isEmpty())
        warning(missing);
}

void MainWindow::collectTwitterData()
{
    m_exportDialogs->collectTwitterData();
}

void MainWindow::exportData()
{
    m_exportDialogs->exportData();
}

void MainWindow::exportTimeSeries()
{
    m_exportDialogs->exportTimeSeries();
}

void MainWindow::exportGraph()
{
    m_exportDialogs->exportGraph();
}

void MainWindow::exportGeo()
{
    m_exportDialogs->exportGeo();
}

void MainWindow::showFilterReport()
{
    m_exportDialogs->showFilterReport();
}

void MainWindow::helpHelp()
{
    m_help->open(QStringLiteral("help.pdf"));
}

void MainWindow::helpLicense()
{
    m_help->open(QStringLiteral("license.pdf"));
}

void MainWindow::helpVersionHistory()
{
    m_help->open(QStringLiteral("version_history.pdf"));
}

void MainWindow::helpAbout()
{
    m_help->about(m_releaseDate, m_copyrightYear, m_description);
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
    // As in the filtered view, column 0 is the key: sorting by it gives the stored order, and it
    // is then hidden.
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
    // A total below the smallest page size still allows that size; if the smallest were 100 and
    // the total 40, both the maximum and the value become 100. `setValue` may emit `valueChanged`,
    // which reloads the first page.
    if (total < smallest) {
        ui->spinBoxHitsShow->setMaximum(smallest);
        ui->spinBoxHitsShow->setValue(smallest);
    } else {
        // The spin box holds an `int`, so a `qint64` total is capped: 3,000,000,000 rows give a
        // maximum of 2,147,483,647.
        ui->spinBoxHitsShow->setMaximum(static_cast<int>(qMin<qint64>(total, std::numeric_limits<int>::max())));
    }
}

void MainWindow::showFilteredPercentage()
{
    // The percentage is computed from the two member totals, so callers update both totals before
    // calling.
    ui->labelFilteredPercent->setText(
        QString::number(FilterChain::filteredPercentage(m_filteredDataRowsTotal, m_inputDataRowsTotal)));
}

void MainWindow::deleteAllFilterWidgets()
{
    ui->toolBox->removeAllPanels();
}

void MainWindow::warning(const QString &text)
{
    // Every warning goes through the sink, so a sink installed by tests receives these messages
    // instead of a box.
    m_messageSink(QStringLiteral("Warning"), text);
}

void MainWindow::error(const QString &text)
{
    m_messageSink(QStringLiteral("Error"), text);
}

// The event is accepted and the workers are stopped within one batch; then the event loop is asked
// to quit, and the exit function is called with status 1. With the default function, the process
// ends there.
void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Within one batch: nothing is left half written behind.
    stopWorkers();
    QCoreApplication::quit();
    m_exitProcess(1);
}
