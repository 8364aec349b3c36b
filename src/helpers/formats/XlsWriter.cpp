// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsWriter.h"

#include "BiffRecordType.h"
#include "CompoundFileWriter.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

using namespace BiffRecordType;

namespace {

enum CellKind : quint8 { kNumberCell, kTextCell, kErasedCell };

constexpr std::size_t kMaxRecordData = 8224;
constexpr quint16 kCellXf = 15; // the first XF after the 15 style XFs
constexpr std::size_t kBofSize = 4 + 16;
constexpr std::size_t kDimensionsSize = 4 + 14;
constexpr std::size_t kWindow2Size = 4 + 18;
constexpr std::size_t kLabelSstSize = 4 + 10;
constexpr std::size_t kNumberSize = 4 + 14;
constexpr std::size_t kEofSize = 4;
constexpr std::size_t kWriteChunk = 1 << 20;
constexpr qint64 kExactIntegerLimit = qint64(1) << 53;

void put8(std::string &o, quint8 v)
{
    o.push_back(static_cast<char>(v));
}

void put16(std::string &o, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    o.append(b, 2);
}

void put32(std::string &o, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    o.append(b, 4);
}

void putDouble(std::string &o, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    o.append(b, 8);
}

void patch16(std::string &o, std::size_t at, quint16 v)
{
    qToLittleEndian(v, o.data() + at);
}

void patch32(std::string &o, std::size_t at, quint32 v)
{
    qToLittleEndian(v, o.data() + at);
}

// Returns where the record's data starts; endRecord() fills in the length.
std::size_t beginRecord(std::string &o, quint16 type)
{
    put16(o, type);
    put16(o, 0);
    return o.size();
}

void endRecord(std::string &o, std::size_t dataStart)
{
    patch16(o, dataStart - 2, static_cast<quint16>(o.size() - dataStart));
}

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

// Text whose units all fit in one byte is stored compressed (Latin-1), the rest as UTF-16LE.
bool needsWide(const char16_t *s, std::size_t n)
{
    return std::any_of(s, s + n, [](char16_t u) { return u > 0xFF; });
}

void appendChars(std::string &o, const char16_t *s, std::size_t n, bool wide)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (wide)
            put16(o, static_cast<quint16>(s[i]));
        else
            put8(o, static_cast<quint8>(s[i]));
    }
}

// The index into the string table: where every bucket-th string starts, in the stream and in its record.
void appendExtSst(std::string &o, quint32 bucket, const std::vector<std::pair<quint32, quint16>> &starts)
{
    const std::size_t r = beginRecord(o, kExtSst);
    put16(o, static_cast<quint16>(bucket));
    for (const auto &[streamPos, recordOffset] : starts) {
        put32(o, streamPos);
        put16(o, recordOffset);
        put16(o, 0);
    }
    endRecord(o, r);
}

void appendCell(std::string &o, quint16 row, quint16 column, bool isText, quint32 sst, double number)
{
    put16(o, isText ? kLabelSst : kNumber);
    put16(o, isText ? 10 : 14);
    put16(o, row);
    put16(o, column);
    put16(o, kCellXf);
    if (isText)
        put32(o, sst);
    else
        putDouble(o, number);
}

// A name with a one-byte length, as in FONT and BOUNDSHEET.
void appendShortString(std::string &o, const QString &text)
{
    const auto *s = reinterpret_cast<const char16_t *>(text.utf16());
    const auto n = static_cast<std::size_t>(text.size());
    const bool wide = needsWide(s, n);
    put8(o, static_cast<quint8>(n));
    put8(o, wide ? 1 : 0);
    appendChars(o, s, n, wide);
}

void appendBof(std::string &o, quint16 substream)
{
    const std::size_t r = beginRecord(o, kBof);
    put16(o, 0x0600); // BIFF8
    put16(o, substream);
    put16(o, 0x0DBB); // build
    put16(o, 0x07CC); // year
    put32(o, 0);      // file history
    put32(o, 0x06);   // lowest version that can read all records: BIFF8
    endRecord(o, r);
}

void appendEof(std::string &o)
{
    put16(o, kEof);
    put16(o, 0);
}

void appendUint16Record(std::string &o, quint16 type, quint16 value)
{
    const std::size_t r = beginRecord(o, type);
    put16(o, value);
    endRecord(o, r);
}

void appendWindow1(std::string &o)
{
    const std::size_t r = beginRecord(o, kWindow1);
    put16(o, 0);      // left
    put16(o, 0);      // top
    put16(o, 0x3A98); // width, twips
    put16(o, 0x2328); // height, twips
    put16(o, 0x0038); // scroll bars and sheet tabs shown
    put16(o, 0);      // active sheet
    put16(o, 0);      // first visible tab
    put16(o, 1);      // selected sheets
    put16(o, 600);    // tab bar width, per mille
    endRecord(o, r);
}

