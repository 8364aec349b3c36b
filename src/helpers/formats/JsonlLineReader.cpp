// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonlLineReader.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t BlockSize = size_t(1) << 20;
}

JsonlLineReader::JsonlLineReader() = default;
JsonlLineReader::~JsonlLineReader() = default;

void JsonlLineReader::fail(const QString &why)
{
    m_error = true;
    m_errorString = why;
}

bool JsonlLineReader::open(const QString &path)
{
    m_file.close();
    m_begin = m_end = m_scan = m_crSearched = 0;
    m_crPos = None;
    m_eof = m_error = m_bomChecked = false;
    m_lineNumber = 0;
    m_errorString.clear();
    if (QFileInfo(path).isDir()) {
        fail(QStringLiteral("%1 is a folder, not a file").arg(path));
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        fail(QStringLiteral("%1: %2").arg(path, m_file.errorString()));
        return false;
    }
    if (!m_buffer) {
        m_capacity = BlockSize;
        m_buffer = std::make_unique<char[]>(m_capacity + Padding);
    }
    return true;
}

// Reads more bytes after the unread ones, moving them to the front and growing the buffer when a
// line does not fit. False when nothing more can be read.
bool JsonlLineReader::fill()
{
    if (m_eof || m_error || !m_file.isOpen())
        return false;
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_scan -= m_begin;
        m_crSearched = m_crSearched > m_begin ? m_crSearched - m_begin : 0;
        m_crPos = (m_crPos != None && m_crPos >= m_begin) ? m_crPos - m_begin : None;
        m_begin = 0;
    }
    if (m_end == m_capacity) {
        const size_t capacity = m_capacity * 2;
        auto buffer = std::make_unique<char[]>(capacity + Padding);
        std::memcpy(buffer.get(), m_buffer.get(), m_end);
        m_buffer = std::move(buffer);
        m_capacity = capacity;
    }
    const qint64 n = m_file.read(m_buffer.get() + m_end, qint64(m_capacity - m_end));
    if (n < 0) {
        fail(QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString()));
        return false;
    }
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_end += size_t(n);
    std::memset(m_buffer.get() + m_end, 0, Padding);
    return true;
}

// Offset of the first carriage return in [m_scan, m_end), or m_end; remembers where it is so that
// files without any are searched once.
size_t JsonlLineReader::findCarriageReturn()
{
    if (m_crPos != None && m_crPos >= m_scan)
        return m_crPos;
    const size_t from = std::max(m_scan, m_crSearched);
    const void *p = from < m_end ? std::memchr(m_buffer.get() + from, '\r', m_end - from) : nullptr;
    if (p) {
        m_crPos = size_t(static_cast<const char *>(p) - m_buffer.get());
        m_crSearched = m_crPos + 1;
        return m_crPos;
    }
    m_crPos = None;
    m_crSearched = m_end;
    return m_end;
}

bool JsonlLineReader::next(std::string_view &line)
{
    if (m_error)
        return false;
    if (!m_bomChecked) {
        while (m_end - m_begin < 3 && fill()) {
        }
        if (m_error)
            return false;
        if (m_end - m_begin >= 3 && std::memcmp(m_buffer.get() + m_begin, "\xEF\xBB\xBF", 3) == 0) {
            m_begin += 3;
            m_scan = m_begin;
        }
        m_bomChecked = true;
    }
    for (;;) {
        const char *buf = m_buffer.get();
        const void *lf = m_scan < m_end ? std::memchr(buf + m_scan, '\n', m_end - m_scan) : nullptr;
        const size_t lfPos = lf ? size_t(static_cast<const char *>(lf) - buf) : m_end;
        const size_t crPos = findCarriageReturn();
        const size_t pos = std::min(lfPos, crPos);
        if (pos < m_end) {
            size_t lineEndLength = 1;
            if (pos == crPos) {
                if (pos + 1 == m_end && !m_eof) {
                    // A line feed may follow in the next block.
                    m_scan = pos;
                    if (fill() || !m_error)
                        continue;
                    return false;
                }
                if (pos + 1 < m_end && buf[pos + 1] == '\n')
                    lineEndLength = 2;
            }
            line = std::string_view(buf + m_begin, pos - m_begin);
            m_begin = m_scan = pos + lineEndLength;
            ++m_lineNumber;
            return true;
        }
        m_scan = m_end;
        if (!m_eof && fill())
            continue;
        if (m_error)
            return false;
        if (m_begin < m_end) {
            line = std::string_view(m_buffer.get() + m_begin, m_end - m_begin);
            m_begin = m_scan = m_end;
            ++m_lineNumber;
            return true;
        }
        return false;
    }
}
