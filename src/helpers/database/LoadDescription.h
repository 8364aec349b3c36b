// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "database/DBHelper.h"
#include "database/FileDigester.h"

/// What a load was made of, kept in the working database beside its rows (so a saved database
/// carries it): one row per input file in `load_files` (name, path, size, SHA-256, rows loaded,
/// rows left out and why) and the load's settings in `load_settings` (format, chosen fields, time).
class LoadDescription
{
public:
    struct File {
        int position = 0; ///< 1-based, in load order; files left out whole come last
        QString name;
        QString path;
        qint64 size = -1;  ///< -1 when the file was not found
        QString sha256;    ///< empty when the file was not read to its end
        qint64 rowsLoaded = 0;
        qint64 rowsLeftOut = 0;
        QString leftOutReasons;
    };

    QList<File> files;
    QString format;      ///< "jsonl", "bson", "xlsx", "xls", "csv" or "tsv"
    QStringList fields;  ///< the chosen field paths, or the header names for tables
    QDateTime loadedAt;  ///< UTC

    /// The description of a load that has ended: its files in order, then the files its report left
    /// out whole, each with its digest (matched by path).
    static LoadDescription of(const DBHelper::Load &load, const std::vector<FileDigester::Digest> &digests);
    /// The files a load should digest: its own, then those left out before it began.
    static QStringList filesOf(const DBHelper::Load &load);
    /// The format's name as the description keeps it.
    static QString formatName(const QString &loaderFormat, const QStringList &files);

    /// Replaces both tables on `connection` (empty: the default connection) in one transaction;
    /// the caller holds the write gate. False when the database refused.
    bool write(const QString &connection) const;
    /// The description kept on `connection`; none (no files, empty format) when the tables are
    /// missing or unreadable, as in a database saved by another program.
    static LoadDescription read(const QString &connection);

    bool isEmpty() const { return files.isEmpty() && format.isEmpty(); }
};
