// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/IncludeList.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

#include <sqlite3.h>

#include "Console.h"
#include "database/DBHelper.h"
#include "database/WriteTransaction.h"
#include "database/PagedQueryModel.h"
#include "search/FilterTableName.h"
#include "database/SqlConnection.h"

namespace {

// Keys removed per statement: far below SQLite's limit of bound parameters.
constexpr int kKeysPerStatement = 500;

} // namespace

// Stores the helper and the column name only; no table exists until create() or adopt() names one.
IncludeList::IncludeList(DBHelper *dBHelper, const QString &dataType)
    : m_dBHelper(dBHelper)
    , m_dataType(dataType)
{
}

QSqlQueryModel *IncludeList::model() const
{
    return m_pager.model();
}

QString IncludeList::quotedColumn() const
{
    // Every statement below names the value column through this one call, so the column is written
    // the same way in creates, inserts, selects and the subquery of keySelect().
    return SqlConnection::quote(m_dataType);
}

bool IncludeList::create(bool temp)
{
    // The name and the pager are set before the write begins, so the list reads as empty at the
    // new name even when the gate then refuses the transaction.
    m_tableName = FilterTableName::make('b');
    m_pager.setTotal(0);
    m_pager.setOffset(0);
    const QString table = SqlConnection::quote(m_tableName);
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return false;
    // Drops any table already at the new name inside the same transaction, so the create below
    // does not meet an existing table.
    m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    const QString create = temp ? QStringLiteral("CREATE TEMP TABLE") : QStringLiteral("CREATE TABLE");
    // The key as INTEGER PRIMARY KEY gives the order of adding that values() reads back, the
    // UNIQUE value column lets insertDistinct() skip listed values, and Freq keeps the count taken
    // when a value was added.
    const bool made = m_dBHelper
                          ->executeQuery(QStringLiteral("%1 %2 (\"key\" INTEGER PRIMARY KEY, %3 UNIQUE, \"Freq\")")
                                             .arg(create, table, quotedColumn()))
                          .isActive();
    // Pages are read by count, highest first: the index spares a sort of the whole list per page.
    m_dBHelper->executeQuery(QStringLiteral("CREATE INDEX %1 ON %2 (\"Freq\" DESC)")
                                 .arg(SqlConnection::quote(m_tableName + QStringLiteral("_freq")), table));
    // Success needs both the commit and the created table; the index's result is not checked.
    return transaction.commit() && made;
}

bool IncludeList::adopt(const QString &tableName)
{
    // Only a different earlier table is dropped; adopting the current name again just resets the
    // offset and recounts.
    if (!m_tableName.isEmpty() && m_tableName != tableName) {
        WriteTransaction transaction(*m_dBHelper);
        if (!transaction)
            return false;
        m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(m_tableName)));
        // When the drop cannot commit, false is returned with m_tableName unchanged, so the old
        // table stays the list.
        if (!transaction.commit())
            return false;
    }
    m_tableName = tableName;
    m_pager.setOffset(0);
    countRows();
    return true;
}

void IncludeList::clear()
{
    // Opens no transaction of its own: every caller runs it inside its WriteTransaction, so the
    // emptying commits or is refused together with what follows.
    m_dBHelper->executeQuery(QStringLiteral("DELETE FROM %1").arg(SqlConnection::quote(m_tableName)));
}

// Example: filter rows holding a, a, b give a with Freq 2 and b with Freq 1; if a is already
// listed, its row and its old Freq stay.
void IncludeList::insertDistinct(const QString &filterTable, const QString &where)
{
    // The unique value column turns values already listed into no-ops.
    m_dBHelper->executeQuery(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, \"Freq\") SELECT %2, COUNT(*) FROM %3 %4 "
                                            "GROUP BY %2")
                                 .arg(SqlConnection::quote(m_tableName), quotedColumn(),
                                      SqlConnection::quote(filterTable), where));
}

qint64 IncludeList::addAll(const QString &filterTable, bool reset)
{
    // Each change is one write: a refused one leaves the list as it was.
    WriteTransaction transaction(*m_dBHelper);
    // When the gate refuses, nothing is cleared or inserted and the count of the unchanged list is
    // returned.
    if (transaction) {
        if (reset)
            clear();
        insertDistinct(filterTable, QString());
        transaction.commit();
    }
    return countRows();
}

