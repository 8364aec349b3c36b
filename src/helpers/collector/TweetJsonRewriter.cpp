// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TweetJsonRewriter.h"

#include "HexDigit.h"

#include <algorithm>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skipSpace(std::string_view in, size_t &pos)
{
    while (pos < in.size() && isSpace(in[pos]))
        ++pos;
}

void appendUnitEscape(std::string &out, unsigned unit)
{
    const char esc[6] = {'\\', 'u', HexDigits[(unit >> 12) & 0xF], HexDigits[(unit >> 8) & 0xF],
                         HexDigits[(unit >> 4) & 0xF], HexDigits[unit & 0xF]};
    out.append(esc, sizeof esc);
}

// One ASCII character in its written form.
void appendAscii(std::string &out, unsigned c)
{
    switch (c) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        appendUnitEscape(out, c);
    else
        out.push_back(char(c));
}

// Decodes the UTF-8 sequence at in[pos] (a byte >= 0x80) and writes it as escapes; bad bytes
// become U+FFFD. Returns the bytes read.
size_t appendNonAscii(std::string &out, std::string_view in, size_t pos)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // Leads below C2 (continuation bytes, or overlong two-byte forms) and above F4 keep length 0
    // and are invalid.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    }
    // A sequence cut off by the end of input is invalid.
    bool valid = length > 0 && pos + length <= in.size();
    for (size_t k = 1; valid && k < length; ++k) {
        valid = (byte(pos + k) & 0xC0) == 0x80;
        cp = (cp << 6) | (byte(pos + k) & 0x3F);
    }
    // Overlong forms (cp below least), values above U+10FFFF and surrogates are refused. Only the
    // lead byte is consumed, so each following continuation byte is then read as a lead of its own
    // and also becomes U+FFFD.
    if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        appendUnitEscape(out, 0xFFFD);
        return 1;
    }
    if (cp >= 0x10000) {
        appendUnitEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
        appendUnitEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        appendUnitEscape(out, unsigned(cp));
    }
    return length;
}

// Rewrites the string starting at in[pos] (its opening quote); `raw` receives the text between the
// quotes as it stood. False when the string does not end.
bool rewriteString(std::string_view in, size_t &pos, std::string &out, std::string_view &raw)
{
    // All output of a string is ASCII: bytes beyond ASCII and control characters become escapes,
    // and the input's escapes are rewritten in one spelling.
    const size_t start = ++pos;
    out.push_back('"');
    while (pos < in.size()) {
        const char c = in[pos];
        if (c == '"') {
            raw = in.substr(start, pos - start);
            ++pos;
            out.push_back('"');
            return true;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            pos += appendNonAscii(out, in, pos);
            continue;
        }
        if (c != '\\') {
            appendAscii(out, static_cast<unsigned char>(c));
            ++pos;
            continue;
        }
        // A backslash as the last byte leaves the string unterminated.
        if (pos + 1 >= in.size())
            return false;
        const char e = in[pos + 1];
        if (e == 'u') {
            // Exactly four hex digits must follow; any other character makes the whole value fail.
            if (pos + 6 > in.size())
                return false;
            unsigned unit = 0;
            for (size_t k = pos + 2; k < pos + 6; ++k) {
                const int digit = hexDigitValue(in[k]);
                if (digit < 0)
                    return false;
                unit = (unit << 4) | unsigned(digit);
            }
            // An escaped ASCII character is written as that character would be.
            if (unit < 0x80)
                appendAscii(out, unit);
            else
                appendUnitEscape(out, unit);
            pos += 6;
            continue;
        }
        switch (e) {
        case '"': appendAscii(out, '"'); break;
        case '\\': appendAscii(out, '\\'); break;
        // An escaped slash is written as a plain slash.
        case '/': out.push_back('/'); break;
        case 'b': appendAscii(out, '\b'); break;
        case 'f': appendAscii(out, '\f'); break;
        case 'n': appendAscii(out, '\n'); break;
        case 'r': appendAscii(out, '\r'); break;
        case 't': appendAscii(out, '\t'); break;
        // Any other escape letter is invalid JSON.
        default: return false;
        }
        pos += 2;
    }
    // The input ended before the closing quote.
    return false;
}

// The value of a string's raw text between its quotes (known to be well formed): escapes read, and an
// escape beyond ASCII, never part of an id, as U+FFFD. So "id_str": "\u0031\/2" gives the id 1/2
// whichever way the service spelled it.
std::string stringValue(std::string_view raw)
{
    std::string value;
    for (size_t pos = 0; pos < raw.size(); ++pos) {
        // A backslash at the very end is kept as it stands.
        if (raw[pos] != '\\' || pos + 1 >= raw.size()) {
            value.push_back(raw[pos]);
            continue;
        }
        const char e = raw[++pos];
        switch (e) {
        case 'b': value.push_back('\b'); break;
        case 'f': value.push_back('\f'); break;
        case 'n': value.push_back('\n'); break;
        case 'r': value.push_back('\r'); break;
        case 't': value.push_back('\t'); break;
        case 'u': {
            unsigned unit = 0;
            // The bounds check and max(0, …) only guard the reads; rewriteString has already
            // checked the four digits.
            for (size_t k = pos + 1; k < pos + 5 && k < raw.size(); ++k)
                unit = (unit << 4) | unsigned(std::max(0, hexDigitValue(raw[k])));
            pos += 4;
            if (unit < 0x80)
                value.push_back(char(unit));
            else
                value.append("\xEF\xBF\xBD");
            break;
        }
        default: value.push_back(e); break; // \" \\ \/
        }
    }
    return value;
}

