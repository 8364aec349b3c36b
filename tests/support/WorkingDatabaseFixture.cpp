// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkingDatabaseFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "database/DBHelper.h"

WorkingDatabaseFixture::WorkingDatabaseFixture()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    // The database file sits in the temporary directory, so it is removed with the fixture.
    m_db = std::make_unique<DBHelper>(filePath(QStringLiteral("tavrick.db")), QStringLiteral("Tavrick"));
    m_db->setInputTable(QStringLiteral("input"));
    m_db->setFilteredTable(QStringLiteral("filtered"));
    m_db->setTempResults(QStringLiteral("tempResults"));
}

WorkingDatabaseFixture::~WorkingDatabaseFixture() = default;

void WorkingDatabaseFixture::fillInput(const QStringList &headers, const QList<QVariantList> &rows)
{
    m_db->setInputHeaders(headers);
    // Each QVERIFY returns on failure, so a table that cannot be made leaves the rows uninserted.
    QVERIFY(m_db->createInputTable());
    QVERIFY(m_db->createFilteredTable());
    QVERIFY(m_db->createTempResults());
    insertRows(rows);
    m_db->getTotalInputRows();
}

void WorkingDatabaseFixture::insertRows(const QList<QVariantList> &rows)
{
    // Columns and placeholders come from the headers set in fillInput, so insertRows needs
    // fillInput first; the quoted table name must match the one set in the constructor.
    const QString insert = QStringLiteral("INSERT INTO \"input\" (%1) VALUES (%2)")
                               .arg(m_db->inputColumnList(), m_db->inputPlaceholders());
    // All rows go in one transaction, one statement per row with the row's values bound.
    m_db->executeQuery(QStringLiteral("begin"));
    for (const QVariantList &row : rows)
        m_db->executeQuery(insert, row);
    m_db->executeQuery(QStringLiteral("commit"));
}

// Pairs each value with a second column "o" plus its index: {"a", "b"} gives {"a","o0"} and
// {"b","o1"}.
QList<QVariantList> WorkingDatabaseFixture::rowsWithOther(const QVariantList &values)
{
    QList<QVariantList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows << QVariantList{values.at(i), QStringLiteral("o%1").arg(i)};
    return rows;
}

QString WorkingDatabaseFixture::filePath(const QString &name) const
{
    return m_dir->filePath(name);
}

QString WorkingDatabaseFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    f.write(bytes);
    return f.fileName();
}
