// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphXmlText.h"

#include <QDateTime>

#include "database/groups/GraphCellReader.h"
#include "exports/NetworkGraph.h"

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString GraphXmlText::safe(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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

QString GraphXmlText::valueText(const CellValue &value)
{
    return safe(GraphCellReader::text(value));
}

GraphXmlText::Type GraphXmlText::attributeType(const NetworkGraph &graph, int index)
{
    Type type = Type::Integer;
    bool any = false;
    for (const NetworkGraph::Node &node : graph.nodes()) {
        if (size_t(index) >= node.attributes.size())
            continue;
        switch (node.attributes[size_t(index)].kind) {
        case CellValue::Kind::Null: break;
        case CellValue::Kind::Integer: any = true; break;
        case CellValue::Kind::Real:
            any = true;
            type = Type::Real;
            break;
        case CellValue::Kind::Text: return Type::Text;
        }
    }
    return any ? type : Type::Text;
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
    return time.toString(time.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

void GraphXmlText::colourChannels(const std::string &colour, int &red, int &green, int &blue)
{
    red = green = blue = 0;
    if (colour.size() != 7 || colour[0] != '#')
        return;
    bool ok = true;
    const int rgb = QString::fromLatin1(colour.data() + 1, 6).toInt(&ok, 16);
    if (!ok)
        return;
    red = (rgb >> 16) & 0xff;
    green = (rgb >> 8) & 0xff;
    blue = rgb & 0xff;
}
