// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCellDelegate.h"

#include "ListCellDecoder.h"

namespace {

// The code unit of a "\uXXXX" escape starting at `i` (the backslash), or -1.
int escapedUnit(const QString &text, int i)
{
    if (i + 5 >= text.size() || text.at(i + 1) != QLatin1Char('u'))
        return -1;
    bool ok = false;
    const int unit = text.mid(i + 2, 4).toInt(&ok, 16);
    return ok ? unit : -1;
}

// Characters shown as themselves: printable and not ASCII (ASCII is never escaped but for quotes,
// backslashes and controls, which must stay escaped to keep the text readable as JSON).
bool showsAsItself(uint codePoint)
{
    if (codePoint < 0x80)
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

QString decodeEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const int unit = escapedUnit(text, i);
        if (unit < 0) {
            // Another escape (\" \\ \n ...): both characters stay.
            out += c;
            out += text.at(++i);
            continue;
        }
        int length = 6;
        uint codePoint = uint(unit);
        if (QChar::isHighSurrogate(codePoint) && i + 6 < text.size() && text.at(i + 6) == QLatin1Char('\\')) {
            const int low = escapedUnit(text, i + 6);
            if (low >= 0 && QChar::isLowSurrogate(uint(low))) {
                codePoint = QChar::surrogateToUcs4(ushort(unit), ushort(low));
                length = 12;
            }
        }
        if (showsAsItself(codePoint)) {
            out += QString::fromUcs4(&codePoint, 1);
        } else {
            length = 6;
            out += text.mid(i, length);
        }
        i += length - 1;
    }
    return out;
}

} // namespace

ListCellDelegate::ListCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_decoder(std::make_unique<ListCellDecoder>())
{
}

ListCellDelegate::~ListCellDelegate() = default;

QString ListCellDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.userType() == QMetaType::QString)
        return markedLineBreaks(readableText(value.toString()));
    return QStyledItemDelegate::displayText(value, locale);
}

QString ListCellDelegate::markedLineBreaks(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // A one-line cell drops line breaks without a trace ("love\n\nelbow" would read "loveelbow").
    static const QString mark = QStringLiteral("\u21b5 ");
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one break, marked at its LF
        out += (c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? mark : QString(c);
    }
    return out;
}

QString ListCellDelegate::readableText(const QString &text) const
{
    if (!text.contains(QLatin1String("\\u")))
        return text;
    const QByteArray utf8 = text.toUtf8();
    const std::string_view view(utf8.constData(), size_t(utf8.size()));
    CellRow items;
    if (!ListCellDecoder::mayBeList(view) || !m_decoder->decode(view, items))
        return text;
    return decodeEscapes(text);
}
