// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

#include "search/SearchPattern.h"

class FilterFactory;

/// One text search of a filter widget on a thread of its own: its run fills the factory's filter
/// table through a connection the factory opens on this thread.
class WorkThreadFilterData : public QThread
{
    Q_OBJECT

public:
    /// A search with built patterns, their type ("list", "regex" or null), the logic and the reset flag.
    /// A raised `stop` ends the search early.
    WorkThreadFilterData(FilterFactory *filterFactory, const QList<SearchPattern> &regexSearchPatterns,
                         const QString &regexSearchType, const QString &searchLogic, bool reset,
                         const std::atomic<bool> *stop = nullptr, QObject *parent = nullptr);
    /// Waits for a running search: a thread object must outlive its thread.
    ~WorkThreadFilterData() override;

    /// The patterns the search tests values against.
    const QList<SearchPattern> &regexSearchPatterns() const { return m_regexSearchPatterns; }
    /// The patterns' type.
    const QString &regexSearchType() const { return m_regexSearchType; }
    /// "OR", "AND" or "NOT".
    const QString &searchLogic() const { return m_searchLogic; }
    /// Whether every value is kept.
    bool reset() const { return m_reset; }

protected:
    void run() override;

private:
    FilterFactory *m_filterFactory;
    QList<SearchPattern> m_regexSearchPatterns;
    QString m_regexSearchType;
    QString m_searchLogic;
    bool m_reset;
    const std::atomic<bool> *m_stop;
};
