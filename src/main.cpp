// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QtGlobal>

#include "MainWindow.h"
#include "SetupMain.h"
#include "database/WorkingDatabaseLock.h"

int main(int argc, char *argv[])
{
#ifdef Q_OS_MACOS
    qputenv("QT_MAC_WANTS_LAYER", "1");
#endif
    // The web views of the map and the authorisation page need shared contexts set this early.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    AppIdentity identity;
    identity.organizationName = QStringLiteral("Morvex");
    identity.organizationDomain = QStringLiteral("morvex.org");
    identity.applicationName = QStringLiteral("Tavrick");
    identity.windowIconPath = QStringLiteral("morvex_tavrick_orange.png");
    identity.version = QStringLiteral("2.2.1");
    identity.releaseDate = QStringLiteral("November 14");
    identity.releaseYear = QStringLiteral("2022");
    identity.description = QStringLiteral(
        "Tavrick filters, inspects and exports collections of social-media posts and other record-shaped data."
        "<br><br>Its development was supported by a research grant of the Morvex Foundation for Open Research Tools.");

    MainSetup setup = setupMain(argc, argv, identity);
    if (!setup.window)
        return 1;
    return setup.app->exec();
}
