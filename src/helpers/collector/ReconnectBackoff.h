// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>

/// The base times of ReconnectBackoff; tests shorten them.
struct ReconnectTimes {
    std::chrono::milliseconds networkStep{250};
    std::chrono::milliseconds networkCeiling{16000};
    std::chrono::milliseconds httpFirst{5000};
    std::chrono::milliseconds httpCeiling{320000};
    std::chrono::milliseconds rateLimitedFirst{60000};
};

/// When a live stream that ended or failed is opened again, as the streaming API asks of its
/// clients: after a network failure (no answer, a broken or closed connection) linearly, one step
/// more each time up to a ceiling (250 ms to 16 s); after an HTTP error status exponentially from a
/// first wait up to a ceiling (5 s to 320 s); after 420 or 429 (rate limited) exponentially from a
/// first wait with no ceiling but a day's. Data received resets every sequence.
class ReconnectBackoff
{
public:
    using Milliseconds = std::chrono::milliseconds;

    using Times = ReconnectTimes;

    enum class Failure { Network, Http, RateLimited };

    explicit ReconnectBackoff(Times times = Times());

    /// What ended the stream: an HTTP status as its digits ("503", "420"), anything else (a
    /// network error's text, an empty text for a close by the server) is a network failure.
    static Failure failureOf(const QString &reason);

    /// The wait before the next attempt after `failure`, counting the attempt.
    Milliseconds next(Failure failure);
    /// Attempts since data last came.
    int attempts() const { return m_attempts; }
    /// Data came: the next failure starts each sequence again.
    void reset();

private:
    Times m_times;
    int m_attempts = 0;
    int m_network = 0;
    int m_http = 0;
    int m_rateLimited = 0;
};
