// SPDX-License-Identifier: GPL-3.0-or-later
#include "BiffContinuedData.h"

#include "Utf16ToUtf8.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// Bits of a string's option byte: bit 0 marks two-byte characters, bit 2 announces a 32-bit
// phonetic size and bit 3 a 16-bit run count.
constexpr quint8 kWideCharacters = 0x01;
constexpr quint8 kHasPhonetic = 0x04;
constexpr quint8 kHasRuns = 0x08;

// Latin-1 bytes are the code points 0 to 255, so bytes below 0x80 are copied and the others become
// two UTF-8 bytes (0xE9 gives 0xC3 0xA9). The buffer holds twice a chunk because each byte yields
// at most two.
void appendLatin1(std::string &out, const char *bytes, size_t count)
{
    constexpr size_t kChunk = 4096;
    char buffer[2 * kChunk];
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t end = std::min(count, start + kChunk);
        char *to = buffer;
        for (size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80) {
                *to++ = char(c);
            } else {
                *to++ = char(0xC0 | (c >> 6));
                *to++ = char(0x80 | (c & 0x3F));
            }
        }
        out.append(buffer, size_t(to - buffer));
    }
}

} // namespace

BiffContinuedData::BiffContinuedData(std::vector<std::string_view> segments)
    : m_segments(std::move(segments))
{
}

size_t BiffContinuedData::available() const
{
    // Past the last segment nothing is available.
    return m_segment < m_segments.size() ? m_segments[m_segment].size() - m_position : 0;
}

bool BiffContinuedData::nextSegment()
{
    if (m_segment >= m_segments.size())
        return false;
    ++m_segment;
    m_position = 0;
    // Returns false both when already past the end and when this step leaves the last segment.
    return m_segment < m_segments.size();
}

bool BiffContinuedData::atEnd() const
{
    for (size_t s = m_segment; s < m_segments.size(); ++s) {
        // Empty segments are passed over, so atEnd is true only when no later segment holds an
        // unread byte.
        if (m_segments[s].size() > (s == m_segment ? m_position : 0))
            return false;
    }
    return true;
}

bool BiffContinuedData::readBytes(char *to, size_t count)
{
    while (count > 0) {
        // A read that crosses records takes the rest of this segment, then goes on in the next.
        // For example, 4 bytes with 1 left take 1 here and 3 there.
        const size_t take = std::min(count, available());
        if (take == 0) {
            if (!nextSegment())
                return false;
            continue;
        }
        // A null target only advances, which is how skip works.
        if (to) {
            std::memcpy(to, m_segments[m_segment].data() + m_position, take);
            to += take;
        }
        m_position += take;
        count -= take;
    }
    return true;
}

bool BiffContinuedData::skip(size_t count)
{
    return readBytes(nullptr, count);
}

bool BiffContinuedData::read8(quint8 &value)
{
    char b = 0;
    const bool ok = readBytes(&b, 1);
    value = quint8(b);
    return ok;
}

bool BiffContinuedData::read16(quint16 &value)
{
    char b[2] = {};
    const bool ok = readBytes(b, 2);
    value = qFromLittleEndian<quint16>(b);
    return ok;
}

bool BiffContinuedData::read32(quint32 &value)
{
    char b[4] = {};
    const bool ok = readBytes(b, 4);
    value = qFromLittleEndian<quint32>(b);
    return ok;
}

bool BiffContinuedData::readCharacters(size_t count, bool wide, std::string &out)
{
    char16_t high = 0; // half a surrogate pair may end one record and its other half start the next
    const auto flush = [&] {
        if (high != 0)
            Utf16ToUtf8::appendCodePoint(out, 0xFFFD);
        high = 0;
    };
    while (count > 0) {
        const size_t unit = wide ? 2 : 1;
        // The segment changes when not even one character fits, and each new record's first byte
        // is an option byte rather than character data.
        if (available() < unit) {
            // The characters run on into the next record, which starts with their new width.
            quint8 options = 0;
            if (!nextSegment() || !read8(options)) {
                flush();
                return false;
            }
            wide = options & kWideCharacters;
            continue;
        }
        // `take` counts characters, not bytes, so the cursor advances by `take * unit`.
        const size_t take = std::min(count, available() / unit);
        const char *bytes = m_segments[m_segment].data() + m_position;
        if (wide) {
            // `high` carries across calls, so a surrogate pair split between two records is
            // joined.
            Utf16ToUtf8::appendLittleEndian(out, bytes, take, high);
        } else {
            // A high surrogate still waiting when one-byte characters follow is written as U+FFFD.
            flush();
            appendLatin1(out, bytes, take);
        }
        m_position += take * unit;
        count -= take;
    }
    flush();
    return true;
}

bool BiffContinuedData::readString(int countBytes, std::string &out)
{
    quint16 count = 0;
    quint8 options = 0;
    if (countBytes == 1) {
        quint8 shortCount = 0;
        if (!read8(shortCount))
            return false;
        count = shortCount;
    } else if (!read16(count)) {
        return false;
    }
    if (!read8(options))
        return false;
    quint16 runs = 0;
    quint32 phonetic = 0;
    if ((options & kHasRuns) && !read16(runs))
        return false;
    if ((options & kHasPhonetic) && !read32(phonetic))
        return false;
    // Runs take 4 bytes each, and the phonetic value is already a byte count. Both are skipped
    // only after the characters, in the order they follow them.
    return readCharacters(count, options & kWideCharacters, out) && skip(size_t(runs) * 4) && skip(phonetic);
}
