// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Resolves the program's folders once, for the development tree or the installed package.
///
/// Development tree: the root is the repository root (known at build time), the resource folder is
/// `<root>/<folderName>/resources` and the application folder is the root. Installed package: the
/// executable lies in `<prefix>/bin` and the resources in `<prefix>/share/tavrick/resources`; the
/// application folder is the executable's folder. The installed layout is recognised by that
/// resource folder existing beside the executable's prefix.
class GetBaseNames
{
public:
    explicit GetBaseNames(const QString &folderName = QStringLiteral("to_include"));

    /// The resource folder joined with `relativePath` (the folder itself when empty).
    QString get_resource_path(const QString &relativePath = QString()) const;
    /// The application folder joined with `relativePath` (the folder itself when empty).
    QString get_application_path(const QString &relativePath = QString()) const;
    /// Drops the last `level` components of `path`; fewer components than `level` give "".
    static QString get_uppath(const QString &path, int level);

    /// Folder of the working database: $TAVRICK_DB_DIR when set (tests and benchmarks), else the
    /// resource folder of the development tree, else the user's writable application-data folder,
    /// since an installed resource folder is read-only.
    QString workingDatabaseFolder() const;
    /// Full path of the working database file `tavrick.db`.
    QString workingDatabasePath() const;
    bool isPackaged() const { return m_packaged; }

private:
    static QString executableFolder();
    static QString join(const QString &folder, const QString &relativePath);

    bool m_packaged = false;
    QString m_sourcePath;
    QString m_executablePath;
    QString m_resourceBasePath;
    QString m_applicationBasePath;
};
