// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxPackage.h"

#include "ExcelDates.h"
#include "ZipEntryDevice.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

void appendCodePoint(std::string &out, char32_t cp)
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

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

/// The code unit of an _xHHHH_ escape starting at i, or -1.
int escapeAt(QStringView text, qsizetype i)
{
    if (i + 6 >= text.size() || text[i + 1] != u'x' || text[i + 6] != u'_')
        return -1;
    int value = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

QString relationshipsPart(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

QString resolveTarget(const QString &sourcePart, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    if (decoded.startsWith(u'/'))
        return QDir::cleanPath(decoded.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    return QDir::cleanPath(sourcePart.left(slash + 1) + decoded);
}

bool isTrue(QStringView value)
{
    return value == u"1" || value == u"true";
}

QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

} // namespace

XlsxPackage::XlsxPackage() = default;

XlsxPackage::~XlsxPackage()
{
    if (m_archive)
        zip_discard(m_archive);
}

const std::string *XlsxPackage::sharedString(qint64 index) const
{
    return index >= 0 && quint64(index) < m_sharedStrings.size() ? &m_sharedStrings[size_t(index)] : nullptr;
}

bool XlsxPackage::fail(const QString &message)
{
    m_errorString = message;
    return false;
}

bool XlsxPackage::open(const QString &path)
{
    int code = 0;
    m_archive = zip_open(nativePath(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_errorString = QStringLiteral("%1 is not a readable workbook: %2").arg(path, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return false;
    }
    Relationships root;
    readRelationships(QString(), root); // without it the usual part name is tried
    QString workbookPart = findByType(root, QStringLiteral("/officeDocument"));
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    m_errorString.clear();
    return readWorkbook(workbookPart);
}

QString XlsxPackage::findByType(const Relationships &rels, const QString &typeSuffix)
{
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (it->type.endsWith(typeSuffix))
            return it->target;
    }
    return {};
}

std::unique_ptr<ZipEntryDevice> XlsxPackage::openPart(const QString &name) const
{
    return std::make_unique<ZipEntryDevice>(m_archive, name);
}

bool XlsxPackage::readRelationships(const QString &partName, Relationships &out)
{
    const QString relsName = partName.isEmpty() ? QStringLiteral("_rels/.rels") : relationshipsPart(partName);
    const std::unique_ptr<ZipEntryDevice> device = openPart(relsName);
    if (!device->isOpen())
        return fail(device->errorString());
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        out.insert(a.value(QLatin1String("Id")).toString(),
                   {a.value(QLatin1String("Type")).toString(), resolveTarget(partName, a.value(QLatin1String("Target")).toString())});
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2").arg(relsName, device->hasFailed() ? device->errorString() : xml.errorString()));
    return true;
}

bool XlsxPackage::readWorkbook(const QString &workbookPart)
{
    const std::unique_ptr<ZipEntryDevice> device = openPart(workbookPart);
    if (!device->isOpen())
        return fail(QStringLiteral("The file is not a workbook: %1").arg(device->errorString()));
    QXmlStreamReader xml(device.get());
    QStringList sheetIds;
    int activeTab = 0;
    bool firstView = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            m_date1904 = isTrue(a.value(QLatin1String("date1904")));
        } else if (xml.name() == QLatin1String("workbookView") && firstView) {
            activeTab = a.value(QLatin1String("activeTab")).toInt();
            firstView = false;
        } else if (xml.name() == QLatin1String("sheet")) {
            // r:id, whichever prefix and namespace version the writer used
            QString id;
            for (const QXmlStreamAttribute &attribute : a) {
                if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                    id = attribute.value().toString();
            }
            sheetIds << id;
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2").arg(workbookPart, device->hasFailed() ? device->errorString() : xml.errorString()));
    if (sheetIds.isEmpty())
        return fail(QStringLiteral("The workbook has no sheet"));

    Relationships rels;
    if (!readRelationships(workbookPart, rels))
        return false;
    const QString activeId = sheetIds.value(activeTab >= 0 && activeTab < sheetIds.size() ? activeTab : 0);
    m_activeSheetPart = rels.value(activeId).target;
    if (m_activeSheetPart.isEmpty())
        return fail(QStringLiteral("The workbook names no part for its sheet %1").arg(activeId));
    const QString styles = findByType(rels, QStringLiteral("/styles"));
    const QString sharedStrings = findByType(rels, QStringLiteral("/sharedStrings"));
    return (styles.isEmpty() || readStyles(styles)) && (sharedStrings.isEmpty() || readSharedStrings(sharedStrings));
}

bool XlsxPackage::readStyles(const QString &stylesPart)
{
    const std::unique_ptr<ZipEntryDevice> device = openPart(stylesPart);
    if (!device->isOpen())
        return fail(device->errorString());
    QXmlStreamReader xml(device.get());
    QHash<int, QString> codes;
    std::vector<int> formatIds;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("numFmt"))
            codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
        else if (xml.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (inCellXfs && xml.name() == QLatin1String("xf"))
            formatIds.push_back(a.value(QLatin1String("numFmtId")).toInt());
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2").arg(stylesPart, device->hasFailed() ? device->errorString() : xml.errorString()));
    m_dateStyles.reserve(formatIds.size());
    for (const int id : formatIds) {
        const auto code = codes.constFind(id);
        m_dateStyles.push_back(ExcelDates::isDateFormat(
            id, code == codes.cend() ? std::nullopt : std::optional<QStringView>(QStringView(*code))));
    }
    return true;
}

bool XlsxPackage::readSharedStrings(const QString &part)
{
    const std::unique_ptr<ZipEntryDevice> device = openPart(part);
    if (!device->isOpen())
        return fail(device->errorString());
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            std::string text;
            readStringItem(xml, text);
            m_sharedStrings.push_back(std::move(text));
        }
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2").arg(part, device->hasFailed() ? device->errorString() : xml.errorString()));
    return true;
}

void XlsxPackage::readStringItem(QXmlStreamReader &xml, std::string &out)
{
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                appendText(out, xml.readElementText());
            else if (xml.name() == QLatin1String("rPh") || xml.name() == QLatin1String("phoneticPr"))
                xml.skipCurrentElement(); // reading aids shown above the text, not part of it
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

void XlsxPackage::appendText(std::string &out, QStringView text)
{
    char16_t high = 0;
    const auto put = [&](char16_t unit) {
        if (high != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                appendCodePoint(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                return;
            }
            appendCodePoint(out, 0xFFFD);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            high = unit;
        else
            appendCodePoint(out, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
    };
    out.reserve(out.size() + size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 && c != u'_' && high == 0) {
            out.push_back(char(c));
            continue;
        }
        const int escaped = c == u'_' ? escapeAt(text, i) : -1;
        if (escaped >= 0) {
            put(char16_t(escaped));
            i += 6;
        } else {
            put(c);
        }
    }
    if (high != 0)
        appendCodePoint(out, 0xFFFD);
}