// Ends a bare literal such as a number, true, false or null.
bool isDelimiter(char c)
{
    return isSpace(c) || c == ',' || c == ':' || c == ']' || c == '}' || c == '[' || c == '{' || c == '"';
}

} // namespace

bool TweetJsonRewriter::rewrite(std::string_view json, Record &record)
{
    size_t pos = 0;
    // Exactly one value, with only whitespace after it; any trailing text fails the record.
    if (!rewriteValue(json, pos, record))
        return false;
    skipSpace(json, pos);
    return pos == json.size();
}

bool TweetJsonRewriter::rewriteArray(std::string_view json, const std::function<void(Record &&)> &sink)
{
    size_t pos = 0;
    skipSpace(json, pos);
    // The text must be an array. Each element becomes its own Record, handed to sink in order;
    // records already handed on stay with the sink when a later element fails.
    if (pos >= json.size() || json[pos] != '[')
        return false;
    ++pos;
    skipSpace(json, pos);
    // An empty array is valid and sinks nothing.
    if (pos < json.size() && json[pos] == ']')
        return true;
    while (pos < json.size()) {
        Record record;
        if (!rewriteValue(json, pos, record))
            return false;
        sink(std::move(record));
        skipSpace(json, pos);
        if (pos >= json.size())
            return false;
        if (json[pos] == ']')
            return true;
        // Anything but a comma or ] after an element fails. A trailing comma before ] fails in
        // rewriteValue, which meets ] at depth 0.
        if (json[pos] != ',')
            return false;
        ++pos;
    }
    return false;
}

// Copies one JSON value at pos into record.json without building a tree: whitespace is dropped,
// separators get one space, and strings are re-escaped. depth counts open brackets, and the value
// ends when depth returns to zero or after one bare string or literal.
bool TweetJsonRewriter::rewriteValue(std::string_view in, size_t &pos, Record &record)
{
    std::string &out = record.json;
    int depth = 0;
    bool topIsObject = false;
    std::string_view topKey; // the key whose value comes next, in the top-level object
    // Holds the id_str value; a literal under the key id, if there is one, takes its place.
    std::string idFromText;
    while (true) {
        skipSpace(in, pos);
        if (pos >= in.size())
            return false;
        const char c = in[pos];
        if (c == '{' || c == '[') {
            // Only the outermost bracket decides whether keys are tracked, so a top-level array
            // records no id.
            if (depth == 0)
                topIsObject = c == '{';
            out.push_back(c);
            ++depth;
            ++pos;
            continue;
        }
        if (c == '}' || c == ']') {
            // A closer with nothing open is rejected.
            if (depth == 0)
                return false;
            out.push_back(c);
            ++pos;
            if (--depth == 0)
                break;
            continue;
        }
        if (c == ',' || c == ':') {
            if (depth == 0)
                return false;
            // For example, {"a":1,"b":2} becomes {"a": 1, "b": 2}.
            out.append(c == ',' ? ", " : ": ");
            // A comma at depth 1 ends a member, so the next string there is a key again.
            if (c == ',' && depth == 1)
                topKey = {};
            ++pos;
            continue;
        }
        if (c == '"') {
            std::string_view raw;
            if (!rewriteString(in, pos, out, raw))
                return false;
            // A bare string is a complete value.
            if (depth == 0)
                break;
            // At depth 1 of an object, a string followed by a colon is a key, and any other string
            // is the current key's value; only the id_str value is decoded and kept.
            if (depth == 1 && topIsObject) {
                size_t next = pos;
                skipSpace(in, next);
                if (next < in.size() && in[next] == ':')
                    topKey = raw;
                else if (topKey == "id_str")
                    idFromText = stringValue(raw);
            }
            continue;
        }
        const size_t start = pos;
        // A literal is whatever runs up to the next delimiter, copied as written.
        while (pos < in.size() && !isDelimiter(in[pos]))
            ++pos;
        const std::string_view literal = in.substr(start, pos - start);
        out.append(literal);
        // A bare number or word is a complete value.
        if (depth == 0)
            break;
        // The id is kept as its written digits, so "id": 1234567890123456789 gives
        // "1234567890123456789" without any numeric conversion.
        if (depth == 1 && topIsObject && topKey == "id")
            record.id = std::string(literal);
    }
    // The literal id wins; id_str fills in only when no literal id was found.
    if (record.id.empty())
        record.id = std::move(idFromText);
    return true;
}
