// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterDateWorkThreadFilterData.h"

#include "search/FilterFactory.h"

// The two bounds are held as QDateTime members for run; the factory and the stop flag, possibly
// null, are not owned.
TwitterDate::WorkThreadFilterData::WorkThreadFilterData(FilterFactory *filterFactory, const QDateTime &dateTimeFrom,
                                                        const QDateTime &dateTimeTo, bool reset,
                                                        const std::atomic<bool> *stop, QObject *parent)
    : QThread(parent)
    , m_filterFactory(filterFactory)
    , m_dateTimeFrom(dateTimeFrom)
    , m_dateTimeTo(dateTimeTo)
    , m_reset(reset)
    , m_stop(stop)
{
}

TwitterDate::WorkThreadFilterData::~WorkThreadFilterData()
{
    // Destroying a worker blocks the calling thread until run has returned.
    wait();
}

void TwitterDate::WorkThreadFilterData::run()
{
    // Executes on the new thread with the stored bounds; m_stop is passed through unchanged.
    m_filterFactory->populate_filter_table_with_date(m_dateTimeFrom, m_dateTimeTo, m_reset, m_stop);
}
