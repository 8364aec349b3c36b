// SPDX-License-Identifier: GPL-3.0-or-later
#include "dates/DateTimeExtremes.h"

void DateTimeExtremes::add(const ParsedDateTime &value)
{
    if (!m_earliest) {
        m_earliest = value;
        m_latest = value;
        return;
    }
    // Each value is compared with the earliest first. One unordered with it is dropped, so both
    // kept values stay comparable with each other.
    const std::partial_ordering low = value <=> *m_earliest;
    if (low == std::partial_ordering::unordered)
        return;
    if (low < 0)
        m_earliest = value;
    else if ((value <=> *m_latest) > 0)
        m_latest = value;
}
