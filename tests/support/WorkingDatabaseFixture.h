// SPDX-License-Identifier: GPL-3.0-or-later
// The working database most suites start from: a temporary directory, a DBHelper on tavrick.db in
// it with the tables input, filtered and tempResults, and fixture files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DBHelper;
class QTemporaryDir;

class WorkingDatabaseFixture
{
public:
    WorkingDatabaseFixture();
    ~WorkingDatabaseFixture();

    WorkingDatabaseFixture(const WorkingDatabaseFixture &) = delete;
    WorkingDatabaseFixture &operator=(const WorkingDatabaseFixture &) = delete;

    DBHelper *db() const { return m_db.get(); }

    // Sets the headers, creates the three tables and inserts the rows in one transaction.
    void fillInput(const QStringList &headers, const QList<QVariantList> &rows);

    // Each value paired with "o<n>", n being its index: rows for a value column and an other column.
    static QList<QVariantList> rowsWithOther(const QVariantList &values);

    QString filePath(const QString &name) const;

    // Writes `bytes` to `name` in the directory and returns the file's path.
    QString writeFile(const QString &name, const QByteArray &bytes) const;

private:
    void insertRows(const QList<QVariantList> &rows);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBHelper> m_db;
};