void appendFont(std::string &o)
{
    const std::size_t r = beginRecord(o, kFont);
    put16(o, 200);    // 10 points in twips
    put16(o, 0);      // no italic, strike-out, outline
    put16(o, 0x7FFF); // automatic colour
    put16(o, 400);    // normal weight
    put16(o, 0);      // no super/subscript
    put8(o, 0);       // no underline
    put8(o, 0);       // family
    put8(o, 0);       // character set
    put8(o, 0);
    appendShortString(o, QStringLiteral("Arial"));
    endRecord(o, r);
}

void appendXf(std::string &o, quint16 font, quint16 format, bool style, quint8 usedAttributes)
{
    const std::size_t r = beginRecord(o, kXf);
    put16(o, font);
    put16(o, format);
    // Locked; a style XF has no parent (0xFFF), a cell XF's parent is the Normal style XF 0.
    put16(o, style ? 0xFFF5 : 0x0001);
    put8(o, 0x20); // general horizontal alignment, bottom aligned
    put8(o, 0);    // no rotation
    put8(o, 0);    // no indent, left-to-right context
    put8(o, usedAttributes);
    put32(o, 0); // no borders
    put32(o, 0);
    put16(o, 0x20C0); // automatic pattern colours (64, 65)
    endRecord(o, r);
}

// The classic default set: 15 style XFs, the cell XF 15, then the styles Comma, Comma [0],
// Currency, Currency [0] and Percent (built-in number formats 43, 41, 44, 42, 9).
void appendXfs(std::string &o)
{
    appendXf(o, 0, 0, true, 0x00);
    static const quint16 fonts[14] = {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (quint16 font : fonts)
        appendXf(o, font, 0, true, 0xF4);
    appendXf(o, 0, 0, false, 0x00);
    static const quint16 formats[5] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
    for (quint16 format : formats)
        appendXf(o, 1, format, true, 0xF8);
}

void appendStyles(std::string &o)
{
    static const quint8 styles[6][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
    for (const auto &s : styles) {
        const std::size_t r = beginRecord(o, kStyle);
        put16(o, static_cast<quint16>(0x8000 | s[0])); // built-in style
        put8(o, s[1]);
        put8(o, 0xFF); // no outline level
        endRecord(o, r);
    }
}

QString sanitisedSheetName(const QString &name)
{
    QString n = name.left(31);
    if (n.size() == 31 && QChar::isHighSurrogate(n.at(30).unicode()))
        n.chop(1);
    for (QChar &c : n) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    }
    return n.isEmpty() ? QStringLiteral("Sheet1") : n;
}

bool writeAll(QIODevice &device, const char *data, std::size_t size)
{
    return device.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

std::u16string toUtf16(const QString &q)
{
    return std::u16string(reinterpret_cast<const char16_t *>(q.utf16()), static_cast<std::size_t>(q.size()));
}

// Why the format cannot hold the cell, or nothing; *text receives the text of a text cell.
QString refusal(int row, int column, const CellValue &value, QString *text)
{
    if (row < 0 || row >= XlsWriter::kMaxRows)
        return QStringLiteral("an .xls sheet holds row indexes 0 to %1").arg(XlsWriter::kMaxRows - 1);
    if (column < 0 || column >= XlsWriter::kMaxColumns)
        return QStringLiteral("an .xls sheet holds column indexes 0 to %1").arg(XlsWriter::kMaxColumns - 1);
    if (value.kind != CellValue::Kind::Text)
        return {};
    *text = QString::fromUtf8(value.text.data(), static_cast<int>(std::min<std::size_t>(value.text.size(), INT_MAX)));
    if (text->size() > XlsWriter::kMaxTextLength)
        return QStringLiteral("text of %1 characters exceeds the .xls limit of %2").arg(text->size()).arg(XlsWriter::kMaxTextLength);
    return {};
}

} // namespace

XlsWriter::XlsWriter(const QString &sheetName)
    : m_sheetName(sanitisedSheetName(sheetName))
{
}

void XlsWriter::setLargeIntegersAsText(bool on)
{
    m_largeIntegersAsText = on;
}

int XlsWriter::nextRow() const
{
    return m_nextRow;
}

bool XlsWriter::setCell(int row, int column, const CellValue &value, QString *error)
{
    if (row >= m_nextRow)
        m_nextRow = row == INT_MAX ? row : row + 1;
    QString text;
    const QString reason = refusal(row, column, value, &text);
    if (!reason.isEmpty())
        return fail(error, QStringLiteral("Cell at row %1, column %2 left out: %3").arg(row).arg(column).arg(reason));
    if (value.kind == CellValue::Kind::Text)
        putText(row, column, toUtf16(text));
    else
        putCell(row, column, value);
    return true;
}

QStringList XlsWriter::appendRow(const CellRow &row)
{
    QStringList refused;
    const int index = m_nextRow;
    for (std::size_t c = 0; c < row.size(); ++c) {
        QString error;
        if (!setCell(index, static_cast<int>(std::min<std::size_t>(c, INT_MAX)), row[c], &error))
            refused << error;
    }
    m_nextRow = std::max(m_nextRow, index == INT_MAX ? index : index + 1);
    return refused;
}

void XlsWriter::putCell(int row, int column, const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null:
    case CellValue::Kind::Text:
        putText(row, column, {});
        return;
    case CellValue::Kind::Integer:
        if (m_largeIntegersAsText && (value.integer > kExactIntegerLimit || value.integer < -kExactIntegerLimit))
            putText(row, column, toUtf16(QString::number(value.integer)));
        else
            putNumber(row, column, static_cast<double>(value.integer));
        return;
    case CellValue::Kind::Real:
        // Excel has no cell for infinities or NaN: keep their text rather than a corrupt number.
        if (std::isfinite(value.real))
            putNumber(row, column, value.real);
        else
            putText(row, column, toUtf16(std::isnan(value.real) ? QStringLiteral("nan")
                                             : value.real > 0 ? QStringLiteral("inf")
                                                              : QStringLiteral("-inf")));
        return;
    }
}

