// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/StreamFramer.h"

#include <QNetworkRequest>
#include <QObject>

class MyListener;
class QNetworkAccessManager;
class QNetworkReply;

/// One streaming connection, living on the stream's thread: sends the request, feeds the body to
/// the framer as it arrives and reports messages and errors to the listener.
class StreamConnection : public QObject
{
    Q_OBJECT

public:
    StreamConnection(MyListener *listener, QNetworkRequest request, QByteArray method, QByteArray body);

    /// Sends the request (on the stream's thread).
    void open();
    /// Ends the connection (on the stream's thread); does nothing once it has ended.
    void close();

signals:
    /// The connection is over; `reason` says why when the server ended a running stream (a broken
    /// connection's error, or that the server closed it), empty otherwise (closed here, or a failure
    /// already handed to the listener's on_error).
    void signalEnded(const QString &reason);

private:
    void readAvailable();
    bool checkStatus();
    void finish();

    MyListener *m_listener;
    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_body;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    StreamFramer m_framer;
    bool m_statusChecked = false;
    bool m_closedHere = false;
    bool m_ended = false;
};
