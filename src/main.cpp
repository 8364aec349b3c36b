// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

#include "MainWindow.h"
#include "SetupMain.h"
#include "CommandLine.h"
#include "database/WorkingDatabaseLock.h"

int main(int argc, char *argv[])
{
#ifdef Q_OS_MACOS
    // Set in the environment before the application object exists, on macOS only.
    qputenv("QT_MAC_WANTS_LAYER", "1");
#endif
    // The web views of the map and the authorisation page need shared contexts set this early.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // These fields go to setupMain. The name and version are also set on QCoreApplication below,
    // before any application object is created, for the help and version answers.
    AppIdentity identity;
    identity.organizationName = QStringLiteral("Morvex");
    identity.organizationDomain = QStringLiteral("morvex.org");
    identity.applicationName = QStringLiteral("Tavrick");
    identity.windowIconPath = QStringLiteral("morvex_tavrick_orange.png");
    identity.version = QStringLiteral(TAVRICK_VERSION);
    identity.releaseDate = QStringLiteral("November 14");
    identity.releaseYear = QStringLiteral("2022");
    identity.description = QStringLiteral(
        "Tavrick filters, inspects and exports collections of social-media posts and other record-shaped data."
        "<br><br>Its development was supported by a research grant of the Morvex Foundation for Open Research Tools.");

    // --help and --version answer before any display is opened.
    QCoreApplication::setApplicationName(identity.applicationName);
    QCoreApplication::setApplicationVersion(identity.version);
    // Arguments are decoded with the local 8-bit encoding, and index 0, the program path, is kept;
    // the help text shows its file name as the command.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Parsed before setupMain, so help and version print to stdout and exit with 0 without
    // creating a window.
    const CommandLine commandLine(arguments);
    if (commandLine.action() == CommandLine::Action::ShowHelp) {
        std::fputs(qPrintable(CommandLine::helpText(QFileInfo(arguments.value(0)).fileName())), stdout);
        return 0;
    }
    if (commandLine.action() == CommandLine::Action::ShowVersion) {
        std::printf("%s\n", qPrintable(CommandLine::versionText()));
        return 0;
    }

    // setupMain receives the raw argc and argv. A null window means setup failed and the exit code
    // is 1; otherwise the event loop's exit code is returned.
    MainSetup setup = setupMain(argc, argv, identity);
    if (!setup.window)
        return 1;
    return setup.app->exec();
}
