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

int FilterChain::filteredPercentage(qint64 filteredTotal, qint64 inputTotal)
{
    if (inputTotal == 0)
        return 0;
    return static_cast<int>(static_cast<double>(filteredTotal) / static_cast<double>(inputTotal) * 100.0);
}
