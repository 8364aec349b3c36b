// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>

#include <atomic>

#include "TwitterCount.h"

/// One count search of a count widget on a thread of its own: its run fills the factory's filter
/// table through a connection the factory opens on this thread.
class TwitterCount::WorkThreadFilterData : public QThread
{
public:
    /// A search of the counts from `countMin` to `countMax`, or of every count with `reset`.
    WorkThreadFilterData(FilterFactory *filterFactory, qint64 countMin, qint64 countMax, bool reset,
                         const std::atomic<bool> *stop = nullptr, QObject *parent = nullptr);
    /// Waits for a running search: a thread object must outlive its thread.
    ~WorkThreadFilterData() override;

protected:
    void run() override;

private:
    FilterFactory *m_filterFactory;
    qint64 m_countMin;
    qint64 m_countMax;
    bool m_reset;
    const std::atomic<bool> *m_stop;
};
