// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsReader.h"

#include "BiffContinuedData.h"
#include "BiffRecordType.h"
#include "BiffRecordReader.h"
#include "CellReference.h"
#include "CompoundFileReader.h"
#include "ExcelDates.h"
#include "NumberText.h"

#include <QtEndian>

#include <algorithm>
#include <optional>
#include <cstring>

using namespace BiffRecordType;

namespace {

constexpr quint8 kWorksheetKind = 0;
// How much of the workbook stream sheetRows reads in each probe.
constexpr quint64 kProbeBytes = 64 * 1024;
// Used to reserve m_cells: a sheet's bytes can hold at most this many bytes' worth of cells.
constexpr size_t kSmallestCellRecord = 14; // LABELSST: a record header and 10 bytes

quint16 get16(std::string_view data, size_t at)
{
    // A field past the end of its record reads as 0, so short records never read beyond their
    // data; get32 and getDouble do the same.
    return at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.data() + at) : 0;
}

quint32 get32(std::string_view data, size_t at)
{
    return at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.data() + at) : 0;
}

double getDouble(std::string_view data, size_t at)
{
    quint64 bits = at + 8 <= data.size() ? qFromLittleEndian<quint64>(data.data() + at) : 0;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a 30-bit integer or the upper 30 bits of a double, maybe to be divided by 100.
double rkValue(quint32 rk, bool *isInteger)
{
    // With bit 1 set, the upper 30 bits are a signed integer and the arithmetic shift keeps their
    // sign. Otherwise they become the top of a double whose other bits are zero. Bit 0 divides by
    // 100. For example, 0x1F6 gives the integer 125, and 0x1F7 gives 1.25, which is no longer an
    // integer.
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & ~3u) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    *isInteger = (rk & 3) == 2;
    return rk & 1 ? value / 100.0 : value;
}

const char *errorText(quint8 code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    // Unknown error codes give the empty text.
    default: return "";
    }
}

} // namespace

XlsReader::XlsReader() = default;

// Finds the row count cheaply from two probes of the stream, and falls back to a full measuring
// read only when no DIMENSIONS record is found.
int XlsReader::sheetRows(const QString &path)
{
    // The sheet's DIMENSIONS record comes before its cells, so a few sectors of the stream say it:
    // where the globals name the first worksheet, and that sheet's first records.
    CompoundFileReader container;
    if (!container.open(path))
        return 0;
    const QString name = container.hasStream(QStringLiteral("Workbook")) ? QStringLiteral("Workbook") : QStringLiteral("Book");
    QByteArray part;
    std::optional<quint32> sheetOffset;
    if (container.readStream(name, part, 0, kProbeBytes)) {
        BiffRecordReader records(std::string_view(part.constData(), size_t(part.size())));
        // The search in the globals stops at SST or EOF, since the probe need not reach further.
        for (BiffRecordReader::Record r; !sheetOffset && records.next(r) && r.type != kSst && r.type != kEof;) {
            if (r.type == kBoundSheet && r.data.size() >= 6 && quint8(r.data[5]) == kWorksheetKind)
                sheetOffset = get32(r.data, 0);
        }
    }
    if (sheetOffset && container.readStream(name, part, *sheetOffset, kProbeBytes)) {
        BiffRecordReader records(std::string_view(part.constData(), size_t(part.size())));
        for (BiffRecordReader::Record r; records.next(r) && r.type != kEof;) {
            if (r.type == kDimensions)
                return int(std::min<quint32>(get32(r.data, 4), kMaxRows));
        }
    }
    XlsReader reader; // no DIMENSIONS record where it belongs: measure the cells themselves
    // Measuring skips the string table and keeps no cells: addCell only widens m_rows and
    // m_columns.
    reader.m_measureOnly = true;
    return reader.open(path) ? reader.rowCount() : 0;
}

XlsReader::~XlsReader() = default;

