// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/HttpResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

HttpResult HttpResult::fromReply(QNetworkReply *reply)
{
    HttpResult result;
    // Without any HTTP response (refused, timed out), the attribute is invalid and toInt gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // The status comes before the reply's own error, so a 404 reads as the status and the API's
    // message. A status of 0 or 200 takes Qt's error text, or nothing when there was no error, so
    // ok() holds.
    if (result.status != 0 && result.status != 200)
        result.error = statusText(result.status, result.body);
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString();
    return result;
}

QString HttpResult::statusText(int status, const QByteArray &body)
{
    QString text = QString::number(status);
    // The API's error bodies are small objects; anything else is left out of the message.
    const QJsonObject object = QJsonDocument::fromJson(body.left(64 * 1024)).object();
    // A body without this shape, or one that is not JSON, gives an empty message, and the text is
    // then the status alone.
    const QString message = object.value(QStringLiteral("errors")).toArray().first().toObject()
                                .value(QStringLiteral("message")).toString();
    if (!message.isEmpty())
        text += QLatin1Char(' ') + message;
    return text;
}
