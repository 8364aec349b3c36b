// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/DatabaseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/WriteGate.h"

namespace {

bool copyFileContents(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace

DatabaseFile::DatabaseFile(DBHelper &helper)
    : m_helper(helper)
{
}

bool DatabaseFile::saveCopy(const QString &path)
{
    // Rows committed by any connection may still sit in the WAL; fold them into the main file
    // first, so the byte copy holds all of them. No writer may append meanwhile.
    WriteGate::Hold hold(m_helper.writeGate());
    if (!hold) {
        m_helper.reportRefusedWrite();
        return false;
    }
    QSqlQuery checkpoint = m_helper.executeQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!checkpoint.next() || checkpoint.value(0).toInt() != 0) {
        Console::line(QStringLiteral("The working database could not be checkpointed before the copy"));
        return false;
    }
    checkpoint.finish();
    return copyFileContents(m_helper.databasePath(), path);
}

bool DatabaseFile::isImportable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return false;
    file.close();
    bool holdsInput = false;
    {
        SqlConnection probe(QString(), QStringLiteral("import-check"));
        QSqlDatabase db = probe.database();
        db.close();
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            holdsInput = query.exec(QStringLiteral(
                             "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'input'"))
                         && query.next();
        }
    }
    return holdsInput;
}

bool DatabaseFile::switchTo(const QString &path)
{
    const QString working = m_helper.databasePath();
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(working).canonicalFilePath() || !isImportable(path))
        return false;
    // Stage the copy beside the working file; the working file is replaced only when it is whole.
    const QString staged = working + QStringLiteral(".import");
    QFile::remove(staged);
    if (!copyFileContents(path, staged)) {
        QFile::remove(staged);
        return false;
    }
    WriteGate::Hold hold(m_helper.writeGate());
    if (!hold) {
        QFile::remove(staged);
        m_helper.reportRefusedWrite();
        return false;
    }
    m_helper.clearModels();
    m_helper.closeConnection();
    QFile::remove(working + QStringLiteral("-wal"));
    QFile::remove(working + QStringLiteral("-shm"));
    QFile::remove(working);
    const bool replaced = QFile::rename(staged, working);
    if (!replaced)
        QFile::remove(staged);
    m_helper.openConnection();
    m_helper.m_inputPager.setOffset(0);
    m_helper.m_filteredPager.setOffset(0);
    return replaced;
}

bool DatabaseFile::replaceByEmptyFile()
{
    // The last connection to close would first copy the whole WAL into the file that goes.
    if (sqlite3 *db = SqlConnection::handle(m_helper.database()))
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_helper.clearModels();
    m_helper.closeConnection();
    // Removing a file of a gigabyte keeps the file system busy for a while: the files are renamed
    // aside at once and removed on a thread of their own, together with any left by an earlier run.
    const QString path = m_helper.databasePath();
    const QFileInfo working(path);
    const QString asidePrefix = working.fileName() + QStringLiteral(".discarded-");
    static std::atomic<int> discarded{0};
    const QString aside = working.absoluteDir().filePath(
        asidePrefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(discarded.fetch_add(1)));
    bool removed = true;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()}) {
        const QString file = path + suffix;
        if (QFile::exists(file) && !QFile::rename(file, aside + suffix))
            removed = QFile::remove(file) && removed;
    }
    std::vector<std::string> doomed;
    for (const QFileInfo &file : working.absoluteDir().entryInfoList({asidePrefix + QLatin1Char('*')}, QDir::Files))
        doomed.push_back(QFile::encodeName(file.absoluteFilePath()).toStdString());
    if (!doomed.empty())
        std::thread([doomed = std::move(doomed)] {
            for (const std::string &file : doomed)
                std::remove(file.c_str());
        }).detach();
    return m_helper.openConnection() && removed;
}
