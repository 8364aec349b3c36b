// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxPackage.h"

#include "ExcelDates.h"
#include "XlsxSharedStrings.h"
#include "ZipEntryDevice.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>


namespace {

// The relationships of a part sit beside it in a "_rels" folder: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels"; a name with no '/' gives "_rels/<name>.rels".
QString relationshipsPart(const QString &partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// Targets are percent-decoded; a leading '/' means from the package root, otherwise the target is
// relative to the source part's folder, so "worksheets/sheet1.xml" from "xl/workbook.xml" becomes
// "xl/worksheets/sheet1.xml", and cleanPath folds any "..".
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    if (decoded.startsWith(u'/'))
        return QDir::cleanPath(decoded.mid(1));
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    return QDir::cleanPath(sourcePart.left(slash + 1) + decoded);
}

// Only "1" and "true" count as true; an absent attribute gives an empty value and so false.
bool isTrue(QStringView value)
{
    return value == u"1" || value == u"true";
}

} // namespace

XlsxPackage::XlsxPackage() = default;

XlsxPackage::~XlsxPackage() = default;

bool XlsxPackage::fail(const QString &message)
{
    m_errorString = message;
    return false;
}

bool XlsxPackage::open(const QString &path)
{
    m_path = path;
    // The archive must open before any part can be read; its own message becomes the error.
    if (!m_archive.open(path))
        return fail(m_archive.errorString());
    Relationships root;
    readRelationships(QString(), root); // without it the usual part name is tried
    QString workbookPart = findByType(root, QStringLiteral("/officeDocument"));
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    // A failure to read the root relationships set m_errorString; clearing it leaves only the
    // errors of the workbook read.
    m_errorString.clear();
    return readWorkbook(workbookPart);
}

// Matches on the end of the type, so a relationship type under any namespace prefix is found; with
// several matches, the one met first in hash order wins.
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
    return m_archive.openEntry(name);
}

// An empty partName stands for the package root and its "_rels/.rels".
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
        // External targets, such as links outside the package, have no part to open and are
        // skipped.
        if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        // A repeated Id replaces the earlier entry.
        out.insert(a.value(QLatin1String("Id")).toString(),
                   {a.value(QLatin1String("Type")).toString(), resolveTarget(partName, a.value(QLatin1String("Target")).toString())});
    }
    if (xml.hasError())
        return fail(QStringLiteral("%1: %2").arg(relsName, device->hasFailed() ? device->errorString() : xml.errorString()));
    return true;
}

// Collects the sheets' relationship ids in document order, so activeTab indexes them directly;
// then resolves the active sheet, shared strings and styles through the workbook's relationships.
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
                // Attributes with no namespace are passed over; of several namespaced "id"
                // attributes the last wins.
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
    // An activeTab out of range, or missing and so 0, selects the first sheet.
    const QString activeId = sheetIds.value(activeTab >= 0 && activeTab < sheetIds.size() ? activeTab : 0);
    m_activeSheetPart = rels.value(activeId).target;
    if (m_activeSheetPart.isEmpty())
        return fail(QStringLiteral("The workbook names no part for its sheet %1").arg(activeId));
    const QString styles = findByType(rels, QStringLiteral("/styles"));
    const QString sharedStrings = findByType(rels, QStringLiteral("/sharedStrings"));
    // The open result is not checked here; shared strings are read later as cells ask for them.
    if (!sharedStrings.isEmpty())
        m_sharedStrings.open(m_path, sharedStrings);
    // A workbook with no styles part is accepted, and then no style counts as a date.
    return styles.isEmpty() || readStyles(styles);
}

// Maps each custom numFmt id to its format code, then lists the numFmtId of every xf inside
// cellXfs in order, since a cell's s attribute is an index into that list.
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
        // Checked before the start-element test so the end of cellXfs stops collection; xf
        // elements elsewhere, such as in cellStyleXfs, are thereby ignored.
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
    // An id with no numFmt entry is passed as nullopt, leaving ExcelDates to judge it by the id
    // alone.
    m_dateStyles.reserve(formatIds.size());
    for (const int id : formatIds) {
        const auto code = codes.constFind(id);
        m_dateStyles.push_back(ExcelDates::isDateFormat(
            id, code == codes.cend() ? std::nullopt : std::optional<QStringView>(QStringView(*code))));
    }
    return true;
}
