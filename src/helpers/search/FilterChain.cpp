// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterChain.h"

#include "database/DBHelper.h"

FilterChain::FilterChain(DBHelper *dBHelper)
    : m_dBHelper(dBHelper)
{
}

std::optional<qint64> FilterChain::apply(const QList<FilterChainStep> &steps, const FilterCleaning &cleaning)
{
    if (steps.isEmpty())
        return std::nullopt;
    {
        // One write: a refused one leaves `filtered` as the last Apply made it.
        DBHelper::WriteTransaction transaction(*m_dBHelper);
        if (!transaction)
            return std::nullopt;
        m_dBHelper->clearFilteredTable();
        m_dBHelper->clearTempResults();
        int members = 0;
        for (const FilterChainStep &step : steps) {
            if (step.opensGroup) {
                // A "Filter" closes the group before it; at the head of the chain that group is empty.
                m_dBHelper->addToFilteredResults(members);
                m_dBHelper->clearTempResults();
                members = 0;
            }
            if (step.outputResults)
                step.outputResults();
            ++members;
        }
        m_dBHelper->addToFilteredResults(members);
        if (!transaction.commit())
            return std::nullopt;
    }
    const qint64 total = m_dBHelper->getTotalFilteredRows();
    // Cleaning writes in batches of its own, beside any search still running.
    if (cleaning.any())
        m_dBHelper->cleanFilteredTable(cleaning.hashtags, cleaning.urls, cleaning.handles);
    return total;
}

int FilterChain::fillTempResults(const QList<FilterChainStep> &group)
{
    // One write: the group's rows come from all of its panels or from none.
    DBHelper::WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return -1;
    m_dBHelper->clearTempResults();
    for (const FilterChainStep &step : group) {
        if (step.outputResults)
            step.outputResults();
    }
    return transaction.commit() ? int(group.size()) : -1;
}

QSqlQuery FilterChain::groupRows(const QList<FilterChainStep> &group, const QStringList &columns)
{
    const int members = fillTempResults(group);
    if (members < 0)
        return QSqlQuery();
    return m_dBHelper->getGroupRows(members, columns);
}

int FilterChain::filteredPercentage(qint64 filteredTotal, qint64 inputTotal)
{
    if (inputTotal == 0)
        return 0;
    return static_cast<int>(static_cast<double>(filteredTotal) / static_cast<double>(inputTotal) * 100.0);
}
