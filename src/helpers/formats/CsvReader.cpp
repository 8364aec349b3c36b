// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvReader.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TAVRICK_CSV_SSE2 1
#endif

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Counts the bytes that are not UTF-8 continuation bytes. A two-byte character therefore counts
// once, even when its bytes arrive in different appends.
qint64 countCodePoints(const char *begin, const char *end)
{
    return std::count_if(begin, end, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// ORs all bytes together, eight at a time, and checks for any high bit. Text without one needs no
// UTF-8 validation.
bool isAscii(const std::string &text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p != end; ++p)
        high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

/// The first of [p, end) that is one of the three bytes, or end.
const char *findAny(const char *p, const char *end, char a, char b, char c)
{
#ifdef TAVRICK_CSV_SSE2
    // Compares 16 bytes per step. movemask sets one bit per matching byte, so countr_zero gives
    // the first match. The tail is left to the byte loop.
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)), _mm_cmpeq_epi8(v, vc));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    for (; p != end; ++p) {
        if (*p == a || *p == b || *p == c)
            return p;
    }
    return end;
}

} // namespace

// The buffer has at least one byte, so fill() can always make progress.
CsvReader::CsvReader(char delimiter, qint64 bufferSize)
    : m_delimiter(delimiter)
    , m_bufferSize(std::max<qint64>(bufferSize, 1))
    , m_buffer(new char[static_cast<size_t>(m_bufferSize)])
{
}

CsvReader::~CsvReader() = default;

const char *CsvReader::skipReasonName(SkipReason reason)
{
    return reason == SkipReason::InvalidUtf8 ? "UnicodeDecodeError" : "csv.Error";
}

// Resets all parse state so the reader can be reused. After a failed open, m_eof without
// m_readError makes next() return End rather than Error.
bool CsvReader::open(const QString &path)
{
    m_file.close();
    m_file.setFileName(path);
    m_pos = m_end = m_buffer.get();
    m_eof = false;
    m_readError = false;
    m_afterCr = false;
    m_lineEnds = 0;
    m_skipReason = SkipReason::None;
    m_errorString.clear();
    // Unbuffered: our own buffer is the only copy between the kernel and the parser.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_errorString = m_file.errorString();
        m_eof = true;
        return false;
    }
    const QByteArray head = m_file.read(3);
    // Drops a UTF-8 byte order mark. Without one, or with a file shorter than three bytes, it goes
    // back to the start.
    if (head != QByteArrayLiteral("\xEF\xBB\xBF") && !m_file.seek(0)) {
        m_errorString = m_file.errorString();
        m_eof = true;
        return false;
    }
    return true;
}

// Only called once m_pos has reached m_end, so overwriting the buffer loses no unparsed byte. A
// zero-byte read is the end of the file; a negative one is a read error.
bool CsvReader::fill()
{
    if (m_eof)
        return false;
    const qint64 n = m_file.read(m_buffer.get(), m_bufferSize);
    if (n <= 0) {
        m_eof = true;
        if (n < 0) {
            m_readError = true;
            m_errorString = m_file.errorString();
        }
        return false;
    }
    m_pos = m_buffer.get();
    m_end = m_pos + n;
    return true;
}

// Cells past count are reused to keep their string capacity, and finishRecord cuts the row to
// count afterwards. A m_fieldChars of -1 means the new field's characters are not counted yet.
std::string &CsvReader::newField(CellRow &row, size_t &count)
{
    if (count == row.size())
        row.emplace_back();
    CellValue &cell = row[count++];
    cell.kind = CellValue::Kind::Text;
    cell.text.clear();
    m_fieldChars = -1;
    return cell.text;
}

// At most fieldLimit bytes cannot be more than fieldLimit characters, so counting starts only once
// the bytes pass the limit. After that, each later span adds its own count.
bool CsvReader::appendSpan(std::string &field, const char *begin, const char *end)
{
    field.append(begin, end);
    if (static_cast<qint64>(field.size()) <= fieldLimit)
        return true;
    // Bytes over the limit need not mean characters over it: count code points from here on.
    if (m_fieldChars < 0)
        m_fieldChars = countCodePoints(field.data(), field.data() + field.size());
    else
        m_fieldChars += countCodePoints(begin, end);
    return m_fieldChars <= fieldLimit;
}

bool CsvReader::appendChar(std::string &field, char c)
{
    return appendSpan(field, &c, &c + 1);
}

// Remembers a CR so that an LF right after it, even in the next buffer, is skipped by next() as
// part of the same line end.
void CsvReader::consumeLineEnd()
{
    m_afterCr = *m_pos == '\r';
    ++m_pos;
    ++m_lineEnds;
}

