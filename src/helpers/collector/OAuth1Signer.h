// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

/// Name and value pairs of a query or a form body, in the order they are sent.
using QueryItems = QList<QPair<QString, QString>>;

/// The four OAuth 1.0a credentials of a request: the application's consumer pair and, in user
/// context, the token pair (empty while a temporary token is asked for).
struct OAuth1Credentials {
    QString consumerKey;
    QString consumerSecret;
    QString token;
    QString tokenSecret;
};

/// Signs requests with OAuth 1.0a HMAC-SHA1. The signature covers the method, the address, the
/// query and form parameters and the oauth_ parameters, computed by QtNetworkAuth's signature class;
/// this class lays out the parameters and the Authorization header around it.
class OAuth1Signer
{
public:
    explicit OAuth1Signer(OAuth1Credentials credentials = {});

    const OAuth1Credentials &credentials() const { return m_credentials; }

    /// The Authorization header for a request to `url` (its query is signed with it) with form body
    /// `form`; `extraOAuth` adds protocol parameters such as oauth_callback or oauth_verifier.
    QByteArray authorization(const QByteArray &method, const QUrl &url, const QueryItems &form = {},
                             const QueryItems &extraOAuth = {}) const;
    /// A request for `url` with `query` appended, signed; a POST's form body is `form`.
    QNetworkRequest signedRequest(const QByteArray &method, const QUrl &url, const QueryItems &query,
                                  const QueryItems &form = {}, const QueryItems &extraOAuth = {}) const;

    /// RFC 3986 percent-encoding of UTF-8 text: everything but letters, digits and -._~ escaped.
    static QByteArray percentEncoded(const QString &text);
    /// A form body (application/x-www-form-urlencoded) with every value percent-encoded.
    static QByteArray formBody(const QueryItems &items);
    /// `url` with `items` as its query, percent-encoded as the signature encodes them.
    static QUrl withQuery(const QUrl &url, const QueryItems &items);

private:
    OAuth1Credentials m_credentials;
};
