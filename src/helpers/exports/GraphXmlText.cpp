// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphXmlText.h"

#include <QDateTime>

#include <algorithm>

#include "database/groups/GraphCellReader.h"
#include "exports/GraphListing.h"

namespace {

// Accepts tab, line feed, carriage return and every code point from space upwards, except the
// surrogate range and U+FFFE and U+FFFF.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString GraphXmlText::safe(std::string_view utf8)
{
    // Malformed UTF-8 bytes already come out of fromUtf8 as replacement characters. The loop below
    // then handles what UTF-8 decoding lets through.
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one encodes a character above U+FFFF, which XML
        // allows. Both halves are copied, and the index skips past the low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && allowedInXml(c.unicode())) {
            out += c;
        } else {
            out += QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

QString GraphXmlText::filtersText(const std::vector<std::string> *filters)
{
    QString text;
    if (!filters)
        return text;
    for (const std::string &filter : *filters) {
        // Comparing addresses rather than texts puts ", " before every filter but the first, even
        // when two filters share a name.
        if (&filter != &filters->front())
            text += QLatin1String(", ");
        text += safe(filter);
    }
    return text;
}

QString GraphXmlText::valueText(const CellValue &value)
{
    return safe(GraphCellReader::text(value));
}

GraphXmlText::Type GraphXmlText::attributeType(const GraphListing &listing, int index)
{
    // Runs a whole typing pass over the nodes to answer one index. An index out of range, negative
    // included, gives Text.
    const std::vector<Type> types = attributeTypes(listing);
    return index >= 0 && size_t(index) < types.size() ? types[size_t(index)] : Type::Text;
}

std::vector<GraphXmlText::Type> GraphXmlText::attributeTypes(const GraphListing &listing, bool *ok)
{
    const size_t count = size_t(listing.attributeNames().size());
    // Each attribute starts as Integer and only widens; `seen` tells an attribute without any value.
    std::vector<Type> types(count, Type::Integer);
    std::vector<bool> seen(count, false);
    size_t texts = 0;
    // With no attribute names there is nothing to type, so the nodes are not listed and listed
    // counts as true.
    const bool listed = count == 0 || listing.forEachNode([&](const GraphListing::Node &node) {
        // A node with fewer attributes than there are names only affects the ones it has. Extra
        // attributes beyond the names are ignored.
        const size_t present = std::min(count, node.attributes.size());
        for (size_t i = 0; i < present; ++i) {
            switch (node.attributes[i].kind) {
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Integer: seen[i] = true; break;
            case CellValue::Kind::Real:
                seen[i] = true;
                if (types[i] == Type::Integer)
                    types[i] = Type::Real;
                break;
            case CellValue::Kind::Text:
                seen[i] = true;
                // texts counts each attribute once, on its first widening to Text, so texts ==
                // count means every attribute is already Text.
                if (types[i] != Type::Text) {
                    types[i] = Type::Text;
                    ++texts;
                }
                break;
            }
        }
        // Once every attribute is text no later node can change a type.
        return texts < count;
    });
    for (size_t i = 0; i < count; ++i) {
        // An attribute that only ever held nulls, or had no nodes at all, becomes Text.
        if (!seen[i])
            types[i] = Type::Text;
    }
    // ok turns false only when the listing stopped while some attribute could still change type.
    if (ok)
        *ok = listed || texts == count;
    return types;
}

QString GraphXmlText::typeName(Type type)
{
    switch (type) {
    case Type::Integer: return QStringLiteral("long");
    case Type::Real: return QStringLiteral("double");
    case Type::Text: break;
    }
    return QStringLiteral("string");
}

QString GraphXmlText::timeText(qint64 msSinceEpoch)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC);
    // A whole second prints without a fraction. A time 1500 ms past a whole second prints that
    // second followed by ".500", always three digits.
    return time.toString(time.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

void GraphXmlText::colourChannels(const std::string &colour, int &red, int &green, int &blue)
{
    red = green = blue = 0;
    // Anything but "#" followed by six characters, such as "black", leaves all three channels at
    // 0.
    if (colour.size() != 7 || colour[0] != '#')
        return;
    bool ok = true;
    // "#ff8000" parses to 0xff8000, giving red 255, green 128 and blue 0. A non-hex character
    // makes toInt fail, and the colour stays black.
    const int rgb = QString::fromLatin1(colour.data() + 1, 6).toInt(&ok, 16);
    if (!ok)
        return;
    red = (rgb >> 16) & 0xff;
    green = (rgb >> 8) & 0xff;
    blue = rgb & 0xff;
}
