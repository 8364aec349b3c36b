// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/HttpResult.h"
#include "collector/OAuth1Signer.h"

#include <QNetworkAccessManager>

/// Signed requests for a worker thread, each waited for in a local event loop of that thread, so
/// the worker reads like a sequence of calls. Make and use it on one thread; never on the GUI thread.
class BlockingHttpClient
{
public:
    explicit BlockingHttpClient(OAuth1Signer signer, int timeoutMs = 60000);

    /// A signed GET of `url` with `query`.
    HttpResult get(const QUrl &url, const QueryItems &query);
    /// A signed POST of `url` with a form body.
    HttpResult post(const QUrl &url, const QueryItems &form);

private:
    HttpResult waitFor(QNetworkReply *reply);

    OAuth1Signer m_signer;
    QNetworkAccessManager m_manager;
};