bool XlsReader::failed(const QString &message)
{
    // Dropping the cells and clearing m_open makes next() answer Error after a failed open.
    // Returning false lets callers write "return failed(...)".
    m_open = false;
    m_cells.clear();
    m_texts.clear();
    m_rows = 0;
    m_columns = 0;
    m_errorString = message;
    return false;
}

bool XlsReader::open(const QString &path)
{
    // Everything read from an earlier file is reset, since a reader may be opened again.
    m_errorString.clear();
    m_cells.clear();
    m_texts.clear();
    m_xfFormats.clear();
    m_formatCodes.clear();
    m_date1904 = false;
    m_ordered = true;
    m_rows = 0;
    m_columns = 0;
    m_nextRow = 0;
    m_nextCell = 0;

    CompoundFileReader container;
    if (!container.open(path))
        return failed(container.errorString());
    // Excel 5.0/95 named the stream "Book"; its BOF record then tells the version.
    const QString name = container.hasStream(QStringLiteral("Workbook")) ? QStringLiteral("Workbook") : QStringLiteral("Book");
    if (!container.hasStream(name))
        return failed(QStringLiteral("The file holds no Excel workbook stream"));
    QByteArray stream;
    if (!container.readStream(name, stream))
        return failed(container.errorString());
    // Views into stream live only during open: every text a cell keeps is copied into m_texts.
    const std::string_view records(stream.constData(), size_t(stream.size()));
    size_t sheetOffset = 0;
    // Globals come first: they give the string table, the XF formats and the date mode that the
    // sheet's cells refer to, and the sheet's offset.
    if (!readGlobals(records, sheetOffset) || !readSheet(records, sheetOffset))
        return false;
    settleCells();
    m_open = true;
    return true;
}

bool XlsReader::readGlobals(std::string_view stream, size_t &sheetOffset)
{
    BiffRecordReader records(stream);
    BiffRecordReader::Record record;
    // The first record must be a BOF of the globals substream in BIFF8; older versions are refused
    // with their own message.
    if (!records.next(record) || record.type != kBof || get16(record.data, 2) != kGlobalsSubstream)
        return failed(QStringLiteral("The workbook stream does not start as a BIFF workbook does"));
    if (get16(record.data, 0) != kBiff8)
        return failed(QStringLiteral("The workbook is in a format older than Excel 97-2003; save it as an Excel 97-2003 or .xlsx workbook"));
    bool haveSheet = false;
    while (records.next(record) && record.type != kEof) {
        switch (record.type) {
        case kFilePass:
            return failed(QStringLiteral("The workbook is password protected"));
        case kDateMode:
            // A DATEMODE of 1 makes serial dates count from 1904.
            m_date1904 = get16(record.data, 0) == 1;
            break;
        case kXf:
            // The position in m_xfFormats is the XF index cells refer to; the value is the format
            // number that headerText looks up.
            m_xfFormats.push_back(get16(record.data, 2));
            break;
        case kFormat: {
            // The format number is at offset 0, and the code text from offset 2 on, which may go
            // on in CONTINUE records.
            const std::string_view code = continuedString(record.data.substr(std::min<size_t>(2, record.data.size())), records);
            m_formatCodes.emplace_back(get16(record.data, 0), QString::fromUtf8(code.data(), int(code.size())));
            break;
        }
        case kBoundSheet:
            // Only the first worksheet counts; later BOUNDSHEET records are passed over.
            if (!haveSheet && record.data.size() >= 6 && quint8(record.data[5]) == kWorksheetKind) {
                sheetOffset = get32(record.data, 0);
                haveSheet = true;
            }
            break;
        case kSst: {
            if (m_measureOnly)
                break;
            std::vector<std::string_view> segments{record.data};
            records.takeContinues(segments);
            // The texts take at most one and a half times their stored size (two for Latin-1
            // beyond ASCII): reserving that spares copying the table as it grows.
            size_t stored = 0;
            for (const std::string_view segment : segments)
                stored += segment.size();
            // For example, 1000 stored bytes reserve 1500.
            m_texts.reserve(stored + stored / 2);
            BiffContinuedData data(std::move(segments));
            quint32 total = 0, unique = 0;
            data.read32(total);
            data.read32(unique);
            // The cap keeps a count field that claims more strings than the bytes can hold from
            // reserving too much.
            m_texts.reserveCount(std::min<size_t>(unique, stored / 3)); // a string takes 3 bytes at least
            // A table cut short keeps the strings read whole; cells beyond it stay empty.
            for (quint32 i = 0; i < unique && !data.atEnd(); ++i) {
                // A string read only in part is dropped, so that each text's number in the pool
                // stays its index in the table.
                if (!data.readString(2, m_texts.buffer())) {
                    m_texts.discardOpen();
                    break;
                }
                m_texts.close();
            }
            break;
        }
        default:
            break;
        }
    }
    if (!haveSheet)
        return failed(QStringLiteral("The workbook has no worksheet"));
    return true;
}

