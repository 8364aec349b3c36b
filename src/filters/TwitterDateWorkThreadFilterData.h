// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QThread>

#include <atomic>

#include "TwitterDate.h"

/// One date search of a date widget on a thread of its own: its run fills the factory's filter
/// table through a connection the factory opens on this thread.
class TwitterDate::WorkThreadFilterData : public QThread
{
public:
    /// A search of the date-times from `dateTimeFrom` to `dateTimeTo` (their fields, without offset),
    /// or of every parsable one with `reset`.
    WorkThreadFilterData(FilterFactory *filterFactory, const QDateTime &dateTimeFrom, const QDateTime &dateTimeTo,
                         bool reset, const std::atomic<bool> *stop = nullptr, QObject *parent = nullptr);
    /// Waits for a running search: a thread object must outlive its thread.
    ~WorkThreadFilterData() override;

protected:
    void run() override;

private:
    FilterFactory *m_filterFactory;
    QDateTime m_dateTimeFrom;
    QDateTime m_dateTimeTo;
    bool m_reset;
    const std::atomic<bool> *m_stop;
};
