// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTwitterApi.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>

// Fixed credentials the client under test must be given. The constructor registers the access
// token with its secret, so signed API calls work without going through the PIN flow.
const QString FakeTwitterApi::ConsumerKey = QStringLiteral("fakeConsumerKey0000000001");
const QString FakeTwitterApi::ConsumerSecret = QStringLiteral("fakeConsumerSecret00000000000000000000000000000001");
const QString FakeTwitterApi::AccessToken = QStringLiteral("1001-fakeAccessToken000000000000000000000001");
const QString FakeTwitterApi::AccessSecret = QStringLiteral("fakeAccessSecret0000000000000000000000000001");

namespace {

// RFC 3986 encoding as OAuth 1.0a defines it, written here apart from the client's.
QByteArray encode(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return out;
}

// Replaces % only when two hex digits follow; otherwise the '%' is kept as it is. For example,
// "a%2Bb+c" with plusIsSpace gives "a+b c". OAuth header values pass false, so '+' stays '+'.
QByteArray decode(const QByteArray &bytes, bool plusIsSpace)
{
    QByteArray out;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else if (c == '%' && i + 2 < bytes.size()) {
            bool ok = false;
            const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 2;
            } else {
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

// Empty parts are skipped, and a part without '=' gets an empty value. Order and duplicate keys
// are kept, because every pair enters the signature.
QList<QPair<QByteArray, QByteArray>> formPairs(const QByteArray &text)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray &part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({decode(key, true), decode(value, true)});
    }
    return pairs;
}

QByteArray randomText(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text.append(alphabet[QRandomGenerator::global()->bounded(size)]);
    return text;
}

// Any status without a case here still gets a line, such as "503 Error".
QByteArray statusLine(int status)
{
    switch (status) {
    case 200: return "200 OK";
    case 401: return "401 Authorization Required";
    case 404: return "404 Not Found";
    case 406: return "406 Not Acceptable";
    case 420: return "420 Enhance Your Calm";
    case 429: return "429 Too Many Requests";
    default: return QByteArray::number(status) + " Error";
    }
}

// The message is inserted without JSON escaping, so callers pass constant text with no quotes.
QByteArray errorBody(int code, const char *message)
{
    return "{\"errors\":[{\"code\":" + QByteArray::number(code) + ",\"message\":\"" + message + "\"}]}";
}

} // namespace

// Three preset accounts with ids 1001, 1002 and 1003, holding 250, 120 and 0 posts.
FakeTwitterApi::FakeTwitterApi(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_tokenSecrets.insert(AccessToken, AccessSecret);
    m_accounts.insert(QStringLiteral("alice"), {1001, 250});
    m_accounts.insert(QStringLiteral("bob"), {1002, 120});
    m_accounts.insert(QStringLiteral("carol"), {1003, 0});
    connect(m_server, &QTcpServer::newConnection, this, &FakeTwitterApi::accept);
}

FakeTwitterApi::~FakeTwitterApi() = default;

// Listens on the loopback address only. With port 0 the system picks a free port, and port()
// reports it.
bool FakeTwitterApi::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeTwitterApi::port() const
{
    return m_server->serverPort();
}

// The client's Host header is built from this address, and verify() signs with that host. A
// different host form here would break every signature.
QString FakeTwitterApi::apiBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/1.1/").arg(port());
}

QString FakeTwitterApi::streamBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/stream/1.1/").arg(port());
}

// Each setter and getter takes m_mutex, because handle() reads and changes the same members under
// that lock.
void FakeTwitterApi::setAccount(const QString &screenName, quint64 id, int posts)
{
    QMutexLocker lock(&m_mutex);
    m_accounts.insert(screenName, {id, posts});
}

void FakeTwitterApi::setStreamPlan(const StreamPlan &plan)
{
    QMutexLocker lock(&m_mutex);
    m_plan = plan;
}

void FakeTwitterApi::setErrorStatus(const QString &endpoint, int status)
{
    QMutexLocker lock(&m_mutex);
    m_errors.insert(endpoint, status);
}