bool XlsReader::addCell(quint16 row, quint16 column, quint16 xf, CellKind kind, double number, quint32 text)
{
    // A row number always fits the sheet (it has 16 bits); a column may lie past its 256.
    if (column >= kMaxColumns)
        return false;
    if (m_measureOnly) {
        m_rows = std::max(m_rows, int(row) + 1);
        m_columns = std::max(m_columns, int(column) + 1);
        return false;
    }
    if (!m_cells.empty()) {
        const Cell &last = m_cells.back();
        // m_ordered stays true only while each cell lies strictly after the one before; any repeat
        // or backward step makes settleCells sort.
        m_ordered = m_ordered && (row > last.row || (row == last.row && column > last.column));
    }
    m_cells.push_back({number, text, row, column, xf, kind});
    m_rows = std::max(m_rows, int(row) + 1);
    m_columns = std::max(m_columns, int(column) + 1);
    return true;
}

bool XlsReader::addText(quint16 row, quint16 column, quint16 xf, std::string_view text)
{
    return addCell(row, column, xf, CellKind::Text, 0.0, quint32(m_texts.add(text)));
}

bool XlsReader::readSheet(std::string_view stream, size_t offset)
{
    // The offset comes from the BOUNDSHEET record, so it is checked against the stream before use.
    if (offset >= stream.size())
        return failed(QStringLiteral("The workbook's first sheet lies outside its stream"));
    BiffRecordReader records(stream, offset);
    BiffRecordReader::Record record;
    if (!records.next(record) || record.type != kBof)
        return failed(QStringLiteral("The workbook's first sheet does not start where the workbook says"));
    if (!m_measureOnly)
        m_cells.reserve((stream.size() - offset) / kSmallestCellRecord);
    // For example: a chart's BOF raises nesting to 1, and its EOF brings it back to 0. The sheet's
    // own EOF, seen at 0, ends the sheet.
    int nesting = 0; // charts and other objects embedded in the sheet bring their own BOF ... EOF
    // The index in m_cells of a text formula waiting for its STRING record, or -1 when none is
    // waiting.
    qsizetype pendingString = -1;
    while (records.next(record)) {
        if (record.type == kBof) {
            ++nesting;
            continue;
        }
        if (record.type == kEof) {
            if (nesting-- == 0)
                return true;
            continue;
        }
        if (nesting > 0)
            continue;
        readCellRecord(record, records, pendingString);
    }
    // A sheet cut short keeps the cells read so far.
    return true;
}

