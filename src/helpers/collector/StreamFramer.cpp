// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/StreamFramer.h"

namespace {

bool isBlank(const char *begin, const char *end)
{
    for (const char *p = begin; p != end; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    }
    return true;
}

} // namespace

StreamFramer::StreamFramer(qsizetype maxMessageBytes)
    : m_maxMessageBytes(maxMessageBytes)
{
}

bool StreamFramer::feed(const QByteArray &bytes, const std::function<bool(const QByteArray &)> &sink)
{
    if (m_overflowed)
        return false;
    m_pending.append(bytes);
    qsizetype start = 0;
    // A CR at the end of the last read may pair with an LF at the start of this one.
    qsizetype from = m_scanned > 0 ? m_scanned - 1 : 0;
    bool stopped = false;
    while (!stopped) {
        // The search resumes where the last read stopped, so earlier bytes are not searched again;
        // start marks the first byte of the message being cut.
        const qsizetype end = m_pending.indexOf("\r\n", from);
        if (end < 0)
            break;
        const char *data = m_pending.constData();
        // Lines of only spaces, tabs, CR or LF are keep-alives and never reach the sink.
        if (!isBlank(data + start, data + end))
            stopped = !sink(QByteArray(data + start, int(end - start)));
        start = end + 2;
        from = start;
    }
    // Only completed lines are dropped. For example, "a\r\nbc" sends "a" and leaves "bc" with
    // m_scanned 2, so the next search starts at byte 1 to catch a CR LF split across reads.
    m_pending.remove(0, int(start));
    m_scanned = m_pending.size();
    // Only the unfinished tail is measured, so one large chunk holding many complete messages
    // passes. Once overflowed, every later feed returns false at once.
    if (m_pending.size() > m_maxMessageBytes) {
        m_overflowed = true;
        m_pending.clear();
        return false;
    }
    return !stopped;
}
