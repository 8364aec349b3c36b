// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QToolBox>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "DBHelper.h"
#include "GetBaseNames.h"
#include "Global.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_tarFilesCwd(QDir::homePath())
    , m_exitProcess([](int status) {
        // Closing the window ends the process at once, whatever threads still run.
        std::fflush(stdout);
        std::_Exit(status);
    })
{
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion());
    setupActions();
    setupStatusLabel();

    m_dBHelper = new DBHelper(GetBaseNames().workingDatabasePath(), QStringLiteral("Tavrick"), this);
    m_dBHelper->setInputTable(QStringLiteral("input"));
    m_dBHelper->setFilteredTable(QStringLiteral("filtered"));
    m_dBHelper->setTempResults(QStringLiteral("tempResults"));
    m_dBHelper->setInputSQLModel(ui->tableViewInputData);
    m_dBHelper->setFilteredSQLModel(ui->tableViewFilteredData);

    setupIcons();
    setupSplitters();
    ui->listWidgetTarCorpus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalWarning, this, &MainWindow::warning);
    ui->pushButtonAddSubFilter->setEnabled(false);
    setupButtons();
    while (ui->toolBox->count() > 0)
        delete ui->toolBox->widget(0);

    // The list reports a change even when nothing is added, so the working database is emptied now.
    connect(ui->listWidgetTarCorpus, &WidgetListWidgetDragDrop::signalFileListChanged, this, &MainWindow::resetAll);
    ui->listWidgetTarCorpus->appendFiles(Global::General::TARGET_CORPUS_PATHS);
    resizeAndCentre();
}

MainWindow::~MainWindow() = default;

void MainWindow::setupActions()
{
    ui->actionOpen_TarFile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui->actionClose_TarFiles->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->actionOpen_TarFile->setShortcut(QKeySequence::Open);
    ui->actionClose_TarFiles->setShortcut(QKeySequence::Close);
    ui->actionQuit->setShortcut(QKeySequence::Quit);
    ui->actionHelp_About->setShortcut(QKeySequence::HelpContents);
    connect(ui->actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit);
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
    m_filterIcon = style()->standardIcon(QStyle::SP_MediaPlay);
    m_subFilterIcon = style()->standardIcon(QStyle::SP_MediaSeekForward);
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

void MainWindow::resizeAndCentre()
{
#ifdef Q_OS_MACOS
    resize(1248, 702);
#else
    resize(1344, 756);
#endif
    QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::resetAll()
{
    m_dBHelper->dropTables();
    m_dBHelper->clearModels();
    ui->tableViewInputData->clearTableHeader();
    ui->tableViewFilteredData->clearTableHeader();
    deleteAllFilterWidgets();
    ui->progressBar->setValue(0);
    showTotalRows(0);
    m_filteredDataRowsTotal = 0;
    for (QLabel *label : {ui->labelFilteredHits, ui->labelFilteredTotalHits, ui->labelPage, ui->labelFilteredPage})
        label->setText(QStringLiteral("0"));
    showFilteredPercentage();
    loadRawData();
}

void MainWindow::loadRawData()
{
    // Loading the listed files is wired in by the file-loading work; with no loader nothing loads.
}

void MainWindow::showInputTableView(const QString &nav)
{
    const QString label = m_dBHelper->showInputTableView(nav, ui->spinBoxHitsShow->value());
    ui->labelPage->setText(label);
    ui->tableViewInputData->resizeColumnsToContents();
    ui->tableViewInputData->resizeRowsToContents();
    ui->tableViewInputData->sortByColumn(0, Qt::AscendingOrder);
    ui->tableViewInputData->hideColumn(0);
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
    int percent = 0;
    if (m_inputDataRowsTotal != 0)
        percent = static_cast<int>(static_cast<double>(m_filteredDataRowsTotal) / static_cast<double>(m_inputDataRowsTotal) * 100.0);
    ui->labelFilteredPercent->setText(QString::number(percent));
}

void MainWindow::deleteAllFilterWidgets()
{
    for (int i = ui->toolBox->count() - 1; i >= 0; --i) {
        QWidget *panel = ui->toolBox->widget(i);
        ui->toolBox->removeItem(i);
        delete panel;
    }
    ui->pushButtonAddSubFilter->setEnabled(false);
}

void MainWindow::warning(const QString &text)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
    m_exitProcess(1);
}
