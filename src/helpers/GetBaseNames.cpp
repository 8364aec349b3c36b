// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetBaseNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifndef TAVRICK_SOURCE_ROOT
#error "TAVRICK_SOURCE_ROOT must name the development tree's root"
#endif

// m_executablePath comes from executableFolder() and must be known before everything below, which
// derives the layout from it.
GetBaseNames::GetBaseNames(const QString &folderName)
    : m_executablePath(executableFolder())
{
    // cleanPath removes the "..", so an executable in /usr/bin gives /usr/share/tavrick.
    const QString packageData = QDir::cleanPath(m_executablePath + QStringLiteral("/../share/tavrick"));
    // An empty executable folder would clean to "/share/tavrick", so the emptiness check keeps
    // that case out of the packaged layout.
    m_packaged = !m_executablePath.isEmpty() && QFileInfo(packageData + QStringLiteral("/resources")).isDir();
    if (m_packaged) {
        m_sourcePath = packageData;
        m_resourceBasePath = packageData + QStringLiteral("/resources");
#ifdef Q_OS_MACOS
        // The executable lies in Contents/MacOS of the bundle; the bundle's folder is three up.
        m_applicationBasePath = get_uppath(m_executablePath, 3);
#else
        m_applicationBasePath = m_executablePath;
#endif
    } else {
        m_sourcePath = QStringLiteral(TAVRICK_SOURCE_ROOT);
        // With the default folderName this gives <root>/to_include/resources.
        m_resourceBasePath = join(join(m_sourcePath, folderName), QStringLiteral("resources"));
        m_applicationBasePath = m_sourcePath;
    }
}

QString GetBaseNames::get_resource_path(const QString &relativePath) const
{
    return join(m_resourceBasePath, relativePath);
}

QString GetBaseNames::get_application_path(const QString &relativePath) const
{
    return join(m_applicationBasePath, relativePath);
}

QString GetBaseNames::get_uppath(const QString &path, int level)
{
    const QString separator = QDir::separator();
    // Components are counted after a split on the native separator, and a leading root counts as
    // an empty one. So "/a/b/c/d" at level 2 splits into "", a, b, c, d and gives "/a/b", while
    // "/a" at level 2 gives "".
    QStringList parts = QDir::toNativeSeparators(path).split(separator);
    if (level >= parts.size())
        return QString();
    parts.erase(parts.end() - level, parts.end());
    return parts.join(separator);
}

QString GetBaseNames::workingDatabaseFolder() const
{
    // An empty variable counts as unset.
    const QString overridden = qEnvironmentVariable("TAVRICK_DB_DIR");
    QString folder = overridden;
    if (folder.isEmpty())
        folder = m_packaged ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : m_resourceBasePath;
    // Called on every request. A failure to create the folder is not reported, and the path is
    // returned anyway.
    QDir().mkpath(folder);
    return folder;
}

QString GetBaseNames::workingDatabasePath() const
{
    return join(workingDatabaseFolder(), QStringLiteral("tavrick.db"));
}

QString GetBaseNames::executableFolder()
{
    // Asked before the application object exists, so read the link the kernel keeps.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // A link that cannot be resolved gives an empty folder, and therefore the development layout.
    // Without /proc, applicationDirPath() is used only once the application object exists.
    if (self.exists())
        return self.canonicalFilePath().isEmpty() ? QString() : QFileInfo(self.canonicalFilePath()).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString GetBaseNames::join(const QString &folder, const QString &relativePath)
{
    if (relativePath.isEmpty())
        return folder;
    // QDir::filePath returns an absolute relativePath unchanged, so absolute paths pass through.
    return QDir(folder).filePath(relativePath);
}
