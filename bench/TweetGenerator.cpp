// SPDX-License-Identifier: GPL-3.0-or-later
#include "TweetGenerator.h"

#include <array>
#include <cstdio>

namespace {

// The split after "stra\xc3\x9f" is needed because a hex escape takes every hex digit that follows
// it, and 'e' is one.
const std::array<const char *, 24> kWords{
    "data", "vote", "climate", "news", "city", "people", "today", "great", "research", "school", "music", "match",
    "caf\xc3\xa9", "na\xc3\xafve", "\xe6\x97\xa5\xe6\x9c\xac", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
    "\xf0\x9f\x98\x80", "\xf0\x9f\x94\xa5", "stra\xc3\x9f" "e", "election", "storm", "open", "science", "night"};
// "en" fills three of the eight slots, so pick(8) draws it three times in eight.
const std::array<const char *, 8> kLangs{"en", "en", "en", "es", "de", "fr", "ja", "und"};
const std::array<const char *, 7> kDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const std::array<const char *, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char *, 6> kPlaces{"London", "Paris", "S\xc3\xa3o Paulo", "Tokyo", "Berlin", "Lagos"};

} // namespace

TweetGenerator::TweetGenerator(std::uint64_t seed)
    : m_random(seed)
{
}

int TweetGenerator::pick(int n)
{
    // n must be positive: with zero the modulo divides by zero.
    return static_cast<int>(m_random() % static_cast<std::uint64_t>(n));
}

std::string TweetGenerator::createdAt()
{
    char text[96];
    // Days stop at 28 so that every month holds them; the year is 20 followed by 12 + pick(10), so
    // pick(10) = 3 gives 2015.
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d +0000 20%02d", kDays[pick(7)], kMonths[pick(12)],
                  1 + pick(28), pick(24), pick(60), pick(60), 12 + pick(10));
    return text;
}

