// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadlessEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

HeadlessEnvironment::HeadlessEnvironment()
{
    selectOffscreenPlatform();
    provideRuntimeFolder();
}

void HeadlessEnvironment::selectOffscreenPlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void HeadlessEnvironment::provideRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    // Qt insists on a runtime folder owned by the user with mode 0700; mkdtemp gives exactly that.
    m_runtimeFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrick-runtime-XXXXXX"));
    if (!m_runtimeFolder->isValid())
        return;
    QFile::setPermissions(m_runtimeFolder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeFolder->path()));
}