void XlsWriter::putText(int row, int column, std::u16string &&text)
{
    const auto r = static_cast<quint16>(row);
    const auto c = static_cast<quint8>(column);
    const bool afterLast = m_cells.empty() || r > m_cells.back().row
        || (r == m_cells.back().row && c > m_cells.back().column);
    if (text.empty()) {
        // An empty cell is simply absent, unless it may have to clear an earlier value.
        if (!afterLast) {
            m_cells.push_back({r, c, kErasedCell, 0, 0.0});
            m_ordered = false;
        }
        return;
    }
    m_ordered = m_ordered && afterLast;
    m_cells.push_back({r, c, kTextCell, sharedString(std::move(text)), 0.0});
}

void XlsWriter::putNumber(int row, int column, double number)
{
    const auto r = static_cast<quint16>(row);
    const auto c = static_cast<quint8>(column);
    const bool afterLast = m_cells.empty() || r > m_cells.back().row
        || (r == m_cells.back().row && c > m_cells.back().column);
    m_ordered = m_ordered && afterLast;
    m_cells.push_back({r, c, kNumberCell, 0, number});
}

quint32 XlsWriter::sharedString(std::u16string &&text)
{
    auto [it, inserted] = m_sstIndex.try_emplace(std::move(text), static_cast<quint32>(m_sstStrings.size()));
    if (inserted)
        m_sstStrings.push_back(&it->first);
    return it->second;
}

// Brings cells into row-major order, keeping the last value given for each, as the records must be.
void XlsWriter::settleCells()
{
    if (m_ordered)
        return;
    const auto key = [](const Cell &c) { return (quint32(c.row) << 8) | c.column; };
    std::stable_sort(m_cells.begin(), m_cells.end(), [&](const Cell &a, const Cell &b) { return key(a) < key(b); });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const bool replaced = i + 1 < m_cells.size() && key(m_cells[i]) == key(m_cells[i + 1]);
        if (!replaced && m_cells[i].kind != kErasedCell)
            m_cells[kept++] = m_cells[i];
    }
    m_cells.resize(kept);
    m_ordered = true;
}

quint64 XlsWriter::textCellCount() const
{
    return static_cast<quint64>(std::count_if(m_cells.begin(), m_cells.end(), [](const Cell &c) { return c.kind == kTextCell; }));
}

// The workbook globals; *sheetOffsetAt receives where the sheet's stream offset is to be patched.
std::string XlsWriter::globals(quint32 *sheetOffsetAt) const
{
    std::string o;
    appendBof(o, kGlobalsSubstream);
    appendUint16Record(o, kCodepage, 1200); // UTF-16
    appendWindow1(o);
    appendUint16Record(o, kDateMode, 0); // 1900 date system
    for (int i = 0; i < 4; ++i)
        appendFont(o);
    appendXfs(o);
    appendStyles(o);
    const std::size_t r = beginRecord(o, kBoundSheet);
    *sheetOffsetAt = static_cast<quint32>(o.size());
    put32(o, 0);
    put8(o, 0); // visible
    put8(o, 0); // worksheet
    appendShortString(o, m_sheetName);
    endRecord(o, r);
    appendSst(o);
    appendEof(o);
    return o;
}

