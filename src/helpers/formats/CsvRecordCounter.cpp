// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvRecordCounter.h"

#include <QFile>

#include <simdjson.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TAVRICK_CSV_SSE2 1
#endif

namespace {

constexpr int blockSize = 64;

/// One bit per byte of a 64-byte block for each byte the scan cares about.
struct BlockMasks {
    std::uint64_t quote = 0;
    std::uint64_t delimiter = 0;
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
};

#ifdef TAVRICK_CSV_SSE2
std::uint64_t equalMask(const __m128i (&v)[4], char c)
{
    const __m128i needle = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], needle)));
        mask |= std::uint64_t(m) << (16 * k);
    }
    return mask;
}

BlockMasks masksOf(const char *p, char delimiter)
{
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    return {equalMask(v, '"'), equalMask(v, delimiter), equalMask(v, '\r'), equalMask(v, '\n')};
}
#else
BlockMasks masksOf(const char *p, char delimiter)
{
    BlockMasks m;
    for (int i = 0; i < blockSize; ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        m.quote |= p[i] == '"' ? bit : 0;
        m.delimiter |= p[i] == delimiter ? bit : 0;
        m.cr |= p[i] == '\r' ? bit : 0;
        m.lf |= p[i] == '\n' ? bit : 0;
    }
    return m;
}
#endif

/// Length of a UTF-8 sequence cut off at the end of the data (0 when the data ends on a whole character).
size_t incompleteTail(const char *data, size_t n)
{
    for (size_t k = 1; k <= 3 && k <= n; ++k) {
        const auto b = static_cast<unsigned char>(data[n - k]);
        if ((b & 0xC0) == 0x80)
            continue;
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > k ? k : 0;
    }
    return 0;
}

/// The quote and line-end state machine of CsvReader, run on bit masks. It stops (tooLong) at a
/// record long enough that the field limit might apply; the caller then counts by reading.
class CleanScan
{
public:
    explicit CleanScan(char delimiter, qint64 start)
        : m_delimiter(delimiter), m_offset(start), m_recordStart(start)
    {
    }

    bool tooLong() const { return m_tooLong; }

    void scanChunk(const char *data, size_t n)
    {
        if (m_pendingQuote && n > 0) {
            m_pendingQuote = false;
            if (data[0] == '"')
                m_skipFirst = true;
            else
                m_inQuote = false;
        }
        for (size_t b = 0; b < n && !m_tooLong; b += blockSize) {
            const size_t len = std::min<size_t>(blockSize, n - b);
            BlockMasks m;
            if (len == blockSize) {
                m = masksOf(data + b, m_delimiter);
            } else {
                char padded[blockSize] = {};
                std::memcpy(padded, data + b, len);
                m = masksOf(padded, m_delimiter);
            }
            scanBlock(m, data, b, len, n);
        }
        m_offset += static_cast<qint64>(n);
    }

    qint64 finish()
    {
        if (m_pendingQuote)
            m_inQuote = false;
        if (m_offset - m_recordStart > CsvReader::fieldLimit)
            m_tooLong = true;
        return m_records + (m_offset > m_recordStart ? 1 : 0);
    }

private:
    bool endRecordAt(qint64 pos, bool counts)
    {
        if (pos - m_recordStart > CsvReader::fieldLimit) {
            m_tooLong = true;
            return false;
        }
        m_records += counts ? 1 : 0;
        m_recordStart = pos + 1;
        return true;
    }

    void scanBlock(BlockMasks m, const char *data, size_t b, size_t len, size_t n)
    {
        const qint64 base = m_offset + static_cast<qint64>(b);
        if (m_skipFirst) {
            m.quote &= ~std::uint64_t(1);
            m_skipFirst = false;
        }
        if (!m_inQuote && m.quote == 0) {
            const std::uint64_t ends = m.cr | m.lf;
            if (ends != 0) {
                const std::uint64_t lfOfCrLf = m.lf & ((m.cr << 1) | (m_prevCr ? 1 : 0));
                if (!endRecordAt(base + std::countr_zero(ends), true))
                    return;
                m_records += std::popcount(ends) - std::popcount(lfOfCrLf) - 1;
                m_recordStart = base + (63 - std::countl_zero(ends)) + 1;
            }
        } else if (m.quote != 0) {
            scanBits(m, data, b, len, n, base);
            if (m_tooLong)
                return;
        }
        const std::uint64_t last = std::uint64_t(1) << (len - 1);
        m_prevCr = !m_inQuote && (m.cr & last) != 0;
        m_prevBoundary = ((m.delimiter | m.cr | m.lf) & last) != 0;
        if (base + static_cast<qint64>(len) - m_recordStart > CsvReader::fieldLimit)
            m_tooLong = true;
    }

