// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>

/// Cuts a streaming response into messages. Messages end at CR LF, whatever the chunks the bytes
/// arrive in (a delimiter may itself be split between two reads); blank keep-alive lines are
/// skipped. Only the unfinished message is held, so memory stays bounded by the longest message.
class StreamFramer
{
public:
    /// A message longer than `maxMessageBytes` without an end is refused (see feed).
    explicit StreamFramer(qsizetype maxMessageBytes = 16 * 1024 * 1024);

    /// Hands each message that `bytes` completes to `sink`, without its CR LF; `sink` returns false
    /// to stop at once. Returns false when the sink stopped or the unfinished message grew past the
    /// limit (check overflowed()).
    bool feed(const QByteArray &bytes, const std::function<bool(const QByteArray &)> &sink);
    /// True once a message grew past the limit.
    bool overflowed() const { return m_overflowed; }
    /// Bytes of the unfinished message.
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    QByteArray m_pending;
    qsizetype m_scanned = 0; // bytes of m_pending already searched for a delimiter
    qsizetype m_maxMessageBytes;
    bool m_overflowed = false;
};
