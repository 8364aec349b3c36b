// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeTwitterApi.h"

#include <QThread>

/// A FakeTwitterApi listening on a thread of its own, so that tests may wait in any way they like
/// (a worker's blocking requests, a modal dialog) while it answers.
class FakeTwitterApiThread
{
public:
    /// Listens on `port` (0: any free port).
    explicit FakeTwitterApiThread(quint16 port = 0);
    ~FakeTwitterApiThread();

    /// The server; its configuration methods may be called from the test's thread.
    FakeTwitterApi *api() const { return m_api; }
    bool isListening() const { return m_listening; }

private:
    QThread m_thread;
    FakeTwitterApi *m_api;
    bool m_listening = false;
};
