// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

/// Writes API records anew in the batch files' form for history posts: members in the order
/// received, ", " between items and ": " after keys, every character outside ASCII (and DEL) as a
/// \u escape with lower-case hex digits (beyond U+FFFF as a surrogate pair), the short escapes
/// \" \\ \n \r \t \b \f, other control characters as \u00XX, "\/" as "/". Numbers, true, false and
/// null keep the text they arrived with, so ids and reals are never rounded.
///
/// The input must be valid JSON (the caller validates it); malformed text is refused, never read
/// past its end.
class TweetJsonRewriter
{
public:
    /// One rewritten record and the text of its top-level "id" (or "id_str" when it has no "id").
    struct Record {
        std::string json;
        std::string id;
    };

    /// Rewrites one JSON value; false when the text is not one whole value.
    static bool rewrite(std::string_view json, Record &record);
    /// Rewrites each element of a JSON array in turn, handing each to `sink`; false when the text
    /// is not an array of whole values.
    static bool rewriteArray(std::string_view json, const std::function<void(Record &&)> &sink);

private:
    static bool rewriteValue(std::string_view in, size_t &pos, Record &record);
};