// Adds the cell of a cell record, reading the CONTINUE records of its text where it has any.
void XlsReader::readCellRecord(const BiffRecordReader::Record &record, BiffRecordReader &records, qsizetype &pendingString)
{
    const std::string_view d = record.data;
    // Read at the same offsets for every record: only cell records use them.
    const quint16 row = get16(d, 0), column = get16(d, 2), xf = get16(d, 4);
    // A text formula result comes in a STRING record after the formula's own records.
    if (record.type != kString && record.type != kShrFmla && record.type != kArray && record.type != kTable)
        pendingString = -1;
    switch (record.type) {
    case kDimensions:
        // The maximum keeps extents already raised by cells; both values are capped at the sheet's
        // limits.
        m_rows = std::max(m_rows, int(std::min<quint32>(get32(d, 4), kMaxRows)));
        m_columns = std::max(m_columns, int(std::min<quint16>(get16(d, 10), kMaxColumns)));
        break;
    case kLabelSst: {
        const quint32 index = get32(d, 6);
        // A cell whose string was not read is left out; when measuring, no table is read, so the
        // index is not checked.
        if ((index < m_texts.size() || m_measureOnly) && d.size() >= 10)
            addCell(row, column, xf, CellKind::Text, 0.0, index);
        break;
    }
    case kLabel:
    case kRString:
        addText(row, column, xf, continuedString(d.substr(std::min<size_t>(6, d.size())), records));
        break;
    case kNumber:
        if (d.size() >= 14)
            addCell(row, column, xf, CellKind::Real, getDouble(d, 6));
        break;
    case kRk:
        if (d.size() >= 10) {
            bool isInteger = false;
            const double value = rkValue(get32(d, 6), &isInteger);
            addCell(row, column, xf, isInteger ? CellKind::Integer : CellKind::Real, value);
        }
        break;
    case kMulRk:
        // After the first column at offset 2 come groups of 6 bytes, an XF and an RK, and then 2
        // trailing bytes. For 18 bytes the loop takes at = 4 and at = 10, giving two cells in
        // column and column+1.
        for (size_t at = 4; at + 6 + 2 <= d.size(); at += 6) {
            bool isInteger = false;
            const double value = rkValue(get32(d, at + 2), &isInteger);
            const auto c = quint16(column + (at - 4) / 6);
            addCell(row, c, get16(d, at), isInteger ? CellKind::Integer : CellKind::Real, value);
        }
        break;
    case kBoolErr:
        if (d.size() >= 8) {
            // Byte 7 set to 0 means byte 6 holds a boolean, stored as the integer 1 or 0;
            // otherwise byte 6 is an error code.
            if (d[7] == 0)
                addCell(row, column, xf, CellKind::Integer, d[6] ? 1.0 : 0.0);
            else
                addText(row, column, xf, errorText(quint8(d[6])));
        }
        break;
    case kFormula:
        if (d.size() >= 14)
            addFormulaResult(row, column, xf, d, pendingString);
        break;
    case kString:
        if (pendingString >= 0 && size_t(pendingString) < m_cells.size())
            m_cells[size_t(pendingString)].text = quint32(m_texts.add(continuedString(d, records)));
        pendingString = -1;
        break;
    default:
        break;
    }
}

// The cached result of a formula: a number, or in its last two bytes 0xFFFF and in its first the
// kind of result (0 text in the STRING record that follows, 1 boolean, 2 error, 3 empty text).
void XlsReader::addFormulaResult(quint16 row, quint16 column, quint16 xf, std::string_view d, qsizetype &pendingString)
{
    // 0xFFFF in bytes 12-13 marks a result that is not a number; any other value means the 8 bytes
    // at offset 6 are the double.
    if (get16(d, 12) != 0xFFFF) {
        addCell(row, column, xf, CellKind::Real, getDouble(d, 6));
    } else if (d[6] == 0 || d[6] == 3) {
        // addText returns false for a column out of range; then no cell waits for the STRING
        // record.
        if (addText(row, column, xf, {}) && d[6] == 0)
            pendingString = qsizetype(m_cells.size()) - 1;
    } else if (d[6] == 1) {
        addCell(row, column, xf, CellKind::Integer, d[8] ? 1.0 : 0.0);
    } else if (d[6] == 2) {
        addText(row, column, xf, errorText(quint8(d[8])));
    }
}

std::string_view XlsReader::continuedString(std::string_view data, BiffRecordReader &records)
{
    std::vector<std::string_view> segments{data};
    records.takeContinues(segments);
    // The result views m_scratch and is valid only until the next call; callers copy it into
    // m_texts first.
    m_scratch.clear();
    BiffContinuedData(std::move(segments)).readString(2, m_scratch);
    return m_scratch;
}

