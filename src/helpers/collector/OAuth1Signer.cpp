// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/OAuth1Signer.h"

#include <QDateTime>
#include <QOAuth1Signature>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QVariantMap>

namespace {

// Makes 32 characters, each drawn from the 62 letters and digits by the system generator; sizeof
// counts the terminating NUL, hence the -1.
QByteArray nonce()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(32, Qt::Uninitialized);
    for (char &c : text)
        c = alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))];
    return text;
}

// Any method other than the four named is signed as HEAD.
QOAuth1Signature::HttpRequestMethod methodOf(const QByteArray &method)
{
    if (method == "GET")
        return QOAuth1Signature::HttpRequestMethod::Get;
    if (method == "POST")
        return QOAuth1Signature::HttpRequestMethod::Post;
    if (method == "PUT")
        return QOAuth1Signature::HttpRequestMethod::Put;
    if (method == "DELETE")
        return QOAuth1Signature::HttpRequestMethod::Delete;
    return QOAuth1Signature::HttpRequestMethod::Head;
}

// The base string names the address without its query and without a port that is the scheme's own.
QUrl signatureAddress(const QUrl &url)
{
    QUrl address = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    const int port = address.port();
    if ((port == 80 && address.scheme() == QLatin1String("http"))
        || (port == 443 && address.scheme() == QLatin1String("https")))
        address.setPort(-1);
    return address;
}

} // namespace

OAuth1Signer::OAuth1Signer(OAuth1Credentials credentials)
    : m_credentials(std::move(credentials))
{
}

QByteArray OAuth1Signer::authorization(const QByteArray &method, const QUrl &url, const QueryItems &form,
                                       const QueryItems &extraOAuth) const
{
    // Nonce and timestamp are fresh on each call, so two calls for the same request give different
    // headers.
    QueryItems oauth{{QStringLiteral("oauth_consumer_key"), m_credentials.consumerKey},
                     {QStringLiteral("oauth_nonce"), QString::fromLatin1(nonce())},
                     {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
                     {QStringLiteral("oauth_timestamp"), QString::number(QDateTime::currentSecsSinceEpoch())},
                     {QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
    // With no token held, oauth_token is left out, as when a temporary token is asked for.
    if (!m_credentials.token.isEmpty())
        oauth.append({QStringLiteral("oauth_token"), m_credentials.token});
    // Extra protocol parameters go into both the signature and the header.
    oauth.append(extraOAuth);

    // Query, form and protocol parameters are signed together; the class sorts and encodes them.
    QVariantMap parameters;
    // QVariantMap keeps one value for each name. A name repeated across the oauth, form and query
    // items keeps the value inserted last, and the query is inserted last.
    for (const QueryItems *items : {static_cast<const QueryItems *>(&oauth), &form})
        for (const auto &item : *items)
            parameters.insert(item.first, item.second);
    // The query is read fully decoded because the signature class encodes the values itself.
    // signedRequest passes the address with its query already appended, so that query is signed.
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        parameters.insert(item.first, item.second);

    const QOAuth1Signature signature(signatureAddress(url), m_credentials.consumerSecret, m_credentials.tokenSecret,
                                     methodOf(method), parameters);
    // The signature is added only after it has been computed, so it is not among the parameters it
    // signs.
    oauth.append({QStringLiteral("oauth_signature"), QString::fromLatin1(signature.hmacSha1().toBase64())});

    // The parameters are listed in insertion order, each name and value percent-encoded and the
    // value quoted, for example: OAuth oauth_consumer_key="k", oauth_nonce="…", …,
    // oauth_signature="…".
    QByteArray header("OAuth ");
    for (int i = 0; i < oauth.size(); ++i) {
        if (i > 0)
            header += ", ";
        header += percentEncoded(oauth.at(i).first) + "=\"" + percentEncoded(oauth.at(i).second) + '"';
    }
    return header;
}

QNetworkRequest OAuth1Signer::signedRequest(const QByteArray &method, const QUrl &url, const QueryItems &query,
                                            const QueryItems &form, const QueryItems &extraOAuth) const
{
    const QUrl address = withQuery(url, query);
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", authorization(method, address, form, extraOAuth));
    // Only POST gets the form content type; the caller sets the body itself
    // (BlockingHttpClient::post uses formBody).
    if (method == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

QByteArray OAuth1Signer::percentEncoded(const QString &text)
{
    // Letters, digits and -._~ are left unescaped. A space becomes %20, not +.
    return QUrl::toPercentEncoding(text);
}

QByteArray OAuth1Signer::formBody(const QueryItems &items)
{
    QByteArray body;
    for (const auto &item : items) {
        // Separators go only between pairs. An empty list gives an empty body; {a, "1 2"}, {b,
        // "x"} gives a=1%202&b=x.
        if (!body.isEmpty())
            body += '&';
        body += percentEncoded(item.first) + '=' + percentEncoded(item.second);
    }
    return body;
}

QUrl OAuth1Signer::withQuery(const QUrl &url, const QueryItems &items)
{
    // With no items, url keeps its own query. Otherwise the items replace the whole query rather
    // than adding to it.
    if (items.isEmpty())
        return url;
    QUrl address = url;
    // formBody's output is already percent-encoded and is set as the encoded text of the query.
    address.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
    return address;
}
