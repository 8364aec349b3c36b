// SPDX-License-Identifier: GPL-3.0-or-later
#include "SetupMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QTimer>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "CommandLine.h"
#include "Console.h"
#include "GetBaseNames.h"
#include "MainWindow.h"
#include "database/WorkingDatabaseLock.h"

// The universal selector sets the font on every widget, not only the application's default. For
// example, family Calibri at 10 points gives a sheet setting 'Calibri' at 10pt.
QString applicationStyleSheet(const QString &family, int pointSize)
{
    return QStringLiteral(" * {") + QStringLiteral("font-family: '%1';font-size: %2pt;").arg(family).arg(pointSize)
           + QStringLiteral("}");
}

QString prepareWebEngineSandbox(bool runsAsRoot)
{
    static const char kSwitch[] = "QTWEBENGINE_DISABLE_SANDBOX";
    // Nothing changes unless the program runs as root. A variable that is already set, whatever
    // its value, is left to decide.
    if (!runsAsRoot || qEnvironmentVariableIsSet(kSwitch))
        return QString();
    // The web engine reads this from the environment, so it only works before the engine starts.
    // setupMain therefore calls this before the QApplication exists.
    qputenv(kSwitch, "1");
    return QStringLiteral("Running as root: the web views' sandbox is turned off, since the web engine does not start "
                          "as root inside it.");
}

namespace {

// The effective user id is used, so a program started through sudo counts as root. Other platforms
// never count as root.
bool runsAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

// Picks the first installed family from a platform list. If none is found, the default QFont is
// kept. On Windows and macOS the result also becomes the application font. Elsewhere the default
// font only feeds the style sheet.
QFont chooseInterfaceFont()
{
    QFont font;
#if defined(Q_OS_WIN)
    const QStringList families = QFontDatabase().families();
    if (families.contains(QStringLiteral("Segoe UI")))
        font.setFamily(QStringLiteral("Segoe UI"));
    else if (families.contains(QStringLiteral("Calibri")))
        font.setFamily(QStringLiteral("Calibri"));
    QApplication::setFont(font);
#elif defined(Q_OS_MACOS)
    // From macOS 10.9 on, requests for that family name are substituted with Lucida Grande.
    if (QOperatingSystemVersion::current() >= QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 10, 9))
        QFont::insertSubstitution(QStringLiteral(".Lucida Grande UI"), QStringLiteral("Lucida Grande"));
    if (QFontDatabase().families().contains(QStringLiteral("Lucida Grande")))
        font.setFamily(QStringLiteral("Lucida Grande"));
    QApplication::setFont(font);
#endif
    return font;
}

} // namespace

// Callers must check setup.window. When the lock is held elsewhere, app and lock come back but
// window stays null.
MainSetup setupMain(int &argc, char **argv, const AppIdentity &identity, bool override_default_font)
{
    MainSetup setup;
    const QString iconPath = GetBaseNames().get_resource_path(identity.windowIconPath);

    // Read by the web engine when it starts, so set before anything of Qt runs.
    const QString sandboxLine = prepareWebEngineSandbox(runsAsRoot());
    if (!sandboxLine.isEmpty())
        Console::line(sandboxLine);
    // QApplication keeps argc by reference and argv as given, so both must outlive setup.app.
    setup.app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setOrganizationName(identity.organizationName);
    QCoreApplication::setOrganizationDomain(identity.organizationDomain);
    QCoreApplication::setApplicationName(identity.applicationName);
    QCoreApplication::setApplicationVersion(identity.version);
#ifdef Q_OS_LINUX
    QApplication::setStyle(QStringLiteral("Cleanlooks")); // keeps the current style where there is none
#endif
    const QFont font = chooseInterfaceFont();
    // Without the override, widgets follow the application font alone. The sheet is the stronger
    // setting.
    if (override_default_font)
        setup.app->setStyleSheet(applicationStyleSheet(font.family(), font.pointSize()));

    // Read again now that the application object has taken Qt's own options off the line.
    const CommandLine commandLine(QCoreApplication::arguments());

    // The lock is created after the application object, since the warning below needs a
    // QApplication to show a message box.
    setup.lock = std::make_unique<WorkingDatabaseLock>(GetBaseNames().workingDatabasePath());
    if (!setup.lock->tryLock()) {
        QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                             QStringLiteral("Another copy of %1 is already running with the same working database.")
                                 .arg(identity.applicationName));
        return setup;
    }

    setup.window = std::make_unique<MainWindow>();
    MainWindow *window = setup.window.get();
    window->setCopyright(QStringLiteral("2022"));
    window->setReleaseDate(QStringLiteral("%1, %2").arg(identity.releaseDate, identity.releaseYear));
    window->setInitialDescription(identity.description);
    // A missing icon file only prints to standard output. The window keeps its default icon.
    if (QFileInfo(iconPath).isFile()) {
        window->setWindowIcon(QIcon(iconPath));
    } else {
        std::puts("failed");
        std::fflush(stdout);
    }
    window->setWindowTitle(identity.applicationName);
    window->show();
    // Files from the command line or the file manager enter the list once the loop runs, so that a
    // field choice or a message they bring opens over the shown window.
    if (!commandLine.files().isEmpty())
        QTimer::singleShot(0, window, [window, files = commandLine.files()] { window->addFiles(files); });
    return setup;
}
