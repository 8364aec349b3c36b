// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterChain.h"

#include "database/DBHelper.h"
#include "database/FilteredPositions.h"
#include "database/SqlConnection.h"
#include "database/StopInterrupt.h"
#include "database/groups/GroupKeySet.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// A null `stop` is never raised.
bool raised(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

} // namespace

FilterChain::FilterChain(DBHelper *dBHelper)
    : m_dBHelper(dBHelper)
    , m_columns(dBHelper->getInputTableColumns())
{
}

std::vector<std::pair<int, int>> FilterChain::groupRanges(const QList<FilterChainStep> &steps)
{
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < steps.size(); ++i) {
        // The first step always starts a group, whether it is a "Filter" or not, so a leading
        // "Filter" makes no empty group. For example, flags [false, false, true, false] give
        // ranges (0,2) and (2,4). An empty chain gives no ranges.
        if (ranges.empty() || steps.at(i).opensGroup)
            ranges.emplace_back(i, i + 1);
        else
            ranges.back().second = i + 1;
    }
    return ranges;
}

std::vector<std::vector<PanelOutput>> FilterChain::groupsOf(const QList<FilterChainStep> &steps)
{
    std::vector<std::vector<PanelOutput>> groups;
    for (const auto &[begin, end] : groupRanges(steps)) {
        groups.emplace_back();
        for (int i = begin; i < end; ++i)
            groups.back().push_back(steps.at(i).output);
    }
    // An empty chain still yields one empty group.
    if (groups.empty())
        groups.emplace_back();
    return groups;
}

QString FilterChain::copyStatement(const QString &keySelect) const
{
    // "key" comes first, followed by the input's columns. The same list serves both the INSERT
    // targets and the SELECT.
    const QString columns = SqlConnection::quoteList(QStringList{QStringLiteral("key")} + m_columns);
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE \"key\" IN (%4)")
        .arg(SqlConnection::quote(m_dBHelper->filteredTable()), columns,
             SqlConnection::quote(m_dBHelper->inputTable()), keySelect);
}

std::optional<qint64> FilterChain::apply(const QList<FilterChainStep> &steps, const FilterCleaning &cleaning,
                                         const QString &connection, const std::atomic<bool> *stop)
{
    if (steps.isEmpty() || raised(stop))
        return std::nullopt;
    const GroupKeySet keys(groupsOf(steps));
    const QString filtered = SqlConnection::quote(m_dBHelper->filteredTable());
    // When there are no keys at all, no copy statement is made, and `filtered` is only emptied.
    const QString insert = keys.isEmpty() ? QString() : copyStatement(keys.select());
    const QSqlDatabase db =
        connection.isEmpty() ? m_dBHelper->database() : QSqlDatabase::database(connection, false);
    {
        // One write, all or nothing: a refused or stopped one leaves `filtered` as the last Apply made it.
        WriteGate::Hold hold(m_dBHelper->writeGate(), m_dBHelper->writeGate().waitLimit(), stop);
        if (!hold) {
            if (!raised(stop))
                m_dBHelper->reportRefusedWrite();
            return std::nullopt;
        }
        const QString savepoint = QStringLiteral("tavrick_apply");
        // If the savepoint cannot be opened, the function returns before `filtered` has been
        // touched.
        if (!m_dBHelper->executeQuery(QStringLiteral("SAVEPOINT %1").arg(savepoint), {}, connection).isActive())
            return std::nullopt;
        bool whole = false;
        {
            const StopInterrupt interrupt(SqlConnection::handle(db), stop);
            // The steps short-circuit in order: delete, copy, positions, then a last stop check. A
            // stop seen after every write succeeded still counts as a failure and is rolled back.
            whole = m_dBHelper->executeQuery(QStringLiteral("DELETE FROM %1").arg(filtered), {}, connection).isActive()
                    && (insert.isEmpty() || m_dBHelper->executeQuery(insert, keys.values(), connection).isActive())
                    && FilteredPositions::write(db, m_dBHelper->filteredTable()) && !raised(stop);
        }
        if (!whole || !m_dBHelper->executeQuery(QStringLiteral("RELEASE %1").arg(savepoint), {}, connection).isActive()) {
            // An interrupted write has already been rolled back whole by SQLite, savepoint and all.
            if (sqlite3_get_autocommit(SqlConnection::handle(db)) == 0) {
                // ROLLBACK TO undoes the writes but leaves the savepoint open. The RELEASE after
                // it closes the savepoint.
                m_dBHelper->executeQuery(QStringLiteral("ROLLBACK TO %1").arg(savepoint), {}, connection);
                m_dBHelper->executeQuery(QStringLiteral("RELEASE %1").arg(savepoint), {}, connection);
            }
            return std::nullopt;
        }
    }
    // Cleaning writes in batches of its own, beside any search still running.
    if (cleaning.any())
        m_dBHelper->cleanFilteredTable(cleaning.hashtags, cleaning.urls, cleaning.handles, connection);
    // The total is counted after cleaning and outside the write hold, so it reflects the cleaned
    // table.
    QSqlQuery count = m_dBHelper->executeQuery(QStringLiteral("SELECT COUNT(*) FROM %1").arg(filtered), {}, connection);
    if (!count.next())
        return std::nullopt;
    const qint64 total = count.value(0).toLongLong();
    // Only on the helper's own connection is the helper's stored total refreshed.
    if (connection.isEmpty())
        m_dBHelper->getTotalFilteredRows();
    return total;
}

int FilterChain::filteredPercentage(qint64 filteredTotal, qint64 inputTotal)
{
    if (inputTotal == 0)
        return 0;
    // The division is done in double, which also avoids overflow of filtered times 100. For
    // example, 1 of 3 gives 33.33…, truncated to 33.
    return static_cast<int>(static_cast<double>(filteredTotal) / static_cast<double>(inputTotal) * 100.0);
}
