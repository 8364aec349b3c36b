// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxSharedStrings.h"

#include "Utf16ToUtf8.h"
#include "XmlTokenizer.h"
#include "ZipEntryDevice.h"

#include <algorithm>

namespace {

constexpr quint64 kMaxReserve = quint64(1) << 28;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The code unit of an _xHHHH_ escape starting at i, or -1.
int escapeAt(std::string_view text, size_t i)
{
    if (i + 6 >= text.size() || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int value = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

} // namespace

XlsxSharedStrings::XlsxSharedStrings() = default;

XlsxSharedStrings::~XlsxSharedStrings()
{
    close();
}

void XlsxSharedStrings::close()
{
    // The tokenizer reads the device: take them down in that order.
    m_xml.reset();
    m_device.reset();
    m_complete = true;
}

void XlsxSharedStrings::open(std::unique_ptr<ZipEntryDevice> device, const QString &partName)
{
    close();
    m_device = std::move(device);
    m_partName = partName;
    m_strings.clear();
    m_failed = false;
    m_errorString.clear();
    m_complete = false;
    if (!m_device->isOpen()) {
        m_failed = true;
        m_errorString = m_device->errorString();
        return;
    }
    // The texts take less room than their XML: reserving that much spares copying the buffer as it
    // grows (capped, since the size is only what the archive claims).
    m_strings.reserve(size_t(std::min<quint64>(m_device->uncompressedSize(), kMaxReserve)));
    ZipEntryDevice *source = m_device.get();
    m_xml = std::make_unique<XmlTokenizer>([source](char *to, qint64 max) { return source->read(to, max); });
}

XlsxSharedStrings::Lookup XlsxSharedStrings::find(qint64 index, std::string_view &text)
{
    if (index < 0)
        return Lookup::Missing;
    if (quint64(index) >= m_strings.size() && !readUpTo(size_t(index) + 1))
        return Lookup::Failed;
    if (quint64(index) >= m_strings.size())
        return Lookup::Missing;
    text = m_strings.at(size_t(index));
    return Lookup::Found;
}

bool XlsxSharedStrings::readUpTo(size_t count)
{
    while (!m_failed && !m_complete && m_strings.size() < count) {
        const XmlTokenizer::Token token = m_xml->next();
        if (token == XmlTokenizer::Token::End) {
            m_complete = true;
        } else if (token == XmlTokenizer::Token::Error) {
            fail();
        } else if (token == XmlTokenizer::Token::StartElement && m_xml->name() == "si") {
            if (readStringItem(*m_xml, m_strings.buffer()))
                m_strings.close();
            else
                fail();
        }
    }
    return !m_failed;
}

void XlsxSharedStrings::fail()
{
    m_failed = true;
    m_strings.discardOpen();
    QString why = m_device->hasFailed() ? m_device->errorString() : m_xml->errorString();
    if (why.isEmpty())
        why = QStringLiteral("the part ends inside a string");
    m_errorString = QStringLiteral("%1, %2").arg(m_partName, why);
}

bool XlsxSharedStrings::readStringItem(XmlTokenizer &xml, std::string &out)
{
    int depth = 0;
    for (;;) {
        switch (xml.next()) {
        case XmlTokenizer::Token::StartElement:
            if (xml.name() == "t") {
                const size_t start = out.size();
                if (!xml.readElementText(out))
                    return false;
                if (out.find('_', start) != std::string::npos) {
                    const std::string escaped = out.substr(start);
                    out.resize(start);
                    appendUnescaped(out, escaped);
                }
            } else if (xml.name() == "rPh" || xml.name() == "phoneticPr") {
                if (!xml.skipElement()) // reading aids shown above the text, not part of it
                    return false;
            } else {
                ++depth;
            }
            break;
        case XmlTokenizer::Token::EndElement:
            if (depth-- == 0)
                return true;
            break;
        case XmlTokenizer::Token::Text:
            break;
        case XmlTokenizer::Token::End:
        case XmlTokenizer::Token::Error:
            return false;
        }
    }
}

void XlsxSharedStrings::appendUnescaped(std::string &out, std::string_view text)
{
    if (text.find('_') == std::string_view::npos) {
        out.append(text);
        return;
    }
    Utf16ToUtf8 units(out); // escapes are UTF-16 code units: a pair may be written as two
    size_t i = 0;
    while (i < text.size()) {
        const size_t underscore = std::min(text.find('_', i), text.size());
        if (underscore > i) {
            units.finish();
            out.append(text.substr(i, underscore - i));
            i = underscore;
            continue;
        }
        const int unit = escapeAt(text, i);
        if (unit >= 0) {
            units.put(char16_t(unit));
            i += 7;
        } else {
            units.finish();
            out.push_back('_');
            ++i;
        }
    }
}
