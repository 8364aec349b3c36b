// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkThreadFilterData.h"

#include "search/FilterFactory.h"

// Keeps its own copies of the patterns, type, logic and reset flag. The factory and the stop flag
// are held only as pointers, so both must outlive the thread.
WorkThreadFilterData::WorkThreadFilterData(FilterFactory *filterFactory,
                                           const QList<SearchPattern> &regexSearchPatterns,
                                           const QString &regexSearchType, const QString &searchLogic, bool reset,
                                           const std::atomic<bool> *stop, QObject *parent)
    : QThread(parent)
    , m_filterFactory(filterFactory)
    , m_regexSearchPatterns(regexSearchPatterns)
    , m_regexSearchType(regexSearchType)
    , m_searchLogic(searchLogic)
    , m_reset(reset)
    , m_stop(stop)
{
}

WorkThreadFilterData::~WorkThreadFilterData()
{
    // Blocks until run() has returned, because destroying a QThread whose thread still runs ends
    // the program.
    wait();
}

void WorkThreadFilterData::run()
{
    // Runs on the new thread. All the work happens in the factory, which gets the stop flag as
    // given, possibly null.
    m_filterFactory->populate_filter_table(m_regexSearchPatterns, m_regexSearchType, m_searchLogic, m_reset, m_stop);
}
