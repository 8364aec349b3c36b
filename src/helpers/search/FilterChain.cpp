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
    const qint64 total = m_dBHelper->getTotalFilteredRows();
    if (cleaning.any())
        m_dBHelper->cleanFilteredTable(cleaning.hashtags, cleaning.urls, cleaning.handles);
    return total;
}

int FilterChain::fillTempResults(const QList<FilterChainStep> &group)
{
    m_dBHelper->clearTempResults();
    for (const FilterChainStep &step : group) {
        if (step.outputResults)
            step.outputResults();
    }
    return int(group.size());
}

QSqlQuery FilterChain::groupRows(const QList<FilterChainStep> &group, const QStringList &columns)
{
    const int members = fillTempResults(group);
    return m_dBHelper->getGroupRows(members, columns);
}

int FilterChain::filteredPercentage(qint64 filteredTotal, qint64 inputTotal)
{
    if (inputTotal == 0)
        return 0;
    return static_cast<int>(static_cast<double>(filteredTotal) / static_cast<double>(inputTotal) * 100.0);
}
