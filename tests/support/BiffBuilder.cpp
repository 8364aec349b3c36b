// SPDX-License-Identifier: GPL-3.0-or-later
#include "BiffBuilder.h"

#include "CompoundFileWriter.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// Builds the four-byte record header: the two-byte type, then the data length cut to 16 bits, both
// little-endian.
QByteArray header(quint16 type, int size)
{
    return BiffBuilder::u16(type) + BiffBuilder::u16(quint16(size));
}

// Every record this builder writes goes through here. For example, withHeader(0x000A, {}) gives
// only the four header bytes, with a length of zero, which closes the globals and each sheet.
QByteArray withHeader(quint16 type, const QByteArray &data)
{
    return header(type, int(data.size())) + data;
}

// Each cell record starts with the same six bytes: the row, the column and the cell style (XF)
// index, each as 16 bits.
QByteArray cellHead(int row, int column, int xf)
{
    return BiffBuilder::u16(quint16(row)) + BiffBuilder::u16(quint16(column)) + BiffBuilder::u16(quint16(xf));
}

// Writes count characters starting at index from. When wide, each takes two bytes; otherwise it
// takes only its low byte. The assertion catches a narrow run that holds a character above 0xFF.
// Split strings call this once per piece, so from need not be 0.
void appendUnits(QByteArray &out, const QString &text, int from, int count, bool wide)
{
    for (int i = from; i < from + count; ++i) {
        const char16_t u = text.at(i).unicode();
        Q_ASSERT(wide || u <= 0xFF);
        if (wide)
            out += BiffBuilder::u16(u);
        else
            out += char(u);
    }
}

// A string with a two-byte length and its characters, in one record.
QByteArray unicodeString(const QString &text)
{
    // One width serves the whole string. For example, "abc" gives 03 00, then 00, then a b c: six
    // bytes. A single character above 0xFF makes every character two bytes.
    const bool wide = BiffBuilder::needsWide(text);
    QByteArray out = BiffBuilder::u16(quint16(text.size())) + char(wide ? 1 : 0);
    appendUnits(out, text, 0, int(text.size()), wide);
    return out;
}

// Only the substream word changes between callers: 0x0005 for the globals, and 0x0010 or 0x0020
// (for sheet kind 2) in stream().
QByteArray bof(quint16 substream)
{
    return withHeader(0x0809, BiffBuilder::u16(0x0600) + BiffBuilder::u16(substream) + BiffBuilder::u16(0x0DBB)
                                  + BiffBuilder::u16(0x07CC) + BiffBuilder::u32(0) + BiffBuilder::u32(6));
}

// The record holds font 0, the number format, then a flags word that differs for style and cell
// XFs, then 14 zero bytes.
QByteArray xf(int format, bool style)
{
    QByteArray data = BiffBuilder::u16(0) + BiffBuilder::u16(quint16(format)) + BiffBuilder::u16(style ? 0xFFF5 : 0x0001);
    data += QByteArray(14, '\0');
    return withHeader(0x00E0, data);
}

} // namespace

// Presets XF indices 0 to 15 with format 0 before any addFormat. globals() writes indices 0 to 14
// as style XFs. Index 15 is the default xf of every cell method. So the first addFormat returns
// 16.
BiffBuilder::BiffBuilder()
{
    for (int i = 0; i < 16; ++i)
        m_xfFormats << 0;
}

// Little-endian, so u16(0x0600) gives the bytes 00 06.
QByteArray BiffBuilder::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray BiffBuilder::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// The double's bits are copied with memcpy rather than through a pointer cast, then written as
// eight little-endian bytes.
QByteArray BiffBuilder::f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}

