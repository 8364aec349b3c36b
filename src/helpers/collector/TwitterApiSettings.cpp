// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterApiSettings.h"

#include <QSettings>

namespace {

// A base without its closing "/" would resolve endpoints beside the version folder, not in it.
QUrl asFolder(const QString &text)
{
    QString folder = text.trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QUrl(folder);
}

} // namespace

TwitterApiSettings TwitterApiSettings::fromSettings()
{
    // A default-constructed QSettings reads the application's own settings, as set by its
    // organisation and application names.
    return fromSettings(QSettings());
}

TwitterApiSettings TwitterApiSettings::fromSettings(const QSettings &stored)
{
    TwitterApiSettings settings;
    settings.consumerKey = stored.value(consumerKeyKey()).toString().trimmed();
    settings.consumerSecret = stored.value(consumerSecretKey()).toString().trimmed();
    // The default is the member's current value as text, so an absent key keeps the built-in host.
    // A stored base only gains the trailing slash.
    settings.apiBase = asFolder(stored.value(QStringLiteral("Twitter/api_base"), settings.apiBase.toString()).toString());
    settings.streamBase = asFolder(stored.value(QStringLiteral("Twitter/stream_base"), settings.streamBase.toString()).toString());
    return settings;
}

QString TwitterApiSettings::consumerKeyKey()
{
    return QStringLiteral("Twitter/consumer_key");
}

QString TwitterApiSettings::consumerSecretKey()
{
    return QStringLiteral("Twitter/consumer_secret");
}

QUrl TwitterApiSettings::oauthUrl(const QString &endpoint) const
{
    return apiBase.resolved(QUrl(QStringLiteral("../oauth/") + endpoint));
}
