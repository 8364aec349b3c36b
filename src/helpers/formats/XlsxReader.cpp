// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxReader.h"

#include "CellReference.h"
#include "ExcelDates.h"
#include "NumberText.h"
#include "XlsxFormulaTranslator.h"
#include "XlsxPackage.h"
#include "ZipEntryDevice.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

void setText(CellValue &cell, std::string_view text)
{
    cell.kind = CellValue::Kind::Text;
    cell.text.assign(text);
}

void setUtf8(CellValue &cell, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    setText(cell, std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The number of a <row>: its r attribute, else the one after the previous row's. A row past the
// last one a sheet can have comes out as CellReference::maxRow + 1, to be left out, so that the
// count stays far from overflowing and no reference sends the reader through billions of rows.
int rowNumberOf(const QXmlStreamAttributes &attributes, int previous)
{
    const int r = attributes.value(QLatin1String("r")).toInt();
    return std::min(r > 0 ? r : previous + 1, CellReference::maxRow + 1);
}

bool isIntegerText(std::string_view text)
{
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

} // namespace

XlsxReader::XlsxReader() = default;

XlsxReader::~XlsxReader()
{
    // The XML reader reads the device, which reads the archive: take them down in that order.
    m_xml.reset();
    m_device.reset();
    m_package.reset();
}

bool XlsxReader::failed(const QString &message)
{
    m_failed = true;
    m_errorString = message;
    return false;
}

QString XlsxReader::xmlError() const
{
    const QString where = m_package ? m_package->activeSheetPart() : QString();
    if (m_device && m_device->hasFailed())
        return QStringLiteral("%1: %2").arg(where, m_device->errorString());
    return QStringLiteral("%1, line %2: %3").arg(where).arg(m_xml->lineNumber()).arg(m_xml->errorString());
}

bool XlsxReader::open(const QString &path)
{
    m_xml.reset();
    m_device.reset();
    m_package = std::make_unique<XlsxPackage>();
    m_errorString.clear();
    m_failed = false;
    m_empty = true;
    m_anyRow = false;
    m_sheetEnded = true;
    m_havePending = false;
    m_lastXmlRow = 0;
    m_sharedFormulas.clear();
    if (!m_package->open(path))
        return failed(m_package->errorString());
    m_device = m_package->openPart(m_package->activeSheetPart());
    if (!m_device->isOpen())
        return failed(m_device->errorString());
    m_xml = std::make_unique<QXmlStreamReader>(m_device.get());
    return findUsedRange();
}

bool XlsxReader::findUsedRange()
{
    bool haveDimension = false;
    bool inSheetData = false;
    while (!m_xml->atEnd() && !inSheetData) {
        if (m_xml->readNext() != QXmlStreamReader::StartElement)
            continue;
        if (m_xml->name() == QLatin1String("dimension")) {
            const QStringRef ref = m_xml->attributes().value(QLatin1String("ref"));
            haveDimension = CellReference::parseRange(ref, m_firstColumn, m_firstRow, m_lastColumn, m_lastRow)
                && ref.contains(u':');
        } else if (m_xml->name() == QLatin1String("sheetData")) {
            inSheetData = true;
        }
    }
    if (m_xml->hasError())
        return failed(xmlError());
    if (!inSheetData)
        return true; // no cell data at all (a chart sheet): no rows
    if (!haveDimension && !scanUsedRange())
        return false;
    m_empty = m_lastRow == 0;
    m_sheetEnded = m_empty;
    m_nextRow = m_firstRow;
    return true;
}

bool XlsxReader::scanUsedRange()
{
    const std::unique_ptr<ZipEntryDevice> device = m_package->openPart(m_package->activeSheetPart());
    QXmlStreamReader xml(device.get());
    int firstRow = INT_MAX, lastRow = 0, firstColumn = INT_MAX, lastColumn = 0;
    int row = 0, column = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            row = rowNumberOf(xml.attributes(), row);
            column = 0;
            if (row > CellReference::maxRow)
                xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("c")) {
            int c = column + 1;
            CellReference::parse(xml.attributes().value(QLatin1String("r")), c, row);
            column = c;
            if (row > CellReference::maxRow)
                continue; // a stray cell after a row that was left out
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    if (xml.hasError())
        return failed(QStringLiteral("%1: %2").arg(m_package->activeSheetPart(), device->hasFailed() ? device->errorString() : xml.errorString()));
    if (lastRow == 0) {
        m_lastRow = 0;
        return true;
    }
    m_firstRow = firstRow;
    m_lastRow = lastRow;
    m_firstColumn = firstColumn;
    m_lastColumn = lastColumn;
    return true;
}

void XlsxReader::nullRow(CellRow &row) const
{
    row.assign(size_t(m_lastColumn - m_firstColumn + 1), CellValue());
}

RowReader::Status XlsxReader::next(CellRow &row)
{
    if (m_failed)
        return Status::Error;
    if (!m_havePending && !m_sheetEnded && !readXmlRow())
        return Status::Error;
    if (!m_anyRow)
        return Status::End;
    if (m_havePending) {
        if (m_pendingRow > m_nextRow) {
            nullRow(row);
            ++m_nextRow;
            return Status::Row;
        }
        row.swap(m_pending);
        m_havePending = false;
        m_nextRow = std::max(m_nextRow, m_pendingRow + 1);
        return Status::Row;
    }
    if (m_nextRow <= m_lastRow) {
        nullRow(row);
        ++m_nextRow;
        return Status::Row;
    }
    return Status::End;
}

bool XlsxReader::readXmlRow()
{
    while (!m_xml->atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml->readNext();
        if (token == QXmlStreamReader::EndElement && m_xml->name() == QLatin1String("sheetData")) {
            m_sheetEnded = true;
            return true;
        }
        if (token != QXmlStreamReader::StartElement || m_xml->name() != QLatin1String("row"))
            continue;
        const int rowNumber = rowNumberOf(m_xml->attributes(), m_lastXmlRow);
        m_lastXmlRow = rowNumber;
        if (rowNumber > CellReference::maxRow) {
            m_xml->skipCurrentElement();
            continue;
        }
        nullRow(m_pending);
        int column = 0;
        while (!m_xml->atEnd()) {
            const QXmlStreamReader::TokenType inner = m_xml->readNext();
            if (inner == QXmlStreamReader::EndElement && m_xml->name() == QLatin1String("row"))
                break;
            if (inner != QXmlStreamReader::StartElement)
                continue;
            if (m_xml->name() == QLatin1String("c"))
                readCell(rowNumber, column);
            else
                m_xml->skipCurrentElement();
        }
        if (m_xml->hasError())
            return failed(xmlError());
        m_pendingRow = rowNumber;
        m_havePending = true;
        m_anyRow = true;
        return true;
    }
    if (m_xml->hasError())
        return failed(xmlError());
    m_sheetEnded = true;
    return true;
}

QString XlsxReader::formulaText(const QString &stored, QStringView type, QStringView index, int row, int column)
{
    if (type != u"shared")
        return stored;
    const QString key = index.toString();
    if (!stored.isEmpty()) {
        m_sharedFormulas.insert(key, {stored, row, column});
        return stored;
    }
    const auto master = m_sharedFormulas.constFind(key);
    if (master == m_sharedFormulas.cend())
        return {};
    return XlsxFormulaTranslator::translate(master->text, row - master->row, column - master->column);
}

void XlsxReader::readCell(int rowNumber, int &column)
{
    const QXmlStreamAttributes attributes = m_xml->attributes();
    int c = column + 1;
    int ignoredRow = rowNumber;
    CellReference::parse(attributes.value(QLatin1String("r")), c, ignoredRow);
    column = c;
    const int style = attributes.value(QLatin1String("s")).toInt();
    const QString type = attributes.value(QLatin1String("t")).toString();

    QString value;
    QString formula;
    std::string inlineText;
    bool haveInline = false;
    while (!m_xml->atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml->readNext();
        if (token == QXmlStreamReader::EndElement && m_xml->name() == QLatin1String("c"))
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (m_xml->name() == QLatin1String("v")) {
            value = m_xml->readElementText();
        } else if (m_xml->name() == QLatin1String("f")) {
            const QXmlStreamAttributes f = m_xml->attributes();
            const QString fType = f.value(QLatin1String("t")).toString();
            const QString index = f.value(QLatin1String("si")).toString();
            formula = formulaText(m_xml->readElementText(), fType, index, rowNumber, column);
        } else if (m_xml->name() == QLatin1String("is")) {
            XlsxPackage::readStringItem(*m_xml, inlineText);
            haveInline = true;
        } else {
            m_xml->skipCurrentElement();
        }
    }
    if (column < m_firstColumn || column > m_lastColumn)
        return;
    CellValue &cell = m_pending[size_t(column - m_firstColumn)];
    if (!formula.isEmpty()) {
        setUtf8(cell, formula);
    } else if (type == QLatin1String("s")) {
        bool ok = false;
        const std::string *text = m_package->sharedString(value.toLongLong(&ok));
        if (ok && text)
            setText(cell, *text);
    } else if (type == QLatin1String("inlineStr")) {
        if (haveInline)
            setText(cell, inlineText);
        else
            setUtf8(cell, value);
    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
        setUtf8(cell, value);
    } else if (type == QLatin1String("b")) {
        cell = CellValue::fromInteger(value == QLatin1String("1") || value == QLatin1String("true") ? 1 : 0);
    } else if (type == QLatin1String("d")) {
        const QByteArray utf8 = value.toUtf8();
        setText(cell, ExcelDates::isoFromIsoCell(std::string_view(utf8.constData(), size_t(utf8.size()))));
    } else if (!value.isEmpty()) {
        setNumber(cell, value, style);
    }
}

void XlsxReader::setNumber(CellValue &cell, const QString &text, int style)
{
    m_scratch.clear();
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            setUtf8(cell, text); // not a number after all: keep what the cell holds
            return;
        }
        m_scratch.push_back(char(c.unicode()));
    }
    const std::string_view digits = m_scratch.front() == '+' ? std::string_view(m_scratch).substr(1) : std::string_view(m_scratch);
    const char *end = digits.data() + digits.size();
    double real = 0.0;
    const auto parsedReal = std::from_chars(digits.data(), end, real);
    if (parsedReal.ec != std::errc() || parsedReal.ptr != end) {
        setUtf8(cell, text);
        return;
    }
    if (m_package->isDateStyle(style)) {
        if (const std::optional<std::string> iso = ExcelDates::isoFromSerial(real, m_package->date1904())) {
            setText(cell, *iso);
            return;
        }
    }
    qint64 integer = 0;
    if (isIntegerText(digits)) {
        const auto parsedInteger = std::from_chars(digits.data(), end, integer);
        if (parsedInteger.ec == std::errc() && parsedInteger.ptr == end) {
            cell = CellValue::fromInteger(integer);
            return;
        }
    }
    cell = CellValue::fromReal(real);
}

bool XlsxReader::readHeader(QStringList &texts)
{
    texts.clear();
    CellRow row;
    const Status status = next(row);
    if (status == Status::Error)
        return false;
    if (status != Status::Row)
        return true;
    for (size_t i = 0; i < row.size(); ++i) {
        const CellValue &cell = row[i];
        switch (cell.kind) {
        case CellValue::Kind::Text:
            texts << (cell.text.empty() ? CellReference::columnName(m_firstColumn + int(i))
                                        : QString::fromUtf8(cell.text.data(), int(cell.text.size())));
            break;
        case CellValue::Kind::Integer:
            texts << integerQText(cell.integer);
            break;
        case CellValue::Kind::Real:
            texts << realQText(cell.real);
            break;
        case CellValue::Kind::Null:
            texts << CellReference::columnName(m_firstColumn + int(i));
            break;
        }
    }
    return true;
}
