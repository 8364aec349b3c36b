// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterRestClient.h"

#include <simdjson.h>

TwitterRestClient::TwitterRestClient(const TwitterApiSettings &settings, const OAuth1Signer &signer)
    : m_settings(settings)
    , m_http(signer)
{
}

std::optional<QStringList> TwitterRestClient::lookupIds(const QStringList &screenNames, QString *error)
{
    // For example, ["a", "b"] is sent as screen_name=a,b, and each user's "id_str" is collected.
    return lookup(QStringLiteral("screen_name"), screenNames, "id_str", error);
}

std::optional<QStringList> TwitterRestClient::lookupScreenNames(const QStringList &ids, QString *error)
{
    return lookup(QStringLiteral("user_id"), ids, "screen_name", error);
}

std::optional<QStringList> TwitterRestClient::lookup(const QString &parameter, const QStringList &values,
                                                     const char *member, QString *error)
{
    // The whole list goes out as one comma-separated parameter in a single request.
    const HttpResult result =
        m_http.get(m_settings.usersLookupUrl(), {{parameter, values.join(QLatin1Char(','))}});
    if (!result.ok()) {
        *error = result.error;
        return std::nullopt;
    }
    simdjson::dom::parser parser;
    simdjson::dom::array users;
    // get() returns a simdjson error code, which is non-zero (true) when the body does not parse
    // or is not an array.
    if (parser.parse(result.body.constData(), size_t(result.body.size())).get_array().get(users)) {
        *error = QStringLiteral("The users/lookup response is not a list of users");
        return std::nullopt;
    }
    QStringList found;
    for (simdjson::dom::element user : users) {
        std::string_view text;
        // An error code of zero means the member exists and is a string. A user lacking it is
        // skipped, so the list can be shorter than the input.
        if (!user[member].get_string().get(text)) {
            found << QString::fromUtf8(text.data(), int(text.size()));
            continue;
        }
        // Some services give only the numeric id.
        uint64_t id = 0;
        // The numeric fallback applies only to id lookups: an "id" of 12345 becomes "12345". A
        // user with neither member is left out.
        if (std::string_view(member) == "id_str" && !user["id"].get_uint64().get(id))
            found << QString::number(id);
    }
    return found;
}

std::optional<std::vector<TweetJsonRewriter::Record>>
TwitterRestClient::userTimeline(const QString &screenName, bool includeRetweets, const QString &maxId, QString *error)
{
    // count=200 asks for a full page. tweet_mode=extended asks for the untruncated text.
    QueryItems query{{QStringLiteral("screen_name"), screenName},
                     {QStringLiteral("include_rts"), includeRetweets ? QStringLiteral("true") : QStringLiteral("false")},
                     {QStringLiteral("count"), QStringLiteral("200")},
                     {QStringLiteral("tweet_mode"), QStringLiteral("extended")}};
    // Without max_id the page starts at the newest post. A later call passes an id to page further
    // back.
    if (!maxId.isEmpty())
        query.append({QStringLiteral("max_id"), maxId});
    const HttpResult result = m_http.get(m_settings.userTimelineUrl(), query);
    if (!result.ok()) {
        *error = result.error;
        return std::nullopt;
    }
    // The page is checked whole first, so that the rewriting reads only valid JSON.
    simdjson::dom::parser parser;
    simdjson::dom::array page;
    std::vector<TweetJsonRewriter::Record> posts;
    const std::string_view body(result.body.constData(), size_t(result.body.size()));
    // The || short-circuits, so rewriteArray runs only after simdjson has accepted the body as an
    // array. If the rewriter then refuses it, the posts already collected are dropped with the
    // nullopt.
    if (parser.parse(body.data(), body.size()).get_array().get(page)
        || !TweetJsonRewriter::rewriteArray(body, [&posts](TweetJsonRewriter::Record &&post) { posts.push_back(std::move(post)); })) {
        *error = QStringLiteral("The user_timeline response for %1 is not a list of posts").arg(screenName);
        return std::nullopt;
    }
    return posts;
}
