// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/TwitterApiSettings.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

/// The OAuth 1.0a PIN flow ("oob" callback): a temporary token from request_token, the address of
/// the authorisation page where the user signs in and is shown a PIN, and the access token pair
/// for that PIN from access_token. Requests are signed with HMAC-SHA1 and answered asynchronously
/// on the caller's thread.
class TwitterAuthClient : public QObject
{
    Q_OBJECT

public:
    /// A token and its secret.
    struct TokenPair {
        QString token;
        QString secret;
    };
    /// The answer: a pair, or an empty pair with the error's text.
    using Done = std::function<void(const TokenPair &pair, const QString &error)>;

    explicit TwitterAuthClient(TwitterApiSettings settings, QObject *parent = nullptr);

    /// Asks for a temporary token.
    void requestTemporaryToken(Done done);
    /// The authorisation page for a temporary token.
    QUrl authorizationUrl(const QString &temporaryToken) const;
    /// Trades the temporary pair and the user's PIN for the access token pair.
    void requestAccessToken(const TokenPair &temporary, const QString &pin, Done done);

private:
    void post(const QUrl &url, const QByteArray &authorization, Done done);

    TwitterApiSettings m_settings;
    QNetworkAccessManager m_manager;
};