    void scanBits(const BlockMasks &m, const char *data, size_t b, size_t len, size_t n, qint64 base)
    {
        const std::uint64_t afterBoundary = ((m.delimiter | m.cr | m.lf) << 1) | (m_prevBoundary ? 1 : 0);
        std::uint64_t bits = m.quote | m.cr | m.lf;
        while (bits != 0) {
            const int i = std::countr_zero(bits);
            const std::uint64_t bit = std::uint64_t(1) << i;
            bits &= bits - 1;
            if (m_inQuote) {
                if ((m.quote & bit) == 0)
                    continue;
                if (size_t(i) + 1 < len) {
                    if (m.quote & (bit << 1))
                        bits &= ~(bit << 1); // a doubled quote stays inside the field
                    else
                        m_inQuote = false;
                } else if (b + size_t(i) + 1 < n) {
                    if (data[b + size_t(i) + 1] == '"')
                        m_skipFirst = true;
                    else
                        m_inQuote = false;
                } else {
                    m_pendingQuote = true;
                }
            } else if (m.quote & bit) {
                m_inQuote = (afterBoundary & bit) != 0;
            } else {
                const bool lfOfCrLf = (m.lf & bit) && (i > 0 ? (m.cr & (bit >> 1)) != 0 : m_prevCr);
                if (!endRecordAt(base + i, !lfOfCrLf))
                    return;
            }
        }
    }

    char m_delimiter;
    qint64 m_offset;
    qint64 m_recordStart;
    qint64 m_records = 0;
    bool m_inQuote = false;
    bool m_prevCr = false;
    bool m_prevBoundary = true;
    bool m_pendingQuote = false;
    bool m_skipFirst = false;
    bool m_tooLong = false;
};

} // namespace

CsvRecordCounter::Result CsvRecordCounter::count(const QString &path, char delimiter, const FailureSink &onFailure)
{
    if (const std::optional<qint64> records = countClean(path, delimiter)) {
        Result result;
        result.records = *records;
        return result;
    }
    return countByReading(path, delimiter, onFailure);
}

std::optional<qint64> CsvRecordCounter::countClean(const QString &path, char delimiter, qint64 chunkSize)
{
    QFile file(path);
    if (chunkSize < 1 || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    qint64 start = 0;
    if (file.read(3) == QByteArrayLiteral("\xEF\xBB\xBF"))
        start = 3;
    else if (!file.seek(0))
        return std::nullopt;

    // A character cut off at the end of one read is validated with the next: its bytes move to
    // just before the next read's data.
    constexpr size_t tailRoom = 4;
    std::vector<char> buffer(tailRoom + static_cast<size_t>(chunkSize));
    char *const data = buffer.data() + tailRoom;
    size_t tail = 0;
    CleanScan scan(delimiter, start);
    for (;;) {
        const qint64 n = file.read(data, chunkSize);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        const char *region = data - tail;
        const size_t regionSize = tail + static_cast<size_t>(n);
        const size_t cut = incompleteTail(region, regionSize);
        if (!simdjson::validate_utf8(region, regionSize - cut))
            return std::nullopt;
        scan.scanChunk(data, static_cast<size_t>(n));
        if (scan.tooLong())
            return std::nullopt;
        std::memmove(data - cut, region + regionSize - cut, cut);
        tail = cut;
    }
    const qint64 records = scan.finish();
    if (tail != 0 || scan.tooLong())
        return std::nullopt;
    return records;
}

CsvRecordCounter::Result CsvRecordCounter::countByReading(const QString &path, char delimiter,
                                                          const FailureSink &onFailure)
{
    Result result;
    CsvReader reader(delimiter);
    if (!reader.open(path)) {
        result.ok = false;
        result.errorString = reader.errorString();
        return result;
    }
    CellRow row;
    for (;;) {
        switch (reader.next(row)) {
        case RowReader::Status::Row:
            ++result.records;
            break;
        case RowReader::Status::Skipped:
            ++result.records;
            ++result.failedReads;
            if (onFailure)
                onFailure(reader.lastSkipReason());
            break;
        case RowReader::Status::End:
            return result;
        case RowReader::Status::Error:
            result.ok = false;
            result.errorString = reader.errorString();
            return result;
        }
    }
}