void FakeTwitterApi::setSignaturesRequired(bool required)
{
    QMutexLocker lock(&m_mutex);
    m_signaturesRequired = required;
}

QList<FakeTwitterApi::Request> FakeTwitterApi::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList FakeTwitterApi::signatureFailures() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

QString FakeTwitterApi::lastPin() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastPin;
}

QPair<QString, QString> FakeTwitterApi::issuedAccessPair() const
{
    QMutexLocker lock(&m_mutex);
    return m_issued;
}

// Ids grow with the index, so higher indexes are newer. For example, user 1001, index 3 gives
// 1500000000000000000 + 100100000 + 21. The step of 7 leaves gaps between consecutive ids.
quint64 FakeTwitterApi::postId(quint64 userId, int index)
{
    return 1500000000000000000ULL + userId * 100000ULL + quint64(index) * 7ULL;
}

// Message n has id 900000000000000000 + n, so the order of stream messages can be checked by id.
QByteArray FakeTwitterApi::streamMessage(int index)
{
    return "{\"created_at\":\"Wed Dec 16 10:00:00 +0000 2026\",\"id\":" + QByteArray::number(900000000000000000ULL + quint64(index))
           + ",\"text\":\"stream message " + QByteArray::number(index)
           + " caf\xc3\xa9 \xf0\x9f\x98\x80\",\"lang\":\"en\",\"user\":{\"id\":1001,\"screen_name\":\"alice\"}}";
}

QByteArray FakeTwitterApi::postJson(const QString &screenName, quint64 userId, int index)
{
    // Members in an order no sorting gives, raw UTF-8 and escapes, a real in exponent form.
    const QByteArray id = QByteArray::number(postId(userId, index));
    return "{\"created_at\":\"Tue Dec 15 08:00:00 +0000 2026\",\"id\":" + id + ",\"id_str\":\"" + id
           + "\",\"full_text\":\"Post " + QByteArray::number(index) + " of " + screenName.toUtf8()
           + ": caf\xc3\xa9 \\u00e9 \xe2\x98\x95 \xf0\x9f\x98\x80 \\\"q\\\" a\\/b\\tc\",\"truncated\":false,"
             "\"entities\":{\"hashtags\":[{\"text\":\"t\xc3\xa9st\",\"indices\":[0,5]}],\"urls\":[]},"
             "\"user\":{\"id\":" + QByteArray::number(userId) + ",\"screen_name\":\"" + screenName.toUtf8()
           + "\"},\"geo\":null,\"coordinates\":{\"type\":\"Point\",\"coordinates\":[-0.1275,51.50722]},"
             "\"score\":1.50E+2,\"retweet_count\":" + QByteArray::number(index % 5) + ",\"lang\":\"en\"}";
}

// Takes every pending connection in one go. A socket's buffer is dropped and the socket deleted
// once it disconnects.
void FakeTwitterApi::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Handles every complete request already buffered and keeps any partial one for the next read. The
// request line and header lines are trimmed, so CR LF endings work, and header names are
// lowercased for lookup.
void FakeTwitterApi::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    while (true) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        QHash<QByteArray, QByteArray> headers;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // Without a Content-Length the body is taken as empty.
        const int length = headers.value("content-length").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        handle(socket, requestLine.value(0), requestLine.value(1), headers, body);
    }
}