// The shared string table, split into CONTINUE records at the record size limit. A string's header
// never splits; its characters may, and each continuation repeats the option byte. Surrogate pairs
// stay whole so that readers decoding each piece on its own see valid text. EXTSST follows.
void XlsWriter::appendSst(std::string &o) const
{
    const auto unique = static_cast<quint32>(m_sstStrings.size());
    const quint32 bucket = std::max<quint32>(8, (unique + 127) / 128);
    std::vector<std::pair<quint32, quint16>> buckets;
    std::size_t record = beginRecord(o, kSst);
    put32(o, static_cast<quint32>(textCellCount()));
    put32(o, unique);
    const auto room = [&] { return kMaxRecordData - (o.size() - record); };
    const auto startContinue = [&] {
        endRecord(o, record);
        record = beginRecord(o, kContinue);
    };
    for (quint32 i = 0; i < unique; ++i) {
        const std::u16string &s = *m_sstStrings[i];
        const bool wide = needsWide(s.data(), s.size());
        const std::size_t unit = wide ? 2 : 1;
        const std::size_t firstChar = s.size() > 1 && isHighSurrogate(s[0]) ? 2 : 1;
        if (room() < 3 + firstChar * unit)
            startContinue();
        if (i % bucket == 0)
            buckets.emplace_back(static_cast<quint32>(o.size()), static_cast<quint16>(o.size() - record + 4));
        put16(o, static_cast<quint16>(s.size()));
        put8(o, wide ? 1 : 0);
        std::size_t pos = 0;
        for (;;) {
            std::size_t take = std::min(room() / unit, s.size() - pos);
            if (take > 1 && take < s.size() - pos && isHighSurrogate(s[pos + take - 1]))
                --take;
            appendChars(o, s.data() + pos, take, wide);
            pos += take;
            if (pos == s.size())
                break;
            startContinue();
            put8(o, wide ? 1 : 0);
        }
    }
    endRecord(o, record);
    appendExtSst(o, bucket, buckets);
}

quint64 XlsWriter::sheetSize() const
{
    const quint64 texts = textCellCount();
    return kBofSize + kDimensionsSize + kWindow2Size + texts * kLabelSstSize
        + (m_cells.size() - texts) * kNumberSize + kEofSize;
}

// BOF, the used range and the window settings that open the sheet's records.
void XlsWriter::appendSheetHead(std::string &o) const
{
    appendBof(o, kWorksheetSubstream);
    quint16 firstColumn = 0;
    quint16 lastColumn = 0;
    if (!m_cells.empty()) {
        const auto [lo, hi] = std::minmax_element(m_cells.begin(), m_cells.end(),
                                                  [](const Cell &a, const Cell &b) { return a.column < b.column; });
        firstColumn = lo->column;
        lastColumn = hi->column + 1;
    }
    std::size_t r = beginRecord(o, kDimensions);
    put32(o, m_cells.empty() ? 0 : m_cells.front().row);
    put32(o, m_cells.empty() ? 0 : m_cells.back().row + 1u);
    put16(o, firstColumn);
    put16(o, lastColumn);
    put16(o, 0);
    endRecord(o, r);
    r = beginRecord(o, kWindow2);
    put16(o, 0x06B6); // grid, headers, zeros, outline symbols shown; sheet selected and active
    put16(o, 0);      // top row
    put16(o, 0);      // left column
    put32(o, 64);     // automatic grid colour
    put16(o, 0);      // zoom factors: defaults
    put16(o, 0);
    put32(o, 0);
    endRecord(o, r);
}

bool XlsWriter::writeSheet(QIODevice &device) const
{
    std::string o;
    o.reserve(kWriteChunk + 64);
    appendSheetHead(o);
    for (const Cell &c : m_cells) {
        appendCell(o, c.row, c.column, c.kind == kTextCell, c.sst, c.number);
        if (o.size() >= kWriteChunk) {
            if (!writeAll(device, o.data(), o.size()))
                return false;
            o.clear();
        }
    }
    appendEof(o);
    return writeAll(device, o.data(), o.size());
}

bool XlsWriter::save(const QString &path, QString *error)
{
    settleCells();
    quint32 sheetOffsetAt = 0;
    std::string head = globals(&sheetOffsetAt);
    const CompoundFileWriter container(QStringLiteral("Workbook"), head.size() + sheetSize());
    if (!container.fits())
        return fail(error, QStringLiteral("The workbook is too large for the .xls format"));
    patch32(head, sheetOffsetAt, static_cast<quint32>(head.size()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    const QByteArray header = container.header();
    const QByteArray trailer = container.trailer();
    const bool written = writeAll(file, header.constData(), std::size_t(header.size()))
        && writeAll(file, head.data(), head.size()) && writeSheet(file)
        && writeAll(file, trailer.constData(), std::size_t(trailer.size()));
    if (!written) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(error, why);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}
