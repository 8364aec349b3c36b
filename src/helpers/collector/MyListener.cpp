// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/MyListener.h"

MyListener::MyListener(QObject *parent)
    : QObject(parent)
{
}

bool MyListener::on_data(const QByteArray &message)
{
    // Checked before emitting, so no message is passed on once the worker has asked to stop.
    if (stopMe.load())
        return false;
    emit signalHit(message);
    return true;
}

bool MyListener::on_error(const QString &status)
{
    emit signalError(status);
    return false;
}
