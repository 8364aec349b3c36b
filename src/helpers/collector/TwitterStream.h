// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/OAuth1Signer.h"

#include <QObject>
#include <QThread>
#include <QUrl>

#include <atomic>

class MyListener;
class StreamConnection;

/// The streaming client: one signed streaming request, read on a thread of its own as the bytes
/// arrive, cut into messages at CR LF and handed to the listener one by one. The listener's answer
/// decides whether the stream goes on. A status other than 200 or a failure to connect goes to the
/// listener's on_error; the stream then ends.
class TwitterStream : public QObject
{
    Q_OBJECT

public:
    /// The listener must outlive the stream.
    TwitterStream(const OAuth1Signer &signer, MyListener *listener, QObject *parent = nullptr);
    /// Ends the stream and its thread, waiting for the thread.
    ~TwitterStream() override;

    /// Opens a GET stream (the sample stream) with `query`.
    void get(const QUrl &url, const QueryItems &query);
    /// Opens a POST stream (the filter stream) with a form body.
    void post(const QUrl &url, const QueryItems &form);
    /// Ends the stream from any thread; signalEnded follows.
    void close();

signals:
    /// The connection is over: closed by either side, refused or failed. Emitted once, from the
    /// stream's thread; `reason` as StreamConnection::signalEnded gives it.
    void signalEnded(const QString &reason);

private:
    void open(const QByteArray &method, const QUrl &url, const QueryItems &query, const QueryItems &form);

    OAuth1Signer m_signer;
    MyListener *m_listener;
    QThread m_thread;
    // Set once when the stream opens, read by close() from any thread.
    std::atomic<StreamConnection *> m_connection{nullptr};
};
