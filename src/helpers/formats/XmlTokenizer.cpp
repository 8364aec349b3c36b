// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlTokenizer.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>

namespace {

// The buffer starts at 256 KiB; the same size is the chunk read from a UTF-16 source at a time.
constexpr size_t kInitialBuffer = size_t(1) << 18;
// The buffer doubles up to 1 GiB; a single tag, comment or text run that does not fit makes fill()
// return false.
constexpr size_t kMaxBuffer = size_t(1) << 30;
constexpr char32_t kReplacement = 0xFFFD;

bool isNameEnd(char c)
{
    // The characters that end an element name inside a tag: whitespace, the '/' of an empty tag,
    // or '>'.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localName(std::string_view qualified)
{
    // The prefix up to the last colon is dropped: "x:row" gives "row"; a name without a colon is
    // kept whole.
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t validSequenceAt(std::string_view text, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    const auto continuation = [&](size_t k) { return k < text.size() && (b(k) & 0xC0) == 0x80; };
    // Lead bytes C0 and C1 could only start overlong forms, so two-byte sequences start at C2;
    // stray continuation bytes and F5 and above give 0.
    if (c >= 0xC2 && c <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!continuation(i + 1) || !continuation(i + 2))
            return 0;
        const unsigned char d = b(i + 1);
        // Example: ED A0 80 would encode the surrogate U+D800, rejected because its second byte is
        // above 9F.
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
            return 0;
        const unsigned char d = b(i + 1);
        // F0 with a second byte below 90 is overlong; F4 above 8F would pass U+10FFFF.
        if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// The code point of a character reference's digits (after "&#"), or nothing.
bool characterReference(std::string_view digits, char32_t &cp)
{
    // "x41" is read as hex, 0x41; "65" as decimal; both give 'A'.
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    // At most 8 digits, so the value fits char32_t: FFFFFFFF and 99999999 both do.
    if (digits.empty() || digits.size() > 8)
        return false;
    char32_t value = 0;
    for (const char c : digits) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            return false;
        value = value * (hex ? 16 : 10) + char32_t(v);
    }
    // NUL, surrogates and values past U+10FFFF become U+FFFD; the reference is still consumed
    // rather than kept as written.
    cp = value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF ? kReplacement : value;
    return true;
}

} // namespace

XmlTokenizer::XmlTokenizer(Source source)
    : m_source(std::move(source))
    , m_buffer(kInitialBuffer)
{
}

void XmlTokenizer::appendValidUtf8(std::string &out, std::string_view text)
{
    if (isAscii(text) || simdjson::validate_utf8(text.data(), text.size())) {
        out.append(text);
        return;
    }
    // Byte by byte: each byte that starts no valid sequence becomes one U+FFFD, and scanning
    // resumes at the next byte.
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out.push_back(text[i++]);
            continue;
        }
        const size_t length = validSequenceAt(text, i);
        if (length == 0) {
            Utf16ToUtf8::appendCodePoint(out, kReplacement);
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
}

XmlTokenizer::Token XmlTokenizer::fail(const QString &message)
{
    m_failed = true;
    // m_consumed plus m_begin is the offset of the current token from the start of the bytes taken
    // in.
    m_errorString = QStringLiteral("at byte %1: %2").arg(m_consumed + m_begin).arg(message);
    return Token::Error;
}

bool XmlTokenizer::readSource(char *to, qint64 max, qint64 &got)
{
    if (!m_utf16) {
        got = m_source(to, max);
        return got >= 0;
    }
    // Raw bytes are decoded chunk by chunk until some UTF-8 is ready or the source has ended,
    // since a chunk may yield no output.
    while (m_convertedTaken == m_converted.size() && !m_sourceDone) {
        m_converted.clear();
        m_convertedTaken = 0;
        const size_t kept = m_rawUtf16.size();
        m_rawUtf16.resize(kept + kInitialBuffer);
        const qint64 n = m_source(m_rawUtf16.data() + kept, qint64(kInitialBuffer));
        if (n < 0)
            return false;
        m_rawUtf16.resize(kept + size_t(n));
        if (n == 0)
            m_sourceDone = true;
        size_t i = 0;
        // Bytes go in pairs; an odd trailing byte stays in m_rawUtf16 for the next chunk, since
        // only consumed bytes are erased.
        for (; i + 1 < m_rawUtf16.size(); i += 2) {
            // In big-endian order the first byte of a pair is the high one.
            const auto lo = static_cast<unsigned char>(m_rawUtf16[i + (m_bigEndian ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(m_rawUtf16[i + (m_bigEndian ? 0 : 1)]);
            m_utf16Decoder->put(char16_t(lo | (hi << 8)));
        }
        m_rawUtf16.erase(0, i);
        if (m_sourceDone)
            m_utf16Decoder->finish();
    }
    got = qint64(std::min<size_t>(size_t(max), m_converted.size() - m_convertedTaken));
    std::memcpy(to, m_converted.data() + m_convertedTaken, size_t(got));
    m_convertedTaken += size_t(got);
    return true;
}

// Keeps the bytes from m_begin on and reads more after them; false when nothing more came.
bool XmlTokenizer::fill()
{
    // A UTF-16 part may still have converted text after its source ended, so only a UTF-8 part
    // stops here.
    if (m_sourceDone && !m_utf16)
        return false;
    if (m_begin > 0) {
        // Unread bytes move to the front, so callers keep positions relative to m_begin, as
        // findTagEnd, findSequence and text() do; m_consumed keeps error offsets absolute.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_consumed += m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
    // The buffer grows only when, after the move, the current token fills it entirely.
    if (m_end == m_buffer.size()) {
        if (m_buffer.size() >= kMaxBuffer)
            return false;
        m_buffer.resize(m_buffer.size() * 2);
    }
    qint64 got = 0;
    if (!readSource(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end), got)) {
        m_failed = true;
        m_errorString = QStringLiteral("the part cannot be read");
        return false;
    }
    if (got == 0) {
        m_sourceDone = true;
        return false;
    }
    m_end += size_t(got);
    // The byte-order mark is checked once, when at least three bytes are in, or fewer if the part
    // is that short.
    if (!m_sniffed && (m_end >= 3 || m_sourceDone)) {
        m_sniffed = true;
        const auto byte = [&](size_t i) { return i < m_end ? static_cast<unsigned char>(m_buffer[i]) : 0; };
        if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) {
            m_utf16 = true;
            m_bigEndian = byte(0) == 0xFE;
            m_utf16Decoder = std::make_unique<Utf16ToUtf8>(m_converted);
            // The bytes after the UTF-16 mark go to the decoder, and the buffer is refilled with
            // their UTF-8 through readSource().
            m_rawUtf16.assign(m_buffer.data() + 2, m_end - 2);
            m_consumed += m_end;
            m_end = 0;
            return fill();
        }
        // A UTF-8 mark is passed over by starting the first token after it.
        if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
            m_begin = 3;
    }
    return true;
}

XmlTokenizer::Token XmlTokenizer::endOfInput()
{
    return m_failed ? Token::Error : Token::End;
}

// Finds the '>' that ends the tag starting at m_begin, passing over quoted attribute values.
bool XmlTokenizer::findTagEnd(size_t from, size_t &gt)
{
    size_t scan = from;
    for (;;) {
        const char *base = m_buffer.data();
        const char *p = base + scan;
        const char *end = base + m_end;
        // A quote starts an attribute value whose '>' characters, as in "a>b", do not end the tag;
        // the scan jumps past the matching quote.
        while (p < end && *p != '>' && *p != '"' && *p != '\'')
            ++p;
        if (p < end && *p == '>') {
            gt = size_t(p - base);
            return true;
        }
        if (p < end) {
            const void *close = std::memchr(p + 1, *p, size_t(end - p - 1));
            if (close) {
                scan = size_t(static_cast<const char *>(close) - base) + 1;
                continue;
            }
        }
        // The tag goes on past the buffer: read more, and look again from the last safe place.
        const size_t offset = size_t(p - base) - m_begin;
        if (!fill())
            return false;
        scan = m_begin + offset;
    }
}

bool XmlTokenizer::findSequence(size_t from, std::string_view sequence, size_t &at)
{
    size_t scan = from;
    for (;;) {
        const std::string_view window(m_buffer.data() + scan, m_end - scan);
        const size_t found = window.find(sequence);
        if (found != std::string_view::npos) {
            at = scan + found;
            return true;
        }
        // Look again from where a sequence cut by the buffer's end could start.
        const size_t overlap = std::min(m_end - scan, sequence.size() - 1);
        const size_t offset = m_end - overlap - m_begin;
        if (!fill())
            return false;
        scan = m_begin + offset;
    }
}

XmlTokenizer::Token XmlTokenizer::text()
{
    size_t scan = m_begin;
    for (;;) {
        const void *lt = std::memchr(m_buffer.data() + scan, '<', m_end - scan);
        if (lt) {
            const size_t at = size_t(static_cast<const char *>(lt) - m_buffer.data());
            m_text = std::string_view(m_buffer.data() + m_begin, at - m_begin);
            m_cdata = false;
            m_begin = at;
            return Token::Text;
        }
        const size_t offset = m_end - m_begin;
        // At the end of the part the remaining bytes come out as a last Text token.
        if (!fill()) {
            if (m_failed)
                return Token::Error;
            m_text = std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
            m_cdata = false;
            m_begin = m_end;
            return Token::Text;
        }
        scan = m_begin + offset;
    }
}

XmlTokenizer::Token XmlTokenizer::next()
{
    // An empty tag such as <c/> gives StartElement, then EndElement on the next call without
    // reading.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::EndElement;
    }
    // Comments, processing instructions and declarations are passed over in this loop.
    for (;;) {
        if (m_failed)
            return Token::Error;
        if (m_begin == m_end && !fill())
            return endOfInput();
        if (m_buffer[m_begin] != '<')
            return text();
        // A tag: its first characters tell its kind.
        while (m_end - m_begin < 9 && fill()) {
        }
        // Up to nine bytes, the length of "<![CDATA[", are gathered so the head can be compared;
        // fewer near the part's end.
        if (m_failed)
            return Token::Error;
        const std::string_view head(m_buffer.data() + m_begin, std::min<size_t>(9, m_end - m_begin));
        size_t end = 0;
        if (head.substr(0, 4) == "<!--") {
            if (!findSequence(m_begin + 4, "-->", end))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a comment"));
            m_begin = end + 3;
        } else if (head == "<![CDATA[") {
            if (!findSequence(m_begin + 9, "]]>", end))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a CDATA section"));
            return cdata(end);
        } else if (head.substr(0, 2) == "<?") {
            if (!findSequence(m_begin + 2, "?>", end))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a processing instruction"));
            m_begin = end + 2;
        } else if (head.substr(0, 2) == "<!") {
            // A document type declaration; an internal subset ends with "]>".
            size_t gt = 0;
            if (!findTagEnd(m_begin + 2, gt))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a declaration"));
            // A '[' before the first '>' marks an internal subset, which is passed over up to "]>"
            // and never expanded.
            const bool subset = std::string_view(m_buffer.data() + m_begin, gt - m_begin).find('[') != std::string_view::npos;
            if (subset && !findSequence(m_begin + 2, "]>", end))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a declaration"));
            m_begin = subset ? end + 2 : gt + 1;
        } else {
            size_t gt = 0;
            if (!findTagEnd(m_begin + 1, gt))
                return m_failed ? Token::Error : fail(QStringLiteral("the part ends inside a tag"));
            return startOrEndTag(gt);
        }
    }
}

XmlTokenizer::Token XmlTokenizer::cdata(size_t end)
{
    m_text = std::string_view(m_buffer.data() + m_begin + 9, end - m_begin - 9);
    m_cdata = true;
    m_begin = end + 3;
    return Token::Text;
}

XmlTokenizer::Token XmlTokenizer::startOrEndTag(size_t gt)
{
    const char *tag = m_buffer.data() + m_begin;
    const size_t length = gt - m_begin; // from '<' up to, not including, '>'
    // A closing tag's name starts after "</".
    const bool closing = length > 1 && tag[1] == '/';
    size_t nameStart = closing ? 2 : 1;
    size_t nameEnd = nameStart;
    while (nameEnd < length && !isNameEnd(tag[nameEnd]))
        ++nameEnd;
    m_name = localName(std::string_view(tag + nameStart, nameEnd - nameStart));
    m_begin = gt + 1;
    if (closing)
        return Token::EndElement;
    // For <c r="A1"/> the trailing slash marks an empty element and is kept out of the attributes.
    const bool empty = length > 1 && tag[length - 1] == '/';
    m_attributes = std::string_view(tag + nameEnd, (empty ? length - 1 : length) - nameEnd);
    m_pendingEnd = empty;
    return Token::StartElement;
}

bool XmlTokenizer::nextAttribute(size_t &position, std::string_view &name, std::string_view &value) const
{
    const std::string_view rest = m_attributes;
    size_t i = position;
    while (i < rest.size() && isSpace(rest[i]))
        ++i;
    const size_t nameStart = i;
    while (i < rest.size() && rest[i] != '=' && !isSpace(rest[i]))
        ++i;
    name = localName(rest.substr(nameStart, i - nameStart));
    // Anything between the name and the opening quote, such as '=' and spaces, is passed over.
    while (i < rest.size() && rest[i] != '"' && rest[i] != '\'')
        ++i;
    // No further quote means no further attribute; a trailing name without a value ends the walk.
    if (i >= rest.size())
        return false;
    const size_t close = rest.find(rest[i], i + 1);
    if (close == std::string_view::npos)
        return false;
    value = rest.substr(i + 1, close - i - 1);
    position = close + 1;
    return true;
}

bool XmlTokenizer::attribute(std::string_view wanted, std::string_view &value) const
{
    size_t position = 0;
    std::string_view name;
    std::string_view found;
    while (nextAttribute(position, name, found)) {
        if (name == wanted) {
            value = found;
            return true;
        }
    }
    return false;
}

void XmlTokenizer::appendText(std::string &out) const
{
    const std::string_view text = m_text;
    // CDATA is never decoded; text without '&' or CR needs only the UTF-8 check.
    if (m_cdata || (text.find('&') == std::string_view::npos && text.find('\r') == std::string_view::npos)) {
        appendValidUtf8(out, text);
        return;
    }
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Line ends are normalised: CR LF and a lone CR both become LF.
            decoded.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        const size_t semicolon = c == '&' ? text.find(';', i + 1) : std::string_view::npos;
        // An '&' counts only with a ';' at most 12 characters on: "&amp;" has it 4 on; "AT&T" is
        // kept as written.
        if (semicolon == std::string_view::npos || semicolon - i > 12) {
            decoded.push_back(c);
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        char32_t cp = 0;
        if (entity == "lt")
            decoded.push_back('<');
        else if (entity == "gt")
            decoded.push_back('>');
        else if (entity == "amp")
            decoded.push_back('&');
        else if (entity == "quot")
            decoded.push_back('"');
        else if (entity == "apos")
            decoded.push_back('\'');
        else if (entity.size() > 1 && entity[0] == '#' && characterReference(entity.substr(1), cp))
            Utf16ToUtf8::appendCodePoint(decoded, cp);
        else {
            decoded.push_back(c); // not an entity this part can use: kept as written
            continue;
        }
        // The loop's ++i then moves past the semicolon.
        i = semicolon;
    }
    // Invalid bytes are replaced after decoding; decoded references are already valid UTF-8.
    appendValidUtf8(out, decoded);
}

bool XmlTokenizer::readElementText(std::string &out)
{
    return finishElement(&out);
}

bool XmlTokenizer::skipElement()
{
    return finishElement(nullptr);
}

bool XmlTokenizer::finishElement(std::string *text)
{
    int depth = 0;
    for (;;) {
        switch (next()) {
        case Token::Text:
            if (text)
                appendText(*text);
            break;
        case Token::StartElement:
            ++depth;
            break;
        case Token::EndElement:
            // For an empty element like <t/>, the pending EndElement arrives at depth 0, so the
            // text is empty.
            if (depth-- == 0)
                return true;
            break;
        case Token::End:
        case Token::Error:
            return false;
        }
    }
}
