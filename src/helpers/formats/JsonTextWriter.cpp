// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonTextWriter.h"

#include "HexDigit.h"
#include "NumberText.h"
#include "Utf16ToUtf8.h"

#include <cmath>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void appendU16Escape(std::string &out, unsigned unit)
{
    const char esc[6] = {'\\', 'u', HexDigits[(unit >> 12) & 0xF], HexDigits[(unit >> 8) & 0xF],
                         HexDigits[(unit >> 4) & 0xF], HexDigits[unit & 0xF]};
    out.append(esc, sizeof esc);
}

// Decodes one UTF-8 sequence starting at s[i] (a byte >= 0x80). Returns its length, or 0 when the
// bytes there are not a valid, shortest-form sequence of a scalar value.
int decodeUtf8(std::string_view s, size_t i, char32_t &cp)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int len;
    char32_t min;
    // Lead bytes C0 and C1 are left out because they could only start overlong two-byte forms;
    // bytes from F5 up would exceed U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string counts as invalid.
    if (i + size_t(len) > s.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char t = b(i + size_t(k));
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below the 0x800 minimum), values past
    // U+10FFFF and encoded surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Quotes a UTF-8 string. keepUtf8 leaves characters outside ASCII (and DEL) as they are, so that
// only what JSON requires is escaped; otherwise they become \u escapes. Bad bytes become U+FFFD.
void appendQuoted(std::string &out, std::string_view utf8, bool keepUtf8)
{
    out.push_back('"');
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        // Copy the run of characters that need no escape in one go.
        size_t j = i;
        while (j < n) {
            const unsigned char c = static_cast<unsigned char>(utf8[j]);
            // Stops at controls, the quote, the backslash and every byte from 0x7F up; with
            // keepUtf8, DEL is copied as is, but bytes from 0x80 still stop here so that their
            // sequence is checked below.
            if (c < 0x20 || c == '"' || c == '\\' || (c >= 0x7F && !(keepUtf8 && c == 0x7F)))
                break;
            ++j;
        }
        out.append(utf8.data() + i, j - i);
        if (j == n)
            break;
        i = j;
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '"': out.append("\\\""); ++i; continue;
        case '\\': out.append("\\\\"); ++i; continue;
        case '\n': out.append("\\n"); ++i; continue;
        case '\r': out.append("\\r"); ++i; continue;
        case '\t': out.append("\\t"); ++i; continue;
        case '\b': out.append("\\b"); ++i; continue;
        case '\f': out.append("\\f"); ++i; continue;
        default: break;
        }
        if (c < 0x80) {
            appendU16Escape(out, c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = decodeUtf8(utf8, i, cp);
        // Only the one bad byte is replaced and skipped, so each invalid byte gives its own U+FFFD
        // and decoding resumes at the next byte.
        if (len == 0) {
            if (keepUtf8)
                out.append("\xef\xbf\xbd");
            else
                appendU16Escape(out, 0xFFFD);
            ++i;
            continue;
        }
        if (keepUtf8) {
            out.append(utf8.data() + i, size_t(len));
        } else if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            appendU16Escape(out, 0xD800 + (v >> 10));
            appendU16Escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendU16Escape(out, cp);
        }
        i += size_t(len);
    }
    out.push_back('"');
}

} // namespace

void JsonTextWriter::appendString(std::string &out, std::string_view utf8)
{
    appendQuoted(out, utf8, false);
}

void JsonTextWriter::appendUtf8String(std::string &out, std::string_view utf8)
{
    appendQuoted(out, utf8, true);
}

void JsonTextWriter::appendReal(std::string &out, double value)
{
    // Non-finite values get the NaN or Infinity spelling; only finite values reach appendRealText.
    if (std::isnan(value))
        out.append("NaN");
    else if (std::isinf(value))
        out.append(value < 0 ? "-Infinity" : "Infinity");
    else
        appendRealText(out, value);
}

void JsonTextWriter::appendCell(std::string &out, const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null: out.append("null"); break;
    case CellValue::Kind::Integer: appendIntegerText(out, value.integer); break;
    case CellValue::Kind::Real: appendReal(out, value.real); break;
    case CellValue::Kind::Text: appendString(out, value.text); break;
    }
}

