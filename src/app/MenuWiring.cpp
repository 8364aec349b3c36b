// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuWiring.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QKeySequence>
#include <QStyle>

#include "MainWindow.h"

// Gives the main window's menu actions standard platform icons and key sequences, then connects
// each action's triggered signal: Quit to the application's quit slot, every other action to a
// main-window slot. Open and Import Database both call openFiles and differ only in the kind text
// passed, "Target" or "Database". The actions must already exist in the form, and each call adds
// its connections again, so a second call would run every slot twice per trigger.
void MenuWiring::wire(MainWindow &window, Ui::MainWindow &ui)
{
    // The lambdas capture this raw pointer. With w as the context object, Qt drops each connection
    // when the window is destroyed, so the pointer is never used after that.
    MainWindow *w = &window;
    ui.actionOpen_TarFile->setIcon(window.style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui.actionClose_TarFiles->setIcon(window.style()->standardIcon(QStyle::SP_DialogCloseButton));
    // Standard key sequences become each platform's own keys, and stay empty on a platform that
    // has none for that role.
    ui.actionOpen_TarFile->setShortcut(QKeySequence::Open);
    ui.actionClose_TarFiles->setShortcut(QKeySequence::Close);
    ui.actionQuit->setShortcut(QKeySequence::Quit);
    ui.actionHelp_About->setShortcut(QKeySequence::HelpContents);
    // quit ends the application's event loop. It does not close the window through the window's
    // own slots.
    QObject::connect(ui.actionQuit, &QAction::triggered, qApp, &QCoreApplication::quit);
    QObject::connect(ui.actionOpen_TarFile, &QAction::triggered, w, [w] { w->openFiles(QStringLiteral("Target")); });
    QObject::connect(ui.actionClose_TarFiles, &QAction::triggered, w, &MainWindow::closeFiles);
    QObject::connect(ui.actionImport_Database, &QAction::triggered, w,
                     [w] { w->openFiles(QStringLiteral("Database")); });
    QObject::connect(ui.actionExport_Database, &QAction::triggered, w, &MainWindow::exportDatabase);
    QObject::connect(ui.actionSave_Filter_Chain, &QAction::triggered, w, &MainWindow::saveFilterChain);
    QObject::connect(ui.actionLoad_Filter_Chain, &QAction::triggered, w, &MainWindow::loadFilterChain);
    QObject::connect(ui.actionPseudonymise, &QAction::triggered, w, &MainWindow::pseudonymiseSettings);
    QObject::connect(ui.actionExport_data, &QAction::triggered, w, &MainWindow::exportData);
    QObject::connect(ui.actionExport_TimeSeries, &QAction::triggered, w, &MainWindow::exportTimeSeries);
    QObject::connect(ui.actionExport_Graph, &QAction::triggered, w, &MainWindow::exportGraph);
    QObject::connect(ui.actionExport_Geo, &QAction::triggered, w, &MainWindow::exportGeo);
    QObject::connect(ui.actionFilter_Report, &QAction::triggered, w, &MainWindow::showFilterReport);
    QObject::connect(ui.actionCollect_Twitter_Data, &QAction::triggered, w, &MainWindow::collectTwitterData);
    QObject::connect(ui.actionHelp_ViewHelp, &QAction::triggered, w, &MainWindow::helpHelp);
    QObject::connect(ui.actionHelp_ViewLicense, &QAction::triggered, w, &MainWindow::helpLicense);
    QObject::connect(ui.actionHelp_ViewVersionHistory, &QAction::triggered, w, &MainWindow::helpVersionHistory);
    QObject::connect(ui.actionHelp_About, &QAction::triggered, w, &MainWindow::helpAbout);
}