qint64 IncludeList::add(const QString &filterTable, const QVariantList &values, bool reset)
{
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return countRows();
    if (reset)
        clear();
    // With no values, reset only empties the list; without reset nothing changes.
    if (!values.isEmpty()) {
        // The chosen values go into a table of their own, bound one by one with their own types, so
        // that the filter table is read once however many values were chosen.
        const QString chosen = QStringLiteral("temp.") + SqlConnection::quote(m_tableName + QStringLiteral("_chosen"));
        // The scratch table lives in the temp schema under a name built from the list's own name,
        // so two lists never share it.
        m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(chosen));
        m_dBHelper->executeQuery(QStringLiteral("CREATE TABLE %1 (\"value\")").arg(chosen));
        QSqlQuery insert(m_dBHelper->database());
        if (insert.prepare(QStringLiteral("INSERT INTO %1 (\"value\") VALUES (?)").arg(chosen))) {
            for (const QVariant &value : values) {
                insert.bindValue(0, value);
                // A value that cannot be inserted is printed and skipped; the other values still
                // go in.
                if (!insert.exec())
                    Console::line(QStringLiteral("SQL error executeQuery from %1").arg(insert.lastQuery()));
            }
        }
        insertDistinct(filterTable, QStringLiteral("WHERE %1 IN (SELECT \"value\" FROM %2)").arg(quotedColumn(), chosen));
        // Finishes the prepared insert before the scratch table it names is dropped.
        insert.finish();
        m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(chosen));
    }
    transaction.commit();
    return countRows();
}

QVariantList IncludeList::values() const
{
    QVariantList listed;
    // Without a table name no query runs and the result is empty.
    if (m_tableName.isEmpty())
        return listed;
    QSqlQuery query = m_dBHelper->executeQuery(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY \"key\"").arg(quotedColumn(), SqlConnection::quote(m_tableName)));
    while (query.next())
        listed << query.value(0);
    return listed;
}

qint64 IncludeList::remove(const QVariantList &keys)
{
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return countRows();
    // An empty key list means every row goes, as the header promises.
    if (keys.isEmpty())
        clear();
    // Example: 1,203 keys run as chunks of 500, 500 and 203, each a DELETE with that many ? marks
    // bound in order from the chunk.
    for (int first = 0; first < keys.size(); first += kKeysPerStatement) {
        const QVariantList chunk = keys.mid(first, kKeysPerStatement);
        QStringList marks;
        for (int i = 0; i < chunk.size(); ++i)
            marks << QStringLiteral("?");
        m_dBHelper->executeQuery(QStringLiteral("DELETE FROM %1 WHERE \"key\" IN (%2)")
                                     .arg(SqlConnection::quote(m_tableName), marks.join(QLatin1String(", "))),
                                 chunk);
    }
    transaction.commit();
    return countRows();
}

qint64 IncludeList::countRows()
{
    QSqlQuery query =
        m_dBHelper->executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(m_tableName)));
    // When the count query fails, the pager keeps its earlier total, which is then returned.
    if (query.next())
        m_pager.setTotal(query.value(0).toLongLong());
    else
        Console::line(QStringLiteral("died at SELECT COUNT(*)"));
    return m_pager.total();
}

QString IncludeList::showPage(const QString &nav, int limit)
{
    // turn() moves the offset by nav and limit first, so the LIMIT and OFFSET below read the new
    // page.
    m_pager.turn(nav, limit);
    m_pager.numberRows();
    // A negative limit is raised to 0, which loads an empty page instead of one without a limit.
    m_dBHelper->executeSQLModelQuery(
        QStringLiteral("SELECT \"key\", %1, \"Freq\" FROM %2 ORDER BY \"Freq\" DESC LIMIT %3 OFFSET %4")
            .arg(quotedColumn(), SqlConnection::quote(m_tableName))
            .arg(qMax(0, limit))
            .arg(m_pager.offset()),
        m_pager.model());
    // Rows removed below the offset leave an empty page that still says where it is.
    return m_pager.label(m_pager.total());
}

void IncludeList::output(const QString &filterTable, bool clearTable)
{
    // The emptying and the append as one write: a refused one leaves tempResults as it was.
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return;
    if (clearTable)
        m_dBHelper->clearTempResults();
    // The keys come from keySelect(), so output and the callers of keySelect() use one match rule.
    m_dBHelper->appendToTempResults(keySelect(filterTable));
    transaction.commit();
}

QString IncludeList::keySelect(const QString &filterTable) const
{
    // A filter-table row's key is selected when its value equals any listed value; with x and y
    // listed, every row holding x or y contributes its key.
    return QStringLiteral("SELECT \"key\" FROM %1 WHERE %2 IN (SELECT %2 FROM %3)")
        .arg(SqlConnection::quote(filterTable), quotedColumn(), SqlConnection::quote(m_tableName));
}
