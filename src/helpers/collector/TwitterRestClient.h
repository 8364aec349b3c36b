// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collector/BlockingHttpClient.h"
#include "collector/TweetJsonRewriter.h"
#include "collector/TwitterApiSettings.h"

#include <QStringList>

#include <optional>
#include <vector>

/// The REST operations of the collector, signed in user context and waited for on the calling
/// worker thread: users/lookup in both directions and one page of an account's timeline.
class TwitterRestClient
{
public:
    TwitterRestClient(const TwitterApiSettings &settings, const OAuth1Signer &signer);

    /// The decimal ids of the users named, in the order the API returns them; none with `error`.
    std::optional<QStringList> lookupIds(const QStringList &screenNames, QString *error);
    /// The screen names of the user ids, in the order the API returns them; none with `error`.
    std::optional<QStringList> lookupScreenNames(const QStringList &ids, QString *error);
    /// One page (up to 200 posts, newest first) of an account's timeline in full text, older than
    /// `maxId` when given; each post rewritten for the batch files. None with `error`.
    std::optional<std::vector<TweetJsonRewriter::Record>> userTimeline(const QString &screenName, bool includeRetweets,
                                                                       const QString &maxId, QString *error);

private:
    std::optional<QStringList> lookup(const QString &parameter, const QStringList &values, const char *member,
                                      QString *error);

    TwitterApiSettings m_settings;
    BlockingHttpClient m_http;
};
