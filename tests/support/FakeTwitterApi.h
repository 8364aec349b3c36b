// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;
class QTimer;

/// A local stand-in for the Twitter API v1.1, on loopback, for tests and trials. It speaks HTTP/1.1
/// and checks the OAuth 1.0a HMAC-SHA1 signature of every API request with its own base-string
/// code (not the client's), refusing a bad one with 401 and recording it.
///
/// Endpoints (the API base is /1.1/, the stream base /stream/1.1/):
///   POST /oauth/request_token (oauth_callback "oob"), GET /oauth/authorize (a page with a PIN),
///   POST /oauth/access_token (oauth_verifier: the PIN);
///   GET /1.1/users/lookup.json (screen_name or user_id), GET /1.1/statuses/user_timeline.json
///   (screen_name, count, max_id; newest first);
///   GET /stream/1.1/statuses/sample.json and POST /stream/1.1/statuses/filter.json: chunked
///   streams of CR LF framed messages cut into small chunks, with keep-alive lines.
///
/// Configure it before requests arrive, or from any thread: every method takes the lock.
class FakeTwitterApi : public QObject
{
    Q_OBJECT

public:
    /// Made-up credentials the server accepts.
    static const QString ConsumerKey;
    static const QString ConsumerSecret;
    static const QString AccessToken;
    static const QString AccessSecret;

    /// What the streams send.
    struct StreamPlan {
        int messages = 30;      ///< records of the stream
        int pieceBytes = 7;     ///< bytes per HTTP chunk: messages and delimiters are cut across chunks
        int keepAliveEvery = 4; ///< a blank keep-alive line after every n messages (0: none)
        int delayMs = 1;        ///< pause between chunks (0: as fast as the socket takes them)
        bool closeAtEnd = true; ///< end the response after the last message, else send keep-alives
        QByteArray lastSuffix;  ///< extra bytes before the last message's CR LF (a stray CR or LF)
    };

    /// One request as the server saw it.
    struct Request {
        QByteArray method;
        QString path;
        QMap<QString, QString> parameters; ///< query and form, decoded
        bool signatureOk = false;
    };

    explicit FakeTwitterApi(QObject *parent = nullptr);
    ~FakeTwitterApi() override;

    /// Listens on 127.0.0.1 (port 0: any free port); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const;
    /// "http://127.0.0.1:PORT/1.1/" and "http://127.0.0.1:PORT/stream/1.1/".
    QString apiBase() const;
    QString streamBase() const;

    /// The timeline of an account: `posts` posts, the user `id`.
    void setAccount(const QString &screenName, quint64 id, int posts);
    void setStreamPlan(const StreamPlan &plan);
    /// Answers requests to an endpoint (its path's end, "statuses/filter.json") with `status`.
    void setErrorStatus(const QString &endpoint, int status);
    /// Lets unsigned requests through (signed ones are still checked): for reading a stream with
    /// a plain HTTP client as a speed reference. On by default: every request must be signed.
    void setSignaturesRequired(bool required);

    QList<Request> requests() const;
    /// The texts of every refused signature; empty when every request was signed well.
    QStringList signatureFailures() const;
    /// The PIN shown for the last temporary token.
    QString lastPin() const;
    /// The access pair issued by the last successful access_token request.
    QPair<QString, QString> issuedAccessPair() const;

    /// The post JSON the server sends for `index` (1 = oldest) of an account, as sent.
    static QByteArray postJson(const QString &screenName, quint64 userId, int index);
    /// Stream message `index` (1 = first), without its CR LF.
    static QByteArray streamMessage(int index);
    /// The id of post `index` of an account.
    static quint64 postId(quint64 userId, int index);

private:
    struct Account {
        quint64 id = 0;
        int posts = 0;
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &method, const QByteArray &target,
                const QHash<QByteArray, QByteArray> &headers, const QByteArray &body);
    bool verify(const QByteArray &method, const QByteArray &target, const QHash<QByteArray, QByteArray> &headers,
                const QList<QPair<QByteArray, QByteArray>> &parameters, const QString &tokenNeeded,
                QMap<QString, QString> *oauth, QString *why);
    void respond(QTcpSocket *socket, int status, const QByteArray &body,
                 const QByteArray &type = "application/json;charset=utf-8");
    void startStream(QTcpSocket *socket);
    QByteArray lookup(const QMap<QString, QString> &parameters, int *status) const;
    QByteArray timeline(const QMap<QString, QString> &parameters, int *status) const;

    mutable QMutex m_mutex;
    QHash<QTcpSocket *, QByteArray> m_buffers; // unread request bytes, on the server's thread
    QTcpServer *m_server;
    QMap<QString, Account> m_accounts;
    StreamPlan m_plan;
    QMap<QString, int> m_errors;
    bool m_signaturesRequired = true;
    QList<Request> m_requests;
    QStringList m_failures;
    QSet<QByteArray> m_nonces;
    QMap<QString, QString> m_tokenSecrets;     // token -> secret, access and temporary
    QMap<QString, QString> m_temporaryPins;    // temporary token -> PIN
    QString m_lastPin;
    QPair<QString, QString> m_issued;
};
