// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;

/// The outcome of one finished request: the HTTP status, the body, and the error text when the
/// request failed (a status other than 200, or a network failure without any status).
struct HttpResult {
    int status = 0;
    QByteArray body;
    QString error;

    bool ok() const { return error.isEmpty(); }

    /// Reads a finished reply. A failed status reads "<status>", followed by the API's own message
    /// when the body carries one ({"errors": [{"message": ...}]}); a network failure reads Qt's text.
    static HttpResult fromReply(QNetworkReply *reply);
    /// The text of a failed status: "420", or "404 No user matches for specified terms.".
    static QString statusText(int status, const QByteArray &body);
};