// Uses the same ", " separator as the streaming builder, so both give identical list text.
std::string JsonTextWriter::listText(const CellRow &values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(", ");
        appendCell(out, values[i]);
    }
    out.push_back(']');
    return out;
}

void JsonTextWriter::clear()
{
    m_text.clear();
    m_hasItem.clear();
    m_afterKey = false;
}

// Puts the separator before a value: none right after a key, since ": " is already written, ", "
// when the innermost container already has an item, and nothing at the top level. It then marks
// the container as having an item.
void JsonTextWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItem.empty()) {
        if (m_hasItem.back())
            m_text.append(", ");
        m_hasItem.back() = true;
    }
}

void JsonTextWriter::beginArray()
{
    beforeValue();
    m_text.push_back('[');
    m_hasItem.push_back(false);
}

void JsonTextWriter::endArray()
{
    m_text.push_back(']');
    m_hasItem.pop_back();
}

void JsonTextWriter::beginObject()
{
    beforeValue();
    m_text.push_back('{');
    m_hasItem.push_back(false);
}

void JsonTextWriter::endObject()
{
    m_text.push_back('}');
    m_hasItem.pop_back();
}

// The key counts as the member's item for the comma logic; m_afterKey then stops the member's
// value from adding its own separator, giving {"a": 1, "b": 2}.
void JsonTextWriter::key(std::string_view utf8)
{
    beforeValue();
    appendString(m_text, utf8);
    m_text.append(": ");
    m_afterKey = true;
}

void JsonTextWriter::string(std::string_view utf8)
{
    beforeValue();
    appendString(m_text, utf8);
}

void JsonTextWriter::integer(qint64 value)
{
    beforeValue();
    appendIntegerText(m_text, value);
}

void JsonTextWriter::unsignedInteger(quint64 value)
{
    beforeValue();
    appendUnsignedText(m_text, value);
}

void JsonTextWriter::real(double value)
{
    beforeValue();
    appendReal(m_text, value);
}

void JsonTextWriter::boolean(bool value)
{
    beforeValue();
    m_text.append(value ? "true" : "false");
}

void JsonTextWriter::null()
{
    beforeValue();
    m_text.append("null");
}

void JsonTextWriter::cell(const CellValue &value)
{
    beforeValue();
    appendCell(m_text, value);
}

// Moving the text out and then clearing leaves the writer ready for a new text with no open
// containers.
std::string JsonTextWriter::take()
{
    std::string out = std::move(m_text);
    clear();
    return out;
}

namespace {

// The code unit of the \uXXXX escape at `at` (pointing at the backslash), or -1.
int escapedUnit(std::string_view json, size_t at)
{
    // Needs six characters: a backslash, u and four hex digits; any non-hex digit makes the result
    // -1.
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigitValue(json[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool keepsEscape(char32_t cp)
{
    return cp < 0x20 || cp == '"' || cp == '\\' || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

} // namespace

bool JsonTextWriter::makeEscapesReadable(std::string &json)
{
    if (json.find("\\u") == std::string::npos)
        return false;
    std::string out;
    out.reserve(json.size());
    bool changed = false;
    for (size_t at = 0; at < json.size();) {
        if (json[at] != '\\') {
            out += json[at++];
            continue;
        }
        const int unit = escapedUnit(json, at);
        if (unit < 0) {
            // Any other escape, \\ included, is copied whole so that its second character is not read anew.
            out.append(json, at, 2);
            at += 2;
            continue;
        }
        char32_t cp = char32_t(unit);
        size_t length = 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapedUnit(json, at + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                length = 12;
            }
        }
        // A lone high or low surrogate has no UTF-8 form, so its escape is copied as written.
        if (keepsEscape(cp) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.append(json, at, length);
        } else {
            Utf16ToUtf8::appendCodePoint(out, cp);
            changed = true;
        }
        at += length;
    }
    // When every escape was kept, json is left as it was and false is returned, even though a copy
    // was built.
    if (changed)
        json.swap(out);
    return changed;
}
