// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterStream.h"

#include "collector/StreamConnection.h"

#include <QMetaObject>

TwitterStream::TwitterStream(const OAuth1Signer &signer, MyListener *listener, QObject *parent)
    : QObject(parent)
    , m_signer(signer)
    , m_listener(listener)
{
    // The name shows up in debuggers and thread listings.
    m_thread.setObjectName(QStringLiteral("TwitterStream"));
}

TwitterStream::~TwitterStream()
{
    if (StreamConnection *connection = m_connection.load()) {
        // The connection lives on m_thread, so it is deleted there. The blocking call waits for
        // that before the thread is stopped. It requires the destructor to run on a thread other
        // than m_thread, or the call would deadlock.
        QMetaObject::invokeMethod(connection, [connection] { delete connection; }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

void TwitterStream::get(const QUrl &url, const QueryItems &query)
{
    open("GET", url, query, {});
}

void TwitterStream::post(const QUrl &url, const QueryItems &form)
{
    open("POST", url, {}, form);
}

void TwitterStream::close()
{
    if (StreamConnection *connection = m_connection.load())
        QMetaObject::invokeMethod(connection, &StreamConnection::close, Qt::QueuedConnection);
}

void TwitterStream::open(const QByteArray &method, const QUrl &url, const QueryItems &query, const QueryItems &form)
{
    // The request is signed here, on the caller's thread. POST sends the form as the body, while
    // GET carries the query in the URL.
    auto *connection = new StreamConnection(m_listener, m_signer.signedRequest(method, url, query, form), method,
                                            method == "POST" ? OAuth1Signer::formBody(form) : QByteArray());
    // The connection is moved before the thread starts and before open is queued, so all of its
    // slots run on m_thread.
    connection->moveToThread(&m_thread);
    // A direct connection re-emits signalEnded on the stream's thread, as the header states.
    connect(connection, &StreamConnection::signalEnded, this, &TwitterStream::signalEnded, Qt::DirectConnection);
    // The connection is stored before open is queued, so close() from another thread can already
    // find it.
    m_connection = connection;
    m_thread.start();
    // Queued, open runs on m_thread once its event loop is running.
    QMetaObject::invokeMethod(connection, &StreamConnection::open, Qt::QueuedConnection);
}