// Drops input up to and including the next line end, refilling as needed, so parsing resumes on
// the next line.
void CsvReader::skipRestOfLine()
{
    for (;;) {
        if (m_pos == m_end && !fill())
            return;
        const char *p = std::find_if(m_pos, m_end, isLineEnd);
        m_pos = p;
        if (p != m_end) {
            consumeLineEnd();
            return;
        }
    }
}

// A single field with invalid UTF-8 skips the whole record, which has already been consumed.
RowReader::Status CsvReader::finishRecord(CellRow &row, size_t count)
{
    row.resize(count);
    for (const CellValue &cell : row) {
        if (!isAscii(cell.text) && !simdjson::validate_utf8(cell.text.data(), cell.text.size())) {
            m_skipReason = SkipReason::InvalidUtf8;
            m_skipKind = SkipKind::NotUtf8;
            return Status::Skipped;
        }
    }
    return Status::Row;
}

RowReader::Status CsvReader::next(CellRow &row)
{
    if (m_readError)
        return Status::Error;
    m_skipReason = SkipReason::None;
    // A CR LF's line feed still waiting belongs to the line already counted.
    m_recordPosition = m_lineEnds + 1;
    size_t count = 0;
    std::string *field = nullptr;
    State state = State::StartRecord;
    const auto malformed = [this] {
        m_skipReason = SkipReason::Malformed;
        m_skipKind = SkipKind::Unreadable;
        return Status::Skipped;
    };

    for (;;) {
        // At end of input, a last record without a line break is still returned, even inside an
        // unclosed quote.
        if (m_pos == m_end && !fill()) {
            if (m_readError)
                return Status::Error;
            if (state == State::StartRecord)
                return Status::End;
            return finishRecord(row, count);
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (*m_pos == '\n') {
                ++m_pos;
                continue;
            }
        }
        const char c = *m_pos;
        switch (state) {
        case State::StartRecord:
            // An empty line gives a Row with zero fields, not a skip.
            if (isLineEnd(c)) {
                consumeLineEnd();
                return finishRecord(row, 0);
            }
            field = &newField(row, count);
            state = State::StartField;
            [[fallthrough]];
        case State::StartField:
            // A quote opens quoting only at the start of a field. Further into a field it is an
            // ordinary character.
            if (c == CsvDialect::quote) {
                ++m_pos;
                state = State::InQuoted;
            } else if (c == m_delimiter) {
                ++m_pos;
                field = &newField(row, count);
            } else if (isLineEnd(c)) {
                consumeLineEnd();
                return finishRecord(row, count);
            } else {
                state = State::InField;
            }
            break;
        case State::InField: {
            const char *p = findAny(m_pos, m_end, m_delimiter, '\n', '\r');
            const bool ok = appendSpan(*field, m_pos, p);
            m_pos = p;
            if (!ok) {
                skipRestOfLine();
                return malformed();
            }
            // The buffer ran out mid-field: the state stays as it is and the loop refills.
            if (p == m_end)
                break;
            if (*p == m_delimiter) {
                ++m_pos;
                field = &newField(row, count);
                state = State::StartField;
            } else {
                consumeLineEnd();
                return finishRecord(row, count);
            }
            break;
        }
        case State::InQuoted: {
            // Inside quotes, only a quote or a line end stops the scan.
            const char *p = findAny(m_pos, m_end, CsvDialect::quote, '\n', '\r');
            const bool ok = appendSpan(*field, m_pos, p);
            m_pos = p;
            if (!ok) {
                skipRestOfLine();
                return malformed();
            }
            if (p == m_end)
                break;
            if (*p == CsvDialect::quote) {
                ++m_pos;
                state = State::QuoteInQuoted;
            } else {
                // A CR, an LF or a CR LF inside quotes each becomes one '\n', since m_afterCr
                // drops the LF after a CR. "a" CR LF "b" gives a, newline, b.
                consumeLineEnd();
                // The line break itself passed the limit: its line has ended, nothing is left to drop.
                if (!appendChar(*field, '\n'))
                    return malformed();
            }
            break;
        }
        // Two quotes give one literal quote. A quote followed by a delimiter or line end closes
        // the field.
        case State::QuoteInQuoted:
            if (c == CsvDialect::quote) {
                ++m_pos;
                state = State::InQuoted;
                if (!appendChar(*field, CsvDialect::quote)) {
                    skipRestOfLine();
                    return malformed();
                }
            } else if (c == m_delimiter) {
                ++m_pos;
                field = &newField(row, count);
                state = State::StartField;
            } else if (isLineEnd(c)) {
                consumeLineEnd();
                return finishRecord(row, count);
            } else {
                // Any other character after the closing quote is not consumed here and continues
                // the field unquoted, so "ab"c gives abc.
                state = State::InField;
            }
            break;
        }
    }
}