// Checks, in order: the OAuth header, the consumer key, the method and nonce, the timestamp
// (within 300 seconds either way), nonce reuse, the token, and then the HMAC-SHA1 signature. The
// header's values are returned in oauth for handle() to read, for example oauth_callback and
// oauth_verifier.
bool FakeTwitterApi::verify(const QByteArray &method, const QByteArray &target, const QHash<QByteArray, QByteArray> &headers,
                            const QList<QPair<QByteArray, QByteArray>> &parameters, const QString &tokenNeeded,
                            QMap<QString, QString> *oauth, QString *why)
{
    const QByteArray authorization = headers.value("authorization");
    if (!authorization.startsWith("OAuth ")) {
        *why = QStringLiteral("no OAuth header");
        return false;
    }
    QList<QPair<QByteArray, QByteArray>> signedPairs = parameters;
    QByteArray signature;
    for (const QByteArray &part : authorization.mid(6).split(',')) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = decode(item.left(eq), false);
        QByteArray value = item.mid(eq + 1);
        if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) {
            *why = QStringLiteral("unquoted OAuth value");
            return false;
        }
        value = decode(value.mid(1, value.size() - 2), false);
        oauth->insert(QString::fromUtf8(key), QString::fromUtf8(value));
        // The signature and realm are left out of the signed pairs. Every other header value joins
        // the query and form parameters.
        if (key == "oauth_signature")
            signature = value;
        else if (key != "realm")
            signedPairs.append({key, value});
    }
    const auto need = [&](const char *key) { return oauth->value(QString::fromLatin1(key)); };
    if (need("oauth_consumer_key") != ConsumerKey) {
        *why = QStringLiteral("unknown consumer key");
        return false;
    }
    if (need("oauth_signature_method") != QLatin1String("HMAC-SHA1") || need("oauth_nonce").isEmpty()
        || (oauth->contains(QStringLiteral("oauth_version")) && need("oauth_version") != QLatin1String("1.0"))) {
        *why = QStringLiteral("missing or wrong protocol parameters");
        return false;
    }
    if (qAbs(need("oauth_timestamp").toLongLong() - QDateTime::currentSecsSinceEpoch()) > 300) {
        *why = QStringLiteral("timestamp out of range");
        return false;
    }
    const QByteArray nonce = need("oauth_nonce").toUtf8();
    if (m_nonces.contains(nonce)) {
        *why = QStringLiteral("nonce used twice");
        return false;
    }
    // The nonce is stored before the token and signature are checked, so even a rejected request
    // uses it up.
    m_nonces.insert(nonce);
    const QString token = need("oauth_token");
    // An empty tokenNeeded (request_token) accepts only a missing or empty token. "*" accepts any
    // token that has a secret; any other value must match exactly.
    if (token != tokenNeeded && !(tokenNeeded == QLatin1String("*") && m_tokenSecrets.contains(token))) {
        *why = QStringLiteral("wrong token");
        return false;
    }

    // The base string: method, address without query, sorted encoded parameters.
    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto &pair : signedPairs)
        encoded.append({encode(pair.first), encode(pair.second)});
    // Sorting the encoded pairs orders them by key, then by value for duplicate keys.
    std::sort(encoded.begin(), encoded.end());
    QByteArray parameterText;
    for (const auto &pair : encoded) {
        if (!parameterText.isEmpty())
            parameterText += '&';
        parameterText += pair.first + '=' + pair.second;
    }
    // The query is cut off here, because its parameters already arrived through parameters.
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    const QByteArray address = "http://" + headers.value("host").toLower() + path;
    const QByteArray base = method.toUpper() + '&' + encode(address) + '&' + encode(parameterText);
    // An unknown token has no secret, so the key ends in a bare '&'. This is the form a
    // request_token call needs.
    const QByteArray key = encode(ConsumerSecret.toUtf8()) + '&' + encode(m_tokenSecrets.value(token).toUtf8());
    const QByteArray expected = QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
    if (expected != signature) {
        *why = QStringLiteral("bad signature for %1 %2").arg(QString::fromLatin1(method), QString::fromLatin1(path));
        return false;
    }
    return true;
}