// Counts UTF-16 units, so any unit above 0xFF forces two bytes per character. An empty string is
// narrow.
bool BiffBuilder::needsWide(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

// Bit 1 set marks an integer and bit 0 marks a value divided by 100. For example, 5 gives (5 << 2)
// | 2 = 22, or 23 when divided. The top two bits of value are lost in the shift.
quint32 BiffBuilder::rkInteger(qint32 value, bool divided)
{
    return (quint32(value) << 2) | 2u | (divided ? 1u : 0u);
}

// Keeps the double's upper 32 bits and clears the low two, so bit 1 stays 0 (not an integer). For
// example, 1.0 (0x3FF0000000000000) gives 0x3FF00000. Only doubles whose lower 34 bits are zero
// come back exactly.
quint32 BiffBuilder::rkDouble(double value, bool divided)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (quint32(bits >> 32) & ~3u) | (divided ? 1u : 0u);
}

// A null code means a built-in format, so no format record is written. Every call still appends an
// XF and returns its index, counted after the 16 presets.
int BiffBuilder::addFormat(int formatId, const QString &code)
{
    if (!code.isNull())
        m_formats << qMakePair(formatId, code);
    m_xfFormats << formatId;
    return int(m_xfFormats.size()) - 1;
}

int BiffBuilder::styleOfBuiltIn(int formatId)
{
    return addFormat(formatId);
}

// The returned index is the string's position in the table, as labelSst expects it.
int BiffBuilder::addString(const SstString &s)
{
    m_strings << s;
    return int(m_strings.size()) - 1;
}

// Every later record(), cell or dimensions call goes to this sheet. record() therefore needs at
// least one addSheet before it.
void BiffBuilder::addSheet(const QString &name, quint8 kind)
{
    m_sheets << Sheet{name, kind, {}};
}

// Kept in call order and written after the date mode, before the fonts.
void BiffBuilder::globalsRecord(quint16 type, const QByteArray &data)
{
    m_globalsRecords += withHeader(type, data);
}

void BiffBuilder::record(quint16 type, const QByteArray &data)
{
    m_sheets.last().records += withHeader(type, data);
}

void BiffBuilder::dimensions(int rows, int columns)
{
    record(0x0200, u32(0) + u32(quint32(rows)) + u16(0) + u16(quint16(columns)) + u16(0));
}

// index counts into the string table in addString order.
void BiffBuilder::labelSst(int row, int column, int index, int xf)
{
    record(0x00FD, cellHead(row, column, xf) + u32(quint32(index)));
}

void BiffBuilder::number(int row, int column, double value, int xf)
{
    record(0x0203, cellHead(row, column, xf) + f64(value));
}

// rk is taken as given, so callers build it with rkInteger or rkDouble.
void BiffBuilder::rk(int row, int column, quint32 rk, int xf)
{
    record(0x027E, cellHead(row, column, xf) + u32(rk));
}

void BiffBuilder::label(int row, int column, const QString &text, int xf)
{
    record(0x0204, cellHead(row, column, xf) + unicodeString(text));
}

void BiffBuilder::boolErr(int row, int column, quint8 value, bool isError, int xf)
{
    record(0x0205, cellHead(row, column, xf) + char(value) + char(isError ? 1 : 0));
}

void BiffBuilder::blank(int row, int column, int xf)
{
    record(0x0201, cellHead(row, column, xf));
}

// The cached double comes first, then a zero option word, four zero bytes and a token array length
// of 3, which matches the three token bytes after it.
void BiffBuilder::formulaNumber(int row, int column, double value, int xf)
{
    // The formula itself: the integer 1 (ptgInt).
    record(0x0006, cellHead(row, column, xf) + f64(value) + u16(0) + u32(0) + u16(3) + char(0x1E) + u16(1));
}

void BiffBuilder::formulaSpecial(int row, int column, quint8 kind, quint8 value, int xf)
{
    // The eight-byte result slot: kind, a zero, value, three zeros, and a closing 0xFFFF that sets
    // it apart from a numeric result.
    const QByteArray result = QByteArray(1, char(kind)) + char(0) + char(value) + QByteArray(3, '\0') + u16(0xFFFF);
    record(0x0006, cellHead(row, column, xf) + result + u16(0) + u32(0) + u16(3) + char(0x1E) + u16(1));
}

