// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QApplication;
class MainWindow;
class WorkingDatabaseLock;

/// What start-up hands back: the application object, the shown main window, and the lock that
/// keeps the working database this run's own. The window is null when another copy holds the lock.
/// Members are destroyed in reverse order: the window before the application object it lives in.
struct MainSetup {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<WorkingDatabaseLock> lock;
    std::unique_ptr<MainWindow> window;
};

/// The program's identity and release information.
struct AppIdentity {
    QString organizationName = QStringLiteral("Morvex");
    QString organizationDomain;
    QString applicationName;
    QString windowIconPath;
    QString version = QStringLiteral("0.0");
    QString releaseDate = QStringLiteral("Jan 1");
    QString releaseYear = QStringLiteral("2016");
    QString description = QStringLiteral("Description");
};

/// Creates the application object with the identity, the platform font and the style sheet,
/// then the main window with its release information, and shows it. Files named on the command
/// line are added to the window's file list when the event loop starts.
MainSetup setupMain(int &argc, char **argv, const AppIdentity &identity, bool override_default_font = true);

/// Run as root, the web engine refuses to start inside its sandbox and ends the program: its sandbox
/// is then turned off (QTWEBENGINE_DISABLE_SANDBOX), before the application object is made, unless
/// the environment already decides. Gives the console line that says why, or an empty text when
/// nothing was changed.
QString prepareWebEngineSandbox(bool runsAsRoot);

/// " * {font-family: 'F';font-size: Npt;}" for the chosen interface font.
QString applicationStyleSheet(const QString &family, int pointSize);
