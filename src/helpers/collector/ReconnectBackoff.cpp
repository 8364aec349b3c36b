// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/ReconnectBackoff.h"

#include <algorithm>

namespace {

// The ceiling of the rate-limited sequence, unless its first wait is longer.
constexpr std::chrono::milliseconds kDay{24LL * 60 * 60 * 1000};

// first x 2^(n-1), stopped at the ceiling before it could overflow.
std::chrono::milliseconds doubled(std::chrono::milliseconds first, int n, std::chrono::milliseconds ceiling)
{
    // With first 5 s and n 4 this gives 5, 10, 20, then 40 s. Doubling stops once the wait reaches
    // the ceiling, so it goes at most once past it, and min cuts that back.
    std::chrono::milliseconds wait = first;
    for (int i = 1; i < n && wait < ceiling; ++i)
        wait *= 2;
    return std::min(wait, ceiling);
}

} // namespace

ReconnectBackoff::ReconnectBackoff(Times times)
    : m_times(times)
{
}

ReconnectBackoff::Failure ReconnectBackoff::failureOf(const QString &reason)
{
    bool isNumber = false;
    const int status = reason.toInt(&isNumber);
    // Only a three-digit number counts as a status: "503" is Http and "420" is RateLimited, while
    // "12", an error text or an empty text is Network.
    if (!isNumber || reason.size() != 3)
        return Failure::Network;
    return status == 420 || status == 429 ? Failure::RateLimited : Failure::Http;
}

ReconnectBackoff::Milliseconds ReconnectBackoff::next(Failure failure)
{
    ++m_attempts;
    switch (failure) {
    case Failure::Network:
        ++m_network;
        // Linear growth: with the defaults, the third network failure in a row waits 750 ms, and
        // the 64th and later wait 16 s.
        return std::min(m_times.networkStep * m_network, m_times.networkCeiling);
    case Failure::Http:
        // The counter is raised first, so the first HTTP failure waits httpFirst itself: 5, 10, 20
        // … up to 320 s.
        return doubled(m_times.httpFirst, ++m_http, m_times.httpCeiling);
    case Failure::RateLimited:
        return doubled(m_times.rateLimitedFirst, ++m_rateLimited, std::max(kDay, m_times.rateLimitedFirst));
    }
    // Reached only for a value outside the enum's three.
    return m_times.networkStep;
}

void ReconnectBackoff::reset()
{
    m_attempts = 0;
    m_network = 0;
    m_http = 0;
    m_rateLimited = 0;
}
