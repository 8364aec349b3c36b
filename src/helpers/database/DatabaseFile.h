// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DBHelper;

/// The working database as a file: a byte copy of it with every committed row (save), its
/// replacement by a checked database file (import) or by a new empty file. Each of these closes or
/// holds the helper's connection around the file work, so it acts through the helper.
class DatabaseFile
{
public:
    explicit DatabaseFile(DBHelper &helper);

    /// Copies the working file, with every committed row, to `path`; false when it cannot.
    bool saveCopy(const QString &path);
    /// Replaces the working file by the saved database at `path`; both page models start empty.
    /// False, with the current working database untouched, when `path` is not a database holding
    /// `input` or the copy fails.
    bool switchTo(const QString &path);
    /// Puts a new empty file in place of the working file at once, the old one removed in the
    /// background; only while no other connection has the file open.
    bool replaceByEmptyFile();

    /// True when `path` is an SQLite database file that holds a table `input`.
    static bool isImportable(const QString &path);

private:
    DBHelper &m_helper;
};
