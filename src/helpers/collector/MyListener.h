// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

/// The stream listener: the stream client calls it, on the client's own thread, for every message
/// and for an error; it hands them on as signals (queued to the worker) and tells the client
/// whether to go on.
class MyListener : public QObject
{
    Q_OBJECT

public:
    explicit MyListener(QObject *parent = nullptr);

    /// One message: false (end the stream) once stopMe is set, else emits signalHit and goes on.
    bool on_data(const QByteArray &message);
    /// An error status (the HTTP status code, or the failure's text): emits signalError and ends
    /// the stream, whatever the status.
    bool on_error(const QString &status);

    /// Set by the worker (from any thread) to end the stream at its next message.
    std::atomic<bool> stopMe{false};

signals:
    void signalHit(const QByteArray &message);
    void signalError(const QString &status);
};
