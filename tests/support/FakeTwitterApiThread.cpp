// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTwitterApiThread.h"

#include <QMetaObject>

// The server is made without a parent, because Qt refuses to move an object that has one to
// another thread.
FakeTwitterApiThread::FakeTwitterApiThread(quint16 port)
    : m_api(new FakeTwitterApi)
{
    m_thread.setObjectName(QStringLiteral("FakeTwitterApi"));
    m_api->moveToThread(&m_thread);
    m_thread.start();
    // Runs listen on the server's own thread and waits for it, so isListening is settled once the
    // constructor returns.
    QMetaObject::invokeMethod(m_api, [this, port] { m_listening = m_api->listen(port); }, Qt::BlockingQueuedConnection);
}

FakeTwitterApiThread::~FakeTwitterApiThread()
{
    FakeTwitterApi *api = m_api;
    // Deletes the server on its own thread while that thread's event loop still runs; only then is
    // the loop quit and joined.
    QMetaObject::invokeMethod(api, [api] { delete api; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