// breaks are ascending positions within the text, not lengths. For example, "abcdef" with {2, 4}
// gives a STRING record with length 6, a width byte and "ab", then two CONTINUE records, "cd" and
// "ef", each led by its own width byte.
void BiffBuilder::formulaString(const QString &text, const QList<int> &breaks)
{
    const bool wide = needsWide(text);
    QByteArray first = u16(quint16(text.size())) + char(wide ? 1 : 0);
    int from = 0;
    QList<int> ends = breaks;
    ends << int(text.size());
    QByteArray *current = &first;
    QList<QByteArray> continues;
    for (const int end : ends) {
        appendUnits(*current, text, from, end - from, wide);
        from = end;
        // A break at the text's end opens no empty record, because the end is not below the size.
        if (end < text.size()) {
            continues << QByteArray(1, char(wide ? 1 : 0));
            // The pointer is taken right after the append, so it always addresses the current last
            // element even if the list reallocated.
            current = &continues.last();
        }
    }
    record(0x0207, first);
    for (const QByteArray &c : continues)
        record(0x003C, c);
}

// The first record is the string table itself and starts with two counts (total uses, then unique
// strings). Every later record is a CONTINUE.
void BiffBuilder::appendSst(QByteArray &out) const
{
    quint32 total = 0;
    QList<QByteArray> records{u32(0) + u32(quint32(m_strings.size()))};
    // Space left in the record being filled, measured against kMaxRecordData.
    const auto room = [&] { return kMaxRecordData - int(records.last().size()); };
    const auto newRecord = [&] { records << QByteArray(); };
    // Raw bytes run on into the next record without any marker.
    const auto appendRaw = [&](const QByteArray &bytes) {
        for (const char b : bytes) {
            if (room() < 1)
                newRecord();
            records.last() += b;
        }
    };
    for (const SstString &s : m_strings) {
        ++total;
        if (s.breakBefore)
            newRecord();
        QByteArray head = u16(quint16(s.text.size()));
        // Option bits: 1 wide, 4 phonetic data follows, 8 formatting runs follow. The run count
        // and phonetic size come after them in that order.
        head += char((s.wide ? 1 : 0) | (s.phoneticBytes ? 4 : 0) | (s.richRuns ? 8 : 0));
        if (s.richRuns)
            head += u16(quint16(s.richRuns));
        if (s.phoneticBytes)
            head += u32(quint32(s.phoneticBytes));
        // The header and at least one character must share a record. For example, 4 bytes of room,
        // a 3-byte header and a wide string need 5, so a new record is started.
        if (room() < int(head.size()) + (s.wide ? 2 : 1))
            newRecord();
        records.last() += head;
        bool wide = s.wide;
        int pos = 0;
        int next = 0;
        // Also loops when a break sits at the current position, so a break at the text's end still
        // opens a record with its width byte.
        while (pos < s.text.size() || (next < s.breaks.size() && s.breaks[next].first == pos)) {
            const int breakAt = next < s.breaks.size() ? s.breaks[next].first : int(s.text.size());
            // An explicit break starts a record led by the given width, which may differ from the
            // width before it.
            if (pos == breakAt && next < s.breaks.size()) {
                wide = s.breaks[next++].second;
                newRecord();
                records.last() += char(wide ? 1 : 0);
                continue;
            }
            const int unit = wide ? 2 : 1;
            // Split automatically when not even one character fits, for example 1 byte left for a
            // wide string. The new record repeats the current width byte.
            if (room() < unit) {
                newRecord();
                records.last() += char(wide ? 1 : 0);
                continue;
            }
            // Takes as many characters as fit, but never past the next break.
            const int take = qMin(breakAt - pos, room() / unit);
            appendUnits(records.last(), s.text, pos, take, wide);
            pos += take;
        }
        if (s.breakAfterCharacters)
            newRecord();
        QByteArray runs;
        // Run r starts at character r and uses font r % 4, within the four fonts that globals()
        // writes.
        for (int r = 0; r < s.richRuns; ++r)
            runs += u16(quint16(r)) + u16(quint16(r % 4));
        QByteArray phonetic(s.phoneticBytes, '\x5A');
        // Runs and phonetic bytes continue across records with no width byte, which is why
        // appendRaw adds none.
        if (s.breakInRuns && !runs.isEmpty()) {
            // Between two runs, as Excel splits them.
            const int half = s.richRuns / 2 * 4;
            appendRaw(runs.left(half));
            newRecord();
            appendRaw(runs.mid(half));
        } else {
            appendRaw(runs);
        }
        if (s.breakInPhonetic && !phonetic.isEmpty()) {
            appendRaw(phonetic.left(phonetic.size() / 2));
            newRecord();
            appendRaw(phonetic.mid(phonetic.size() / 2));
        } else {
            appendRaw(phonetic);
        }
    }
    // The total is patched in after the loop, once every string has been counted.
    qToLittleEndian(total, records.first().data());
    out += withHeader(0x00FC, records.first());
    for (int i = 1; i < records.size(); ++i)
        out += withHeader(0x003C, records[i]);
}

