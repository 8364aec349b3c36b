// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterAuthClient.h"

#include "collector/HttpResult.h"
#include "collector/OAuth1Signer.h"

#include <QNetworkReply>
#include <QUrlQuery>

TwitterAuthClient::TwitterAuthClient(TwitterApiSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    // The value is in milliseconds. A request that moves no data for a minute is aborted and
    // reaches `done` as an error.
    m_manager.setTransferTimeout(60000);
}

void TwitterAuthClient::requestTemporaryToken(Done done)
{
    // No token exists yet, so the request is signed with the consumer pair alone, using an empty
    // token and token secret.
    const OAuth1Signer signer({m_settings.consumerKey, m_settings.consumerSecret, QString(), QString()});
    const QUrl url = m_settings.requestTokenUrl();
    // "oob" goes in as a signed OAuth parameter and selects the PIN flow. The POST body itself
    // stays empty.
    post(url, signer.authorization("POST", url, {}, {{QStringLiteral("oauth_callback"), QStringLiteral("oob")}}),
         std::move(done));
}

QUrl TwitterAuthClient::authorizationUrl(const QString &temporaryToken) const
{
    // The page address is not signed. It only carries the temporary token in its query.
    return OAuth1Signer::withQuery(m_settings.authorizeUrl(), {{QStringLiteral("oauth_token"), temporaryToken}});
}

void TwitterAuthClient::requestAccessToken(const TokenPair &temporary, const QString &pin, Done done)
{
    // Signed with the temporary pair. The PIN becomes oauth_verifier, trimmed so that spaces or a
    // newline pasted with it do not break the signature.
    const OAuth1Signer signer({m_settings.consumerKey, m_settings.consumerSecret, temporary.token, temporary.secret});
    const QUrl url = m_settings.accessTokenUrl();
    post(url, signer.authorization("POST", url, {}, {{QStringLiteral("oauth_verifier"), pin.trimmed()}}), std::move(done));
}

void TwitterAuthClient::post(const QUrl &url, const QByteArray &authorization, Done done)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", authorization);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_manager.post(request, QByteArray());
    // `done` is moved into the handler, so each request answers exactly once, when its reply
    // finishes.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // deleteLater defers the deletion to the event loop, so the reply can still be read below.
        reply->deleteLater();
        const HttpResult result = HttpResult::fromReply(reply);
        if (!result.ok()) {
            done({}, result.error);
            return;
        }
        // The answer is a form: oauth_token=...&oauth_token_secret=...
        const QUrlQuery answer(QString::fromUtf8(result.body));
        const TokenPair pair{answer.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded),
                             answer.queryItemValue(QStringLiteral("oauth_token_secret"), QUrl::FullyDecoded)};
        // A successful answer that lacks either member is turned into an error. `done` therefore
        // gets either a full pair or an error text.
        if (pair.token.isEmpty() || pair.secret.isEmpty())
            done({}, QStringLiteral("The answer holds no token pair"));
        else
            done(pair, QString());
    });
}
