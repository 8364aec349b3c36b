// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utf16ToUtf8.h"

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

void Utf16ToUtf8::appendCodePoint(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void Utf16ToUtf8::put(char16_t unit)
{
    if (m_high != 0) {
        if (isLow(unit)) {
            appendCodePoint(m_out, 0x10000 + ((char32_t(m_high) - 0xD800) << 10) + (unit - 0xDC00));
            m_high = 0;
            return;
        }
        appendCodePoint(m_out, kReplacement);
        m_high = 0;
    }
    if (isHigh(unit))
        m_high = unit;
    else if (unit < 0x80)
        m_out.push_back(char(unit));
    else
        appendCodePoint(m_out, isLow(unit) ? kReplacement : unit);
}

void Utf16ToUtf8::finish()
{
    if (m_high != 0)
        appendCodePoint(m_out, kReplacement);
    m_high = 0;
}
