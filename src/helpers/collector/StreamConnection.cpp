// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/StreamConnection.h"

#include "Console.h"
#include "collector/HttpResult.h"
#include "collector/MyListener.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// The reply holds at most this much unread; the rest waits in the socket.
constexpr qint64 ReadBufferBytes = 1024 * 1024;
} // namespace

StreamConnection::StreamConnection(MyListener *listener, QNetworkRequest request, QByteArray method, QByteArray body)
    : m_listener(listener)
    , m_request(std::move(request))
    , m_method(std::move(method))
    , m_body(std::move(body))
{
}

void StreamConnection::open()
{
    m_manager = new QNetworkAccessManager(this);
    m_reply = m_method == "POST" ? m_manager->post(m_request, m_body) : m_manager->get(m_request);
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &StreamConnection::checkStatus);
    connect(m_reply, &QNetworkReply::readyRead, this, &StreamConnection::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &StreamConnection::finish);
}

void StreamConnection::close()
{
    if (!m_reply || m_ended)
        return;
    m_closedHere = true;
    m_reply->abort(); // finished follows at once
}

bool StreamConnection::checkStatus()
{
    if (m_statusChecked || m_closedHere)
        return !m_closedHere;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true; // headers not read yet
    m_statusChecked = true;
    if (status.toInt() == 200)
        return true;
    // An error status ends the stream; its body is not a stream of messages. The reply is ended
    // once this signal has returned: aborting inside its own handler upsets it.
    m_listener->on_error(QString::number(status.toInt()));
    m_closedHere = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_ended)
            m_reply->abort();
    }, Qt::QueuedConnection);
    return false;
}

void StreamConnection::readAvailable()
{
    if (m_closedHere || !checkStatus())
        return;
    const QByteArray bytes = m_reply->readAll();
    const bool goOn = m_framer.feed(bytes, [this](const QByteArray &message) { return m_listener->on_data(message); });
    if (goOn)
        return;
    if (m_framer.overflowed())
        m_listener->on_error(QStringLiteral("A stream message was longer than %1 bytes").arg(16 * 1024 * 1024));
    close();
}

void StreamConnection::finish()
{
    if (m_ended)
        return;
    QString reason;
    if (!m_closedHere) {
        if (!m_statusChecked && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            checkStatus();
        } else if (!m_statusChecked) {
            // No response at all: refused, unreachable, failed handshake.
            m_listener->on_error(m_reply->errorString());
        } else if (m_reply->error() != QNetworkReply::NoError) {
            reason = m_reply->errorString();
        } else {
            reason = QStringLiteral("The server closed the stream");
        }
        if (!m_closedHere)
            readAvailable();
        if (!reason.isEmpty())
            Console::line(QStringLiteral("The stream ended: %1").arg(reason));
    }
    m_ended = true;
    // The manager goes with the reply, so no socket of this connection stays open or half-closed.
    m_reply->deleteLater();
    m_manager->deleteLater();
    m_reply = nullptr;
    m_manager = nullptr;
    emit signalEnded(reason);
}
