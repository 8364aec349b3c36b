// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwitterCountWorkThreadFilterData.h"

#include "search/FilterFactory.h"

// The bounds, reset flag and pointers are stored for run; the factory and the stop flag, which may
// be null, are not owned.
TwitterCount::WorkThreadFilterData::WorkThreadFilterData(FilterFactory *filterFactory, qint64 countMin,
                                                         qint64 countMax, bool reset, const std::atomic<bool> *stop,
                                                         QObject *parent)
    : QThread(parent)
    , m_filterFactory(filterFactory)
    , m_countMin(countMin)
    , m_countMax(countMax)
    , m_reset(reset)
    , m_stop(stop)
{
}

TwitterCount::WorkThreadFilterData::~WorkThreadFilterData()
{
    // Destroying a worker blocks the calling thread until run has returned.
    wait();
}

void TwitterCount::WorkThreadFilterData::run()
{
    // Executes on the new thread; m_stop is passed through unchanged, null included.
    m_filterFactory->populate_filter_table_with_count(m_countMin, m_countMax, m_reset, m_stop);
}
