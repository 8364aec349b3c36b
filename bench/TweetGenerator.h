// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <string>

/// Writes seeded, tweet-shaped JSON records (one per line) for the benchmarks: nested user,
/// entities, coordinates and place, retweets with a nested retweeted status, non-ASCII text and
/// emoji, 64-bit ids. The same seed gives the same records.
class TweetGenerator
{
public:
    explicit TweetGenerator(std::uint64_t seed);

    /// Appends one record (without a line end) to `out`.
    void appendRecord(std::string &out);

private:
    void appendStatus(std::string &out, bool allowRetweet);
    void appendUser(std::string &out);
    void appendText(std::string &out, int words);
    void appendString(std::string &out, const std::string &text);
    std::string createdAt();
    int pick(int n);

    std::mt19937_64 m_random;
    std::uint64_t m_nextId = 1200000000000000000ULL;
};
