// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/BlockingHttpClient.h"

#include <QEventLoop>
#include <QNetworkReply>

#include <memory>

BlockingHttpClient::BlockingHttpClient(OAuth1Signer signer, int timeoutMs)
    : m_signer(std::move(signer))
{
    // Qt aborts a transfer that moves no bytes for timeoutMs, and the reply then finishes with an
    // error, which ends the wait in waitFor.
    m_manager.setTransferTimeout(timeoutMs);
}

HttpResult BlockingHttpClient::get(const QUrl &url, const QueryItems &query)
{
    return waitFor(m_manager.get(m_signer.signedRequest("GET", url, query)));
}

HttpResult BlockingHttpClient::post(const QUrl &url, const QueryItems &form)
{
    // The form is signed as well as sent, so the signature and the body both use the same encoded
    // pairs.
    return waitFor(m_manager.post(m_signer.signedRequest("POST", url, {}, form), OAuth1Signer::formBody(form)));
}

HttpResult BlockingHttpClient::waitFor(QNetworkReply *reply)
{
    // The reply is deleted when this returns, after fromReply has read it.
    const std::unique_ptr<QNetworkReply> owned(reply);
    // A reply that has already finished emits finished no more, so the loop runs only while it is
    // pending.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return HttpResult::fromReply(reply);
}
