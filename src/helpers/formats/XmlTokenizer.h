// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include "Utf16ToUtf8.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A pull tokenizer for the large XML parts of a workbook (sheets, shared strings), several times
/// faster than a general XML reader because it does only what those parts need: it splits the
/// bytes into start tags, end tags and text, gives element and attribute names without their
/// namespace prefix, and decodes text (the five named entities, character references, CDATA
/// sections, line ends) only when asked. Comments, processing instructions and document type
/// declarations are passed over; no entity is ever expanded from a declaration. A part in UTF-16
/// (with a byte-order mark) is turned into UTF-8 as it is read; invalid UTF-8 in text becomes U+FFFD.
///
/// Names, attribute values and raw text are views into the tokenizer's buffer, valid until the
/// next call of next().
class XmlTokenizer
{
public:
    /// Reads up to max bytes into to; returns how many (0 at the end) or -1 on failure.
    using Source = std::function<qint64(char *to, qint64 max)>;

    enum class Token { StartElement, EndElement, Text, End, Error };

    explicit XmlTokenizer(Source source);

    Token next();

    /// The local name of the element of a StartElement or EndElement.
    std::string_view name() const { return m_name; }
    /// The value of an attribute of the current start tag, by local name, as written (entities
    /// not decoded); false when the tag has no such attribute.
    bool attribute(std::string_view localName, std::string_view &value) const;
    /// Walks the attributes of the current start tag: from position (0 for the first), gives the
    /// next one's local name and value as written and moves position past it; false after the last.
    bool nextAttribute(size_t &position, std::string_view &name, std::string_view &value) const;
    /// The raw text of a Text token.
    std::string_view rawText() const { return m_text; }
    /// Appends the text of a Text token to out, decoded, as valid UTF-8.
    void appendText(std::string &out) const;
    /// Appends the text inside the element whose start tag was just read, up to its end tag,
    /// leaving out the tags of any elements inside it; false on an error or at the end of the part.
    bool readElementText(std::string &out);
    /// Passes over everything up to the end of the element whose start tag was just read.
    bool skipElement();

    /// Why next() gave Error: a broken document, with the byte offset, or a source that failed.
    QString errorString() const { return m_errorString; }

    /// Appends text to out as valid UTF-8: invalid sequences become U+FFFD.
    static void appendValidUtf8(std::string &out, std::string_view text);

private:
    bool fill();
    bool readSource(char *to, qint64 max, qint64 &got);
    Token fail(const QString &message);
    Token endOfInput();
    bool findTagEnd(size_t from, size_t &gt);
    bool findSequence(size_t from, std::string_view sequence, size_t &at);
    Token text();
    /// Reads up to the end tag of the element just started, appending its text to text when given.
    bool finishElement(std::string *text);
    Token startOrEndTag(size_t gt);
    Token cdata(size_t end);

    Source m_source;
    std::vector<char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    quint64 m_consumed = 0; // bytes of the part before the buffer's start
    bool m_sourceDone = false;
    bool m_sniffed = false;
    bool m_utf16 = false;
    bool m_bigEndian = false;
    std::string m_rawUtf16;     // bytes of a UTF-16 part not yet turned into UTF-8
    std::string m_converted;    // UTF-8 of a UTF-16 part, not yet handed to the buffer
    size_t m_convertedTaken = 0;
    std::unique_ptr<Utf16ToUtf8> m_utf16Decoder;
    bool m_failed = false;
    QString m_errorString;

    std::string_view m_name;
    std::string_view m_attributes;
    std::string_view m_text;
    bool m_cdata = false;
    bool m_pendingEnd = false;
};
