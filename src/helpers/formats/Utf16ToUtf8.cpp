// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utf16ToUtf8.h"

#include <algorithm>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

// Writes 1 to 4 bytes chosen by range, for example U+00E9 as C3 A9 and U+1F600 as F0 9F 98 80.
char *Utf16ToUtf8::encode(char32_t cp, char *to)
{
    if (cp < 0x80) {
        *to++ = char(cp);
    } else if (cp < 0x800) {
        *to++ = char(0xC0 | (cp >> 6));
        *to++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *to++ = char(0xE0 | (cp >> 12));
        *to++ = char(0x80 | ((cp >> 6) & 0x3F));
        *to++ = char(0x80 | (cp & 0x3F));
    } else {
        *to++ = char(0xF0 | (cp >> 18));
        *to++ = char(0x80 | ((cp >> 12) & 0x3F));
        *to++ = char(0x80 | ((cp >> 6) & 0x3F));
        *to++ = char(0x80 | (cp & 0x3F));
    }
    return to;
}

void Utf16ToUtf8::appendCodePoint(std::string &out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, size_t(encode(cp, bytes) - bytes));
}

// high holds a high surrogate waiting for its partner. D83D followed by DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = U+1F600. If the next unit is not a low surrogate, the waiting half becomes
// U+FFFD and the unit is then handled afresh. One call writes at most 6 bytes.
char *Utf16ToUtf8::encodeUnit(char16_t unit, char16_t &high, char *to)
{
    if (high != 0) {
        if (isLow(unit)) {
            to = encode(0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00), to);
            high = 0;
            return to;
        }
        to = encode(kReplacement, to);
        high = 0;
    }
    if (unit < 0x80)
        *to++ = char(unit);
    else if (isHigh(unit))
        high = unit;
    else
        to = encode(isLow(unit) ? kReplacement : unit, to);
    return to;
}

void Utf16ToUtf8::appendLittleEndian(std::string &out, const char *bytes, size_t count, char16_t &high)
{
    // Converted a chunk at a time on the stack: each unit takes at most three bytes, and a
    // surrogate left over from before three more.
    constexpr size_t kChunk = 2048;
    char buffer[3 * kChunk + 3];
    for (size_t start = 0; start < count; start += kChunk) {
        const size_t end = std::min(count, start + kChunk);
        char *to = buffer;
        for (size_t i = start; i < end; ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 * i]);
            const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
            // The ASCII shortcut needs no waiting high surrogate, or that half would not be
            // replaced before the character.
            if (hi == 0 && lo < 0x80 && high == 0)
                *to++ = char(lo);
            else
                to = encodeUnit(char16_t(lo | (hi << 8)), high, to);
        }
        out.append(buffer, size_t(to - buffer));
    }
}

void Utf16ToUtf8::put(char16_t unit)
{
    char bytes[8];
    // Eight bytes hold the most one encodeUnit call writes.
    m_out.append(bytes, size_t(encodeUnit(unit, m_high, bytes) - bytes));
}

void Utf16ToUtf8::finish()
{
    // Clearing m_high makes a second call, such as the destructor's after an explicit finish(),
    // add nothing.
    if (m_high != 0)
        appendCodePoint(m_out, kReplacement);
    m_high = 0;
}