void TweetGenerator::appendString(std::string &out, const std::string &text)
{
    out += '"';
    for (char c : text) {
        // A quote or a backslash gets a backslash before it, and a newline becomes the two
        // characters \n, so the value stays one JSON string on one line.
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

void TweetGenerator::appendText(std::string &out, int words)
{
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        // Out of 20 draws, one puts "#" and one puts "@user" right before the word, so "@user" and
        // "data" give "@userdata"; one writes a link in place of the word.
        const int kind = pick(20);
        if (kind == 0)
            text += "#";
        else if (kind == 1)
            text += "@user";
        else if (kind == 2) {
            text += "https://t.co/";
            text += std::to_string(m_random() % 1000000);
            continue;
        }
        text += kWords[pick(static_cast<int>(kWords.size()))];
    }
    appendString(out, text);
}

void TweetGenerator::appendUser(std::string &out)
{
    // The same id appears in id, id_str and the image address.
    const std::uint64_t id = m_random() % 4000000000ULL;
    out += "{\"id\": " + std::to_string(id) + ", \"id_str\": \"" + std::to_string(id) + "\", \"name\": ";
    appendText(out, 2);
    out += ", \"screen_name\": \"user" + std::to_string(pick(50000)) + "\", \"location\": ";
    // One location in three is an empty string.
    appendString(out, pick(3) == 0 ? std::string() : std::string(kPlaces[pick(6)]));
    out += ", \"description\": ";
    appendText(out, 12);
    out += ", \"url\": null, \"protected\": false, \"followers_count\": " + std::to_string(pick(100000));
    out += ", \"friends_count\": " + std::to_string(pick(5000)) + ", \"listed_count\": " + std::to_string(pick(100));
    out += ", \"created_at\": \"" + createdAt() + "\", \"favourites_count\": " + std::to_string(pick(20000));
    out += ", \"verified\": " + std::string(pick(50) == 0 ? "true" : "false");
    out += ", \"statuses_count\": " + std::to_string(pick(90000)) + ", \"lang\": null";
    out += ", \"profile_background_color\": \"C0DEED\", \"profile_image_url_https\": \"https://pbs.example/img/"
           + std::to_string(id) + ".jpg\", \"default_profile\": true}";
}

void TweetGenerator::appendStatus(std::string &out, bool allowRetweet)
{
    // The offset stays below 7, so ids rise from call to call: with m_nextId at 5 the id falls in
    // 35 to 41, and the next call gives 42 to 48; a nested retweet therefore gets a higher id than
    // its outer status.
    const std::uint64_t id = m_nextId++ * 7 + static_cast<std::uint64_t>(pick(7));
    out += "{\"created_at\": \"" + createdAt() + "\", \"id\": " + std::to_string(id) + ", \"id_str\": \""
           + std::to_string(id) + "\", \"full_text\": ";
    appendText(out, 8 + pick(30));
    out += ", \"truncated\": false, \"display_text_range\": [0, " + std::to_string(40 + pick(240)) + "]";
    out += ", \"entities\": {\"hashtags\": [";
    const int tags = pick(4);
    for (int i = 0; i < tags; ++i) {
        out += i ? ", " : "";
        out += "{\"text\": ";
        appendString(out, kWords[pick(static_cast<int>(kWords.size()))]);
        // The indices follow a fixed pattern and are not tied to where the tag stands in the text.
        out += ", \"indices\": [" + std::to_string(i * 10) + ", " + std::to_string(i * 10 + 8) + "]}";
    }
    out += "], \"symbols\": [], \"user_mentions\": [";
    const int mentions = pick(3);
    for (int i = 0; i < mentions; ++i) {
        out += i ? ", " : "";
        out += "{\"screen_name\": \"user" + std::to_string(pick(50000)) + "\", \"id\": "
               + std::to_string(m_random() % 4000000000ULL) + ", \"indices\": [0, 9]}";
    }
    out += "], \"urls\": []}, \"source\": \"<a href=\\\"https://example.org\\\" rel=\\\"nofollow\\\">Client</a>\"";
    out += ", \"in_reply_to_status_id\": ";
    // One status in five carries a reply id, which is its own id minus 1000.
    out += pick(5) == 0 ? std::to_string(id - 1000) : std::string("null");
    out += ", \"in_reply_to_screen_name\": null, \"user\": ";
    appendUser(out);
    const bool located = pick(10) == 0;
    if (located) {
        // One status in ten is located, at thousandths of a degree: lon in [-180, 180), lat in
        // [-90, 90).
        const double lon = -180.0 + pick(360000) / 1000.0;
        const double lat = -90.0 + pick(180000) / 1000.0;
        char point[96];
        std::snprintf(point, sizeof point, "{\"type\": \"Point\", \"coordinates\": [%.6f, %.6f]}", lon, lat);
        out += ", \"geo\": null, \"coordinates\": " + std::string(point);
        out += ", \"place\": {\"id\": \"" + std::to_string(pick(1000)) + "\", \"full_name\": ";
        appendString(out, kPlaces[pick(6)]);
        out += ", \"country_code\": \"GB\", \"country\": \"United Kingdom\"}";
    } else {
        out += ", \"geo\": null, \"coordinates\": null, \"place\": null";
    }
    // About 21 records in 100 carry a retweeted status; the nested call passes false, so nesting
    // is never deeper than one level.
    if (allowRetweet && pick(100) < 21) {
        out += ", \"retweeted_status\": ";
        appendStatus(out, false);
    }
    out += ", \"is_quote_status\": false, \"retweet_count\": " + std::to_string(pick(5000));
    out += ", \"favorite_count\": " + std::to_string(pick(20000));
    out += ", \"favorited\": false, \"retweeted\": false, \"possibly_sensitive\": false, \"lang\": \"";
    out += kLangs[pick(8)];
    out += "\"}";
}

void TweetGenerator::appendRecord(std::string &out)
{
    // Appends one record without a trailing newline and does not clear out: the caller adds the
    // newline and empties the buffer.
    appendStatus(out, true);
}