// Brings the cells into row-major order, the last record for a cell winning, as Excel reads them.
void XlsReader::settleCells()
{
    if (m_ordered)
        return;
    const auto key = [](const Cell &c) { return (quint32(c.row) << 16) | c.column; };
    // The stable sort keeps record order within each cell, so the last record for a cell ends its
    // run. For example, (0,1 A), (0,0 B), (0,1 C) sorts to B, A, C, and the loop below keeps B and
    // C.
    std::stable_sort(m_cells.begin(), m_cells.end(), [&](const Cell &a, const Cell &b) { return key(a) < key(b); });
    size_t kept = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (i + 1 < m_cells.size() && key(m_cells[i]) == key(m_cells[i + 1]))
            continue;
        m_cells[kept++] = m_cells[i];
    }
    m_cells.resize(kept);
    m_ordered = true;
}

RowReader::Status XlsReader::next(CellRow &row)
{
    if (!m_open)
        return Status::Error;
    if (m_nextRow >= m_rows)
        return Status::End;
    // Each row is m_columns wide with every cell an empty text, so a row with no records still
    // comes back as a row of empties.
    row.resize(size_t(m_columns));
    for (CellValue &cell : row) {
        cell.kind = CellValue::Kind::Text;
        cell.text.clear();
    }
    // Cells are taken in order through m_nextCell, which relies on settleCells having sorted them.
    for (; m_nextCell < m_cells.size() && m_cells[m_nextCell].row == m_nextRow; ++m_nextCell) {
        const Cell &c = m_cells[m_nextCell];
        CellValue &cell = row[c.column];
        if (c.kind == CellKind::Text) {
            cell.text.assign(m_texts.at(c.text));
        } else {
            // Integer cells come out as Real too: the integer kind only changes header text.
            cell.kind = CellValue::Kind::Real;
            cell.real = c.number;
        }
    }
    // m_nextRow counts from 0, so incrementing first gives the 1-based row.
    m_recordPosition = ++m_nextRow; // rows count from 1 in the sheet
    return Status::Row;
}

QString XlsReader::headerText(const Cell &cell) const
{
    if (cell.kind == CellKind::Text) {
        const std::string_view text = m_texts.at(cell.text);
        return QString::fromUtf8(text.data(), int(text.size()));
    }
    // An XF index out of range is read as format 0. Built-in formats have no FORMAT record, so
    // their code is passed as nullopt.
    const quint16 format = cell.xf < m_xfFormats.size() ? m_xfFormats[cell.xf] : 0;
    const auto code = std::find_if(m_formatCodes.cbegin(), m_formatCodes.cend(),
                                   [format](const auto &f) { return f.first == format; });
    const ExcelDates::DateKind kind = ExcelDates::dateFormatKind(
        format, code == m_formatCodes.cend() ? std::nullopt : std::optional<QStringView>(code->second));
    if (kind != ExcelDates::DateKind::None) {
        // A date-formatted number whose serial gives no text falls back to its number text.
        if (const std::optional<std::string> text = ExcelDates::textFromSerial(cell.number, m_date1904, kind))
            return QString::fromStdString(*text);
    }
    return cell.kind == CellKind::Integer ? integerQText(qint64(cell.number)) : realQText(cell.number);
}

// Consumes the first row itself, so that dates and numbers in the header keep their cell formats.
bool XlsReader::readHeader(QStringList &texts)
{
    texts.clear();
    if (!m_open)
        return false;
    if (m_nextRow >= m_rows)
        return true;
    // Every column starts empty, so a column without a cell in the first row still gets a name.
    for (int c = 0; c < m_columns; ++c)
        texts << QString();
    for (; m_nextCell < m_cells.size() && m_cells[m_nextCell].row == m_nextRow; ++m_nextCell)
        texts[m_cells[m_nextCell].column] = headerText(m_cells[m_nextCell]);
    for (int c = 0; c < m_columns; ++c) {
        if (texts[c].isEmpty())
            texts[c] = CellReference::columnName(c + 1);
    }
    ++m_nextRow;
    return true;
}