// Collects parameters from the query and from a form-encoded body, records each request, and then
// dispatches on the path. The lock is released before each respond or startStream, after the
// shared state has been read.
void FakeTwitterApi::handle(QTcpSocket *socket, const QByteArray &method, const QByteArray &target,
                            const QHash<QByteArray, QByteArray> &headers, const QByteArray &body)
{
    const int question = target.indexOf('?');
    const QString path = QString::fromUtf8(question < 0 ? target : target.left(question));
    QList<QPair<QByteArray, QByteArray>> parameters = question < 0 ? QList<QPair<QByteArray, QByteArray>>() : formPairs(target.mid(question + 1));
    if (headers.value("content-type").startsWith("application/x-www-form-urlencoded"))
        parameters.append(formPairs(body));

    Request request{method, path, {}, false};
    for (const auto &pair : parameters)
        request.parameters.insert(QString::fromUtf8(pair.first), QString::fromUtf8(pair.second));

    QMutexLocker lock(&m_mutex);
    // Gives the browser its PIN for a temporary token from request_token. An unknown token gets a
    // 404.
    if (path == QLatin1String("/oauth/authorize")) {
        // The browser's page: no signature, the temporary token in the query.
        const QString token = request.parameters.value(QStringLiteral("oauth_token"));
        const QString pin = m_temporaryPins.value(token);
        m_requests.append(request);
        lock.unlock();
        if (pin.isEmpty()) {
            respond(socket, 404, "<html><body><p>Unknown or expired token.</p></body></html>", "text/html;charset=utf-8");
            return;
        }
        respond(socket, 200,
                "<html><head><title>Authorize application</title></head><body style=\"font-family:sans-serif\">"
                "<h2>Authorize Tavrick to use your account?</h2><p>You have signed in as @alice.</p>"
                "<p>Next, return to Tavrick and enter this PIN to complete the authorization process:</p>"
                "<p><code id=\"oauth_pin\" style=\"font-size:200%\">" + pin.toUtf8() + "</code></p></body></html>",
                "text/html;charset=utf-8");
        return;
    }

    // Other paths get an empty 404 and are not recorded in m_requests.
    if (!path.startsWith(QLatin1String("/oauth/")) && !path.startsWith(QLatin1String("/1.1/"))
        && !path.startsWith(QLatin1String("/stream/"))) {
        // What a browser asks for beside a page (its icon): not part of the API.
        lock.unlock();
        respond(socket, 404, "", "text/plain");
        return;
    }
    QString tokenNeeded = QStringLiteral("*");
    if (path == QLatin1String("/oauth/request_token"))
        tokenNeeded.clear();
    QMap<QString, QString> oauth;
    QString why;
    if (path == QLatin1String("/oauth/access_token")) {
        // The temporary token named in the header; its secret signs the request.
        const QByteArray header = headers.value("authorization");
        // Reads oauth_token straight from the raw header, because verify() has not parsed it yet.
        // A token that is not pending is swapped for text containing a space and parentheses.
        // Generated tokens never contain these characters, so verify() fails with "wrong token".
        const int at = header.indexOf("oauth_token=\"");
        tokenNeeded = at < 0 ? QString() : QString::fromUtf8(decode(header.mid(at + 13, header.indexOf('"', at + 13) - at - 13), false));
        if (!m_temporaryPins.contains(tokenNeeded))
            tokenNeeded = QStringLiteral("(a temporary token)");
    }
    // A request goes unsigned only while signatures are not required and it has no Authorization
    // header. A header that is present is always verified.
    request.signatureOk = (!m_signaturesRequired && !headers.contains("authorization"))
                          || verify(method, target, headers, parameters, tokenNeeded, &oauth, &why);
    m_requests.append(request);
    if (!request.signatureOk) {
        m_failures << why;
        lock.unlock();
        respond(socket, 401, errorBody(32, "Could not authenticate you."));
        return;
    }

    // Injected errors apply only after authentication succeeds, to any path ending in the
    // configured endpoint. Status 420 gets a plain-text body; every other status gets the
    // rate-limit JSON.
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it) {
        if (path.endsWith(it.key())) {
            const int status = it.value();
            lock.unlock();
            respond(socket, status, status == 420 ? QByteArray("Exceeded connection limit for user") : errorBody(88, "Rate limit exceeded"));
            return;
        }
    }

    if (path == QLatin1String("/oauth/request_token") && method == "POST") {
        // Only the out-of-band callback is accepted.
        if (oauth.value(QStringLiteral("oauth_callback")) != QLatin1String("oob")) {
            lock.unlock();
            respond(socket, 401, errorBody(417, "Callback URL not approved for this client application."));
            return;
        }
        const QString token = QString::fromLatin1(randomText(27, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        const QString secret = QString::fromLatin1(randomText(32, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        // The PIN is kept as lastPin so a test can enter it without loading the authorize page.
        m_lastPin = QString::fromLatin1(randomText(7, "0123456789"));
        m_temporaryPins.insert(token, m_lastPin);
        m_tokenSecrets.insert(token, secret);
        lock.unlock();
        respond(socket, 200, "oauth_token=" + token.toUtf8() + "&oauth_token_secret=" + secret.toUtf8() + "&oauth_callback_confirmed=true",
                "application/x-www-form-urlencoded");
        return;
    }
    if (path == QLatin1String("/oauth/access_token") && method == "POST") {
        const QString token = oauth.value(QStringLiteral("oauth_token"));
        // verify() already required a pending temporary token here, so the verifier is compared
        // against that token's PIN.
        if (oauth.value(QStringLiteral("oauth_verifier")) != m_temporaryPins.value(token)) {
            lock.unlock();
            respond(socket, 401, "Error processing your OAuth request: Invalid oauth_verifier parameter", "text/plain");
            return;
        }
        // The temporary token can then no longer be used. The newly issued pair joins
        // m_tokenSecrets, so it passes the "*" token check from now on.
        m_temporaryPins.remove(token);
        m_tokenSecrets.remove(token);
        m_issued = {QStringLiteral("1001-") + QString::fromLatin1(randomText(40, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")),
                    QString::fromLatin1(randomText(45, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))};
        m_tokenSecrets.insert(m_issued.first, m_issued.second);
        const QByteArray answer = "oauth_token=" + m_issued.first.toUtf8() + "&oauth_token_secret=" + m_issued.second.toUtf8()
                                  + "&user_id=1001&screen_name=alice";
        lock.unlock();
        respond(socket, 200, answer, "application/x-www-form-urlencoded");
        return;
    }
    if (path == QLatin1String("/1.1/users/lookup.json")) {
        int status = 200;
        const QByteArray answer = lookup(request.parameters, &status);
        lock.unlock();
        respond(socket, status, answer);
        return;
    }
    if (path == QLatin1String("/1.1/statuses/user_timeline.json") && method == "GET") {
        int status = 200;
        const QByteArray answer = timeline(request.parameters, &status);
        lock.unlock();
        respond(socket, status, answer);
        return;
    }
    if ((path == QLatin1String("/stream/1.1/statuses/sample.json") && method == "GET")
        || (path == QLatin1String("/stream/1.1/statuses/filter.json") && method == "POST")) {
        lock.unlock();
        startStream(socket);
        return;
    }
    lock.unlock();
    respond(socket, 404, errorBody(34, "Sorry, that page does not exist."));
}

// Matches exact, case-sensitive names, or ids when no screen_name is given. Each account appears
// at most once, even if it is asked for twice. For example, asking for "alice,carol" returns carol
// (1003) before alice (1001).
QByteArray FakeTwitterApi::lookup(const QMap<QString, QString> &parameters, int *status) const
{
    QByteArray answer = "[";
    const bool byName = parameters.contains(QStringLiteral("screen_name"));
    const QStringList values = parameters.value(byName ? QStringLiteral("screen_name") : QStringLiteral("user_id")).split(QLatin1Char(','));
    // Users come back in the service's own order (by id, highest first), not in the order asked.
    QList<QPair<quint64, QString>> found;
    for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it) {
        const bool asked = byName ? values.contains(it.key()) : values.contains(QString::number(it.value().id));
        if (asked)
            found.append({it.value().id, it.key()});
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &user : found) {
        if (answer.size() > 1)
            answer += ',';
        answer += "{\"id\":" + QByteArray::number(user.first) + ",\"id_str\":\"" + QByteArray::number(user.first)
                  + "\",\"name\":\"Name \xc3\xa9\",\"screen_name\":\"" + user.second.toUtf8() + "\"}";
    }
    if (found.isEmpty()) {
        *status = 404;
        return errorBody(17, "No user matches for specified terms.");
    }
    return answer + ']';
}

// Walks from the newest post down to index 1 and skips ids above max_id, so max_id itself is
// included. For example, alice with count 2 returns indexes 250 and 249. A count that does not
// parse becomes 0 and is clamped to 1. An account with 0 posts returns "[]".
QByteArray FakeTwitterApi::timeline(const QMap<QString, QString> &parameters, int *status) const
{
    const QString name = parameters.value(QStringLiteral("screen_name"));
    if (!m_accounts.contains(name)) {
        *status = 404;
        return errorBody(34, "Sorry, that page does not exist.");
    }
    const Account account = m_accounts.value(name);
    const int count = std::clamp(parameters.value(QStringLiteral("count"), QStringLiteral("20")).toInt(), 1, 200);
    const quint64 maxId = parameters.contains(QStringLiteral("max_id")) ? parameters.value(QStringLiteral("max_id")).toULongLong()
                                                                       : std::numeric_limits<quint64>::max();
    QByteArray answer = "[";
    int sent = 0;
    for (int index = account.posts; index >= 1 && sent < count; --index) {
        if (postId(account.id, index) > maxId)
            continue;
        if (sent++ > 0)
            answer += ',';
        answer += postJson(name, account.id, index);
    }
    return answer + ']';
}

// Content-Length always matches the body, and the socket stays open for further requests.
void FakeTwitterApi::respond(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &type)
{
    socket->write("HTTP/1.1 " + statusLine(status) + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

void FakeTwitterApi::startStream(QTcpSocket *socket)
{
    // The plan is copied under the lock, so a later setStreamPlan does not change a stream already
    // running.
    StreamPlan plan;
    {
        QMutexLocker lock(&m_mutex);
        plan = m_plan;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");

    // The stream's bytes are made as they are sent: the messages, their CR LF, keep-alive lines.
    struct State {
        int next = 1;
        QByteArray pending;
        bool ended = false;
    };
    // The state is shared between timer calls. The timer is a child of the socket, so it is
    // destroyed with it.
    auto state = std::make_shared<State>();
    auto *timer = new QTimer(socket);
    timer->setInterval(plan.delayMs);
    const auto sendChunk = [socket](const QByteArray &piece) {
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    };
    connect(timer, &QTimer::timeout, socket, [socket, timer, state, plan, sendChunk] {
        // With no delay, one timeout keeps sending chunks until the backlog is full or the
        // messages run out. Otherwise each tick sends one chunk.
        const bool fast = plan.delayMs == 0;
        do {
            if (socket->bytesToWrite() > 1024 * 1024)
                return; // the client reads slower than this writes
            // Refills up to pieceBytes. The last message gets lastSuffix before its CR LF, and
            // every keepAliveEvery-th message is followed by an extra blank line.
            while (state->pending.size() < plan.pieceBytes && state->next <= plan.messages) {
                state->pending += streamMessage(state->next);
                if (state->next == plan.messages)
                    state->pending += plan.lastSuffix;
                state->pending += "\r\n";
                if (plan.keepAliveEvery > 0 && state->next % plan.keepAliveEvery == 0)
                    state->pending += "\r\n";
                ++state->next;
            }
            if (!state->pending.isEmpty()) {
                // Chunks are cut at pieceBytes regardless of message ends. For example, a 300-byte
                // message with pieceBytes 10 is spread over 30 chunks, so the client must
                // reassemble messages across chunks.
                const QByteArray piece = state->pending.left(plan.pieceBytes);
                state->pending.remove(0, piece.size());
                sendChunk(piece);
                continue;
            }
            // Once everything is sent, closeAtEnd writes the terminating zero-length chunk and
            // disconnects.
            if (plan.closeAtEnd) {
                socket->write("0\r\n\r\n");
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            sendChunk("\r\n"); // keep-alive while the client stays
            // Waits at least 50 ms between keep-alives, so a zero-delay plan does not keep firing
            // once it has run out of messages.
            timer->setInterval(std::max(plan.delayMs, 50));
            return;
        } while (fast);
    });
    timer->start();
}
