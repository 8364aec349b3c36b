// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

class QSettings;

/// Where the collector finds the Twitter API and who it is: the application's consumer key and
/// secret and the two API bases, read from the application's settings (QSettings). The program
/// carries no consumer credentials of its own; the bases default to the public hosts of version 1.1
/// and can point at any compatible service (or at a local fake in tests).
///
/// Settings keys: "Twitter/consumer_key", "Twitter/consumer_secret", "Twitter/api_base" and
/// "Twitter/stream_base". A base ends with "/1.1/"; the OAuth endpoints lie beside it on the same
/// host ("/oauth/request_token" and so on, one folder above the version).
struct TwitterApiSettings {
    QString consumerKey;
    QString consumerSecret;
    QUrl apiBase = QUrl(QStringLiteral("https://api.twitter.com/1.1/"));
    QUrl streamBase = QUrl(QStringLiteral("https://stream.twitter.com/1.1/"));

    /// The values of the application's settings, defaults where a key is absent.
    static TwitterApiSettings fromSettings();
    /// The values of `stored`, defaults where a key is absent.
    static TwitterApiSettings fromSettings(const QSettings &stored);
    /// The settings keys, for messages that tell the user where to put the consumer credentials.
    static QString consumerKeyKey();
    static QString consumerSecretKey();

    /// True when both consumer credentials are set.
    bool hasConsumer() const { return !consumerKey.isEmpty() && !consumerSecret.isEmpty(); }

    QUrl requestTokenUrl() const { return oauthUrl(QStringLiteral("request_token")); }
    QUrl authorizeUrl() const { return oauthUrl(QStringLiteral("authorize")); }
    QUrl accessTokenUrl() const { return oauthUrl(QStringLiteral("access_token")); }
    QUrl usersLookupUrl() const { return apiBase.resolved(QUrl(QStringLiteral("users/lookup.json"))); }
    QUrl userTimelineUrl() const { return apiBase.resolved(QUrl(QStringLiteral("statuses/user_timeline.json"))); }
    QUrl filterStreamUrl() const { return streamBase.resolved(QUrl(QStringLiteral("statuses/filter.json"))); }
    QUrl sampleStreamUrl() const { return streamBase.resolved(QUrl(QStringLiteral("statuses/sample.json"))); }

private:
    QUrl oauthUrl(const QString &endpoint) const;
};