QByteArray BiffBuilder::globals(QList<int> *sheetOffsetsAt) const
{
    QByteArray out = bof(0x0005);
    out += withHeader(0x0042, u16(1200));
    out += withHeader(0x0022, u16(m_date1904 ? 1 : 0));
    out += m_globalsRecords;
    // Four identical fonts, so font 0 for the XFs and fonts 0 to 3 for the formatting runs all
    // exist.
    QByteArray font = u16(200) + u16(0) + u16(0x7FFF) + u16(400) + u16(0) + QByteArray(4, '\0');
    font += QByteArray(1, char(5)) + char(0) + QByteArray("Arial");
    for (int i = 0; i < 4; ++i)
        out += withHeader(0x0031, font);
    for (const auto &[id, code] : m_formats)
        out += withHeader(0x041E, u16(quint16(id)) + unicodeString(code));
    // The first 15 XFs are written as style XFs and the rest as cell XFs.
    for (int i = 0; i < m_xfFormats.size(); ++i)
        out += xf(m_xfFormats[i], i < 15);
    for (const Sheet &sheet : m_sheets) {
        const bool wide = needsWide(sheet.name);
        QByteArray name = QByteArray(1, char(sheet.name.size())) + char(wide ? 1 : 0);
        appendUnits(name, sheet.name, 0, int(sheet.name.size()), wide);
        *sheetOffsetsAt << int(out.size()) + 4;
        out += withHeader(0x0085, u32(0) + char(0) + char(sheet.kind) + name);
    }
    appendSst(out);
    out += withHeader(0x000A, {});
    return out;
}

// A sheet's stream position is known only once the globals and the sheets before it are written.
// Each placeholder is therefore patched just before that sheet's BOF is appended.
QByteArray BiffBuilder::stream() const
{
    QList<int> offsetsAt;
    QByteArray out = globals(&offsetsAt);
    for (int i = 0; i < m_sheets.size(); ++i) {
        qToLittleEndian(quint32(out.size()), out.data() + offsetsAt[i]);
        out += bof(m_sheets[i].kind == 2 ? 0x0020 : 0x0010);
        out += m_sheets[i].records;
        out += withHeader(0x000A, {});
    }
    return out;
}

// Fails if the container cannot hold the stream, the file cannot be opened, or any write comes up
// short. The container header must be exactly 512 bytes. On a failed write the file is left partly
// written.
bool BiffBuilder::save(const QString &path) const
{
    const QByteArray data = stream();
    const CompoundFileWriter container(QStringLiteral("Workbook"), quint64(data.size()));
    QFile file(path);
    if (!container.fits() || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(container.header()) == 512 && file.write(data) == data.size()
        && file.write(container.trailer()) == container.trailer().size();
}
