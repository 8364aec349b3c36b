// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxReader.h"

#include "CellReference.h"
#include "ExcelDates.h"
#include "NumberText.h"
#include "XlsxFormulaTranslator.h"
#include "XlsxPackage.h"
#include "XlsxSharedStrings.h"
#include "XmlTokenizer.h"
#include "ZipEntryDevice.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

using Token = XmlTokenizer::Token;

// assign reuses the text buffer the cell already holds.
void setText(CellValue &cell, std::string_view text)
{
    cell.kind = CellValue::Kind::Text;
    cell.text.assign(text);
}

// Strips the four XML whitespace characters from both ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A whole number written in text; false when there is none (or it does not fit).
template<typename Integer>
bool parseInteger(std::string_view text, Integer &value)
{
    // std::from_chars accepts a leading '-' but not '+', so '+' is dropped first; trailing
    // characters make the parse fail, so "12abc" gives false.
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// The number in text, or 0.
int intOf(std::string_view text)
{
    // A value that fails to parse or does not fit an int also gives 0.
    int value = 0;
    return parseInteger(text, value) ? value : 0;
}

// The number of a <row>: its r attribute, else the one after the previous row's. A row past the
// last one a sheet can have comes out as CellReference::maxRow + 1, to be left out, so that the
// count stays far from overflowing and no reference sends the reader through billions of rows.
int rowNumberOf(const XmlTokenizer &xml, int previous)
{
    std::string_view r;
    // With previous 5, a row with no r, r="0" or an unreadable r gets 6; r="2000000" is capped to
    // CellReference::maxRow + 1.
    const int number = xml.attribute("r", r) ? intOf(r) : 0;
    return std::min(number > 0 ? number : previous + 1, CellReference::maxRow + 1);
}

bool isIntegerText(std::string_view text)
{
    // An optional sign, then at least one digit and nothing else: "-" alone, "1.0" and "1e3" are
    // false.
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// A missing or unknown t, including "n", reads as a number.
XlsxReader::CellType cellTypeOf(std::string_view t)
{
    using Type = XlsxReader::CellType;
    if (t == "s")
        return Type::SharedString;
    if (t == "inlineStr")
        return Type::InlineString;
    if (t == "str")
        return Type::String;
    if (t == "e")
        return Type::Error;
    if (t == "b")
        return Type::Boolean;
    return t == "d" ? Type::Date : Type::Number;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

XlsxReader::XlsxReader() = default;

XlsxReader::~XlsxReader()
{
    // The tokenizer reads the device, which reads the archive: take them down in that order.
    m_xml.reset();
    m_device.reset();
    m_package.reset();
}

// The failure is sticky: next() returns Error from then on.
bool XlsxReader::failed(const QString &message)
{
    m_failed = true;
    m_errorString = message;
    return false;
}

// A device failure explains a broken stream best, so it comes first; an empty tokenizer error
// means the input ended inside sheetData.
QString XlsxReader::xmlError() const
{
    const QString where = m_package ? m_package->activeSheetPart() : QString();
    if (m_device && m_device->hasFailed())
        return QStringLiteral("%1: %2").arg(where, m_device->errorString());
    const QString why = m_xml->errorString();
    return QStringLiteral("%1, %2").arg(where, why.isEmpty() ? QStringLiteral("the part ends before its sheet data does") : why);
}

// Resets every piece of reading state so the same reader can open another file; m_sheetEnded stays
// true unless findUsedRange finds rows.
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
    ZipEntryDevice *device = m_device.get();
    // The tokenizer pulls bytes from the device through a raw pointer, so m_device must outlive
    // m_xml, as the destructor's order keeps.
    m_xml = std::make_unique<XmlTokenizer>([device](char *to, qint64 max) { return device->read(to, max); });
    return findUsedRange();
}

// Reads up to the start of sheetData, leaving m_xml there for the rows; a dimension counts only if
// it parses and has a ':', so a single-cell ref is not trusted and the cells are scanned instead.
bool XlsxReader::findUsedRange()
{
    bool haveDimension = false;
    bool inSheetData = false;
    while (!inSheetData) {
        const Token token = m_xml->next();
        if (token == Token::End)
            return true; // no cell data at all (a chart sheet): no rows
        if (token == Token::Error)
            return failed(xmlError());
        if (token != Token::StartElement)
            continue;
        if (m_xml->name() == "dimension") {
            std::string_view ref;
            m_xml->attribute("ref", ref);
            const QString text = QString::fromUtf8(ref.data(), int(ref.size()));
            haveDimension = CellReference::parseRange(text, m_firstColumn, m_firstRow, m_lastColumn, m_lastRow)
                && text.contains(u':');
        } else if (m_xml->name() == "sheetData") {
            inSheetData = true;
        }
    }
    if (!haveDimension && !scanUsedRange())
        return false;
    // A last row of 0 means no cells; the sheet is then marked ended so next() reads no XML.
    m_empty = m_lastRow == 0;
    m_sheetEnded = m_empty;
    m_nextRow = m_firstRow;
    return true;
}

// Makes a full pass over a second device on the same part, so m_xml keeps its place at sheetData;
// rows past the sheet's last row are skipped whole.
bool XlsxReader::scanUsedRange()
{
    const std::unique_ptr<ZipEntryDevice> device = m_package->openPart(m_package->activeSheetPart());
    ZipEntryDevice *source = device.get();
    XmlTokenizer xml([source](char *to, qint64 max) { return source->read(to, max); });
    int firstRow = INT_MAX, lastRow = 0, firstColumn = INT_MAX, lastColumn = 0;
    int row = 0, column = 0;
    for (Token token; (token = xml.next()) != Token::End;) {
        if (token == Token::Error) {
            return failed(QStringLiteral("%1, %2").arg(m_package->activeSheetPart(),
                                                        device->hasFailed() ? device->errorString() : xml.errorString()));
        }
        if (token != Token::StartElement)
            continue;
        if (xml.name() == "row") {
            row = rowNumberOf(xml, row);
            column = 0;
            if (row > CellReference::maxRow)
                xml.skipElement();
        } else if (xml.name() == "c") {
            int c = column + 1;
            std::string_view r;
            if (xml.attribute("r", r))
                CellReference::parse(r, c, row);
            column = c;
            if (row > CellReference::maxRow)
                continue; // a stray cell after a row that was left out
            firstRow = std::min(firstRow, row);
            lastRow = std::max(lastRow, row);
            firstColumn = std::min(firstColumn, column);
            lastColumn = std::max(lastColumn, column);
        }
    }
    // No cells: the used range is left as it was and only m_lastRow marks the sheet empty.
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
    // The width comes from the used range, e.g. columns 2 to 5 give four cells.
    row.resize(size_t(m_lastColumn - m_firstColumn + 1));
    // Buffers are reused row after row: a cell the sheet leaves out must not keep an older row's text.
    for (CellValue &cell : row) {
        cell.kind = CellValue::Kind::Null;
        cell.text.clear();
    }
}

// Hands out rows by number with no gaps: with m_nextRow 1 and the XML's first row 4, rows 1 to 3
// come out as null rows before row 4; after sheetData ends, null rows continue up to m_lastRow.
RowReader::Status XlsxReader::next(CellRow &row)
{
    if (m_failed)
        return Status::Error;
    // XML is read only when no row is waiting and sheetData has not ended.
    if (!m_havePending && !m_sheetEnded && !readXmlRow())
        return Status::Error;
    // A sheet whose sheetData held no readable row ends here, whatever its dimension claims.
    if (!m_anyRow)
        return Status::End;
    if (m_havePending) {
        if (m_pendingRow > m_nextRow) {
            nullRow(row);
            m_recordPosition = m_nextRow++;
            return Status::Row;
        }
        // Swapping gives the caller the row with no copy; the caller's old buffer becomes
        // m_pending and is cleared before its next use.
        row.swap(m_pending);
        m_havePending = false;
        m_recordPosition = m_pendingRow;
        // A row that comes after a higher one keeps its own position without moving m_nextRow
        // back.
        m_nextRow = std::max(m_nextRow, m_pendingRow + 1);
        return Status::Row;
    }
    if (m_nextRow <= m_lastRow) {
        nullRow(row);
        m_recordPosition = m_nextRow++;
        return Status::Row;
    }
    return Status::End;
}

bool XlsxReader::readXmlRow()
{
    for (;;) {
        const Token token = m_xml->next();
        // The part ending before </sheetData> is an error.
        if (token == Token::End || token == Token::Error)
            return failed(xmlError());
        if (token == Token::EndElement && m_xml->name() == "sheetData") {
            m_sheetEnded = true;
            return true;
        }
        if (token != Token::StartElement || m_xml->name() != "row")
            continue;
        const int rowNumber = rowNumberOf(*m_xml, m_lastXmlRow);
        // Skipped rows still count as the previous row for the next row without r.
        m_lastXmlRow = rowNumber;
        if (rowNumber > CellReference::maxRow) {
            if (!m_xml->skipElement())
                return failed(xmlError());
            continue;
        }
        nullRow(m_pending);
        if (!readRowCells(rowNumber))
            return false;
        m_pendingRow = rowNumber;
        m_havePending = true;
        m_anyRow = true;
        return true;
    }
}

// column carries from cell to cell, so a c without r takes the column after the last; other
// children of the row are skipped.
bool XlsxReader::readRowCells(int rowNumber)
{
    int column = 0;
    for (;;) {
        switch (m_xml->next()) {
        case Token::StartElement:
            if (m_xml->name() == "c" ? !readCell(rowNumber, column) : !m_xml->skipElement())
                return m_failed ? false : failed(xmlError());
            break;
        case Token::EndElement:
            return true; // the row's end tag
        case Token::Text:
            break;
        case Token::End:
        case Token::Error:
            return failed(xmlError());
        }
    }
}

bool XlsxReader::readCell(int rowNumber, int &column)
{
    // The row comes from the enclosing <row>; the row in r is parsed and discarded, and an
    // unparsable r keeps the next column.
    int c = column + 1;
    int style = 0;
    CellType type = CellType::Number;
    size_t position = 0;
    std::string_view name, attribute;
    while (m_xml->nextAttribute(position, name, attribute)) {
        if (name == "r") {
            int ignoredRow = rowNumber;
            CellReference::parse(attribute, c, ignoredRow);
        } else if (name == "s") {
            style = intOf(attribute);
        } else if (name == "t") {
            type = cellTypeOf(attribute);
        }
    }
    column = c;

    // Buffers are members reused cell after cell, so each is cleared first.
    m_value.clear();
    m_formula.clear();
    m_inline.clear();
    bool haveInline = false;
    bool haveFormula = false;
    for (bool inCell = true; inCell;) {
        switch (m_xml->next()) {
        case Token::StartElement: {
            name = m_xml->name();
            bool ok = true;
            if (name == "v") {
                ok = m_xml->readElementText(m_value);
            } else if (name == "f") {
                // The t and si attributes are read before readElementText moves past the element.
                m_formulaType.assign(m_xml->attribute("t", attribute) ? attribute : std::string_view());
                m_formulaIndex.assign(m_xml->attribute("si", attribute) ? attribute : std::string_view());
                ok = m_xml->readElementText(m_formula);
                haveFormula = true;
            } else if (name == "is") {
                ok = XlsxSharedStrings::readStringItem(*m_xml, m_inline);
                haveInline = true;
            } else {
                ok = m_xml->skipElement();
            }
            if (!ok)
                return false;
            break;
        }
        case Token::EndElement:
            inCell = false; // the cell's end tag
            break;
        case Token::Text:
            break;
        case Token::End:
        case Token::Error:
            return false;
        }
    }
    // A cell outside the used range is read to its end so the tokenizer stays in step, then
    // dropped.
    if (column < m_firstColumn || column > m_lastColumn)
        return true;
    CellValue &cell = m_pending[size_t(column - m_firstColumn)];
    // A formula wins over the cached value; when setFormula yields no text, the value is stored
    // instead.
    if (haveFormula && setFormula(cell, m_formulaType, m_formulaIndex, rowNumber, column))
        return true;
    if (type == CellType::InlineString && haveInline) {
        setText(cell, m_inline);
        return true;
    }
    // An index that does not parse, or a string the table lacks, leaves the cell null; only a
    // failed read stops the sheet.
    if (type == CellType::SharedString) {
        qint64 index = -1;
        if (!parseInteger(m_value, index))
            return true;
        switch (m_package->sharedStrings().find(index, cell.text)) {
        case XlsxSharedStrings::Lookup::Found:
            cell.kind = CellValue::Kind::Text;
            break;
        case XlsxSharedStrings::Lookup::Missing:
            break;
        case XlsxSharedStrings::Lookup::Failed:
            return failed(m_package->sharedStrings().errorString());
        }
        return true;
    }
    storeCell(cell, type, style);
    return true;
}

// Boolean "1" or "true" becomes the integer 1 and anything else 0; an empty number leaves the cell
// null; t="d" text goes through ExcelDates as an ISO date.
void XlsxReader::storeCell(CellValue &cell, CellType type, int style)
{
    switch (type) {
    case CellType::InlineString:
    case CellType::String:
    case CellType::Error:
        setText(cell, m_value);
        break;
    case CellType::Boolean:
        cell = CellValue::fromInteger(m_value == "1" || m_value == "true" ? 1 : 0);
        break;
    case CellType::Date:
        setText(cell, ExcelDates::isoFromIsoCell(m_value));
        break;
    case CellType::Number:
        if (!m_value.empty())
            setNumber(cell, m_value, style);
        break;
    case CellType::SharedString:
        break;
    }
}

// A shared formula with text is recorded by its si as the master and used as is; a cell with an
// empty shared formula gets the master moved by its distance, e.g. master "A1+B1" at row 2, cell
// at row 5 in the same column: translate(..., 3, 0) gives "A4+B4".
bool XlsxReader::setFormula(CellValue &cell, std::string_view type, const std::string &index, int row, int column)
{
    std::string text;
    if (type != "shared" || !m_formula.empty()) {
        if (type == "shared")
            m_sharedFormulas[index] = {QString::fromStdString(m_formula), row, column};
        text = m_formula;
    } else if (const auto master = m_sharedFormulas.find(index); master != m_sharedFormulas.end()) {
        text = XlsxFormulaTranslator::translate(master->second.text, row - master->second.row,
                                                column - master->second.column)
                   .toStdString();
    }
    // No text, as for a shared formula whose master was never seen, means no formula.
    if (text.empty())
        return false;
    setText(cell, "=" + text);
    return true;
}

// Non-ASCII or unparsable text is kept as text; a date style turns the serial into ISO text when
// ExcelDates can; otherwise "42" becomes an integer, while "1e3", "1.5" or an integer past qint64
// becomes a real.
void XlsxReader::setNumber(CellValue &cell, std::string_view text, int style)
{
    if (!isAscii(text)) {
        setText(cell, text); // not a number after all: keep what the cell holds
        return;
    }
    // from_chars rejects a leading '+', so it is dropped for parsing while the original text stays
    // for the text fallback.
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    const char *end = digits.data() + digits.size();
    double real = 0.0;
    const auto parsedReal = std::from_chars(digits.data(), end, real);
    if (parsedReal.ec != std::errc() || parsedReal.ptr != end) {
        setText(cell, text);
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

// Takes the first row as the header; a sheet with no rows gives an empty list and true, so only an
// error returns false.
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
        // An empty header cell is named after its column, as the sheet shows it.
        const bool blank = cell.kind == CellValue::Kind::Null
                           || (cell.kind == CellValue::Kind::Text && cell.text.empty());
        // With m_firstColumn 2, a blank first cell is named "B".
        texts << (blank ? CellReference::columnName(m_firstColumn + int(i)) : cellQText(cell));
    }
    return true;
}
