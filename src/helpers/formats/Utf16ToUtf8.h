// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// Appends UTF-16 code units to a UTF-8 string as they come, pairing surrogates even when the two
/// halves of a pair arrive apart (a workbook may split a string between records). A surrogate
/// without its partner becomes U+FFFD, so the output is always valid UTF-8.
class Utf16ToUtf8
{
public:
    explicit Utf16ToUtf8(std::string &out)
        : m_out(out)
    {
    }
    ~Utf16ToUtf8() { finish(); }
    Utf16ToUtf8(const Utf16ToUtf8 &) = delete;
    Utf16ToUtf8 &operator=(const Utf16ToUtf8 &) = delete;

    void put(char16_t unit);
    /// Ends the text: a high surrogate still waiting for its partner becomes U+FFFD.
    void finish();

    /// Appends one code point as UTF-8.
    static void appendCodePoint(std::string &out, char32_t cp);
    /// Appends count UTF-16LE code units at bytes, high carrying a high surrogate from one call to the next.
    static void appendLittleEndian(std::string &out, const char *bytes, size_t count, char16_t &high);

private:
    static char *encode(char32_t cp, char *to);
    static char *encodeUnit(char16_t unit, char16_t &high, char *to);

    std::string &m_out;
    char16_t m_high = 0;
};
