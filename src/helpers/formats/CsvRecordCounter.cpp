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
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TAVRICK_CSV_WIDE_VECTORS 1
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

/// A 64-byte block loaded once; each byte class costs one compare pass when asked for.
#ifdef TAVRICK_CSV_SSE2
class Block
{
public:
    explicit Block(const char *p)
        : m_v0(load(p)), m_v1(load(p + 16)), m_v2(load(p + 32)), m_v3(load(p + 48))
    {
    }

    std::uint64_t equal(char c) const
    {
        const __m128i needle = _mm_set1_epi8(c);
        return bits(m_v0, needle) | bits(m_v1, needle) << 16 | bits(m_v2, needle) << 32 | bits(m_v3, needle) << 48;
    }

private:
    static __m128i load(const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static std::uint64_t bits(__m128i v, __m128i needle)
    {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)));
    }

    __m128i m_v0, m_v1, m_v2, m_v3;
};
#else
class Block
{
public:
    explicit Block(const char *p) : m_p(p) {}

    std::uint64_t equal(char c) const
    {
        std::uint64_t mask = 0;
        for (int i = 0; i < blockSize; ++i)
            mask |= m_p[i] == c ? std::uint64_t(1) << i : 0;
        return mask;
    }

private:
    const char *m_p;
};
#endif

#ifdef TAVRICK_CSV_WIDE_VECTORS
// Compiled for wider vectors whatever the build's baseline; called only where the processor has them.
__attribute__((target("avx2"))) inline std::uint64_t equal32(const char *p, char c)
{
    const __m256i needle = _mm256_set1_epi8(c);
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), needle)));
    const auto high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)), needle)));
    return std::uint64_t(low) | std::uint64_t(high) << 32;
}

__attribute__((target("avx2"))) inline BlockMasks masksAvx2(const char *p, char delimiter)
{
    return {equal32(p, '"'), equal32(p, delimiter), equal32(p, '\r'), equal32(p, '\n')};
}

__attribute__((target("avx512f,avx512bw"))) inline BlockMasks masksAvx512(const char *p, char delimiter)
{
    const __m512i v = _mm512_loadu_si512(p);
    return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"')), _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(delimiter)),
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r')), _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'))};
}

bool processorHas(CsvRecordCounter::Instructions instructions)
{
    switch (instructions) {
    case CsvRecordCounter::Instructions::Avx512:
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul");
    case CsvRecordCounter::Instructions::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul");
    default:
        return true;
    }
}
#endif

/// Set bits of x. With the instruction at hand (hardware true, in code compiled for it) it is one
/// instruction; without it std::popcount becomes a library call, slower than these few steps.
template <bool hardware>
int popcount64(std::uint64_t x)
{
    if constexpr (hardware) {
        return std::popcount(x);
    } else {
        x -= (x >> 1) & 0x5555555555555555ULL;
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((x * 0x0101010101010101ULL) >> 56);
    }
}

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
    /// A scan from offset start with the given instructions, which the processor must have.
    CleanScan(char delimiter, qint64 start, CsvRecordCounter::Instructions instructions)
        : m_delimiter(delimiter), m_instructions(instructions), m_offset(start), m_recordStart(start)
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
        size_t b = 0;
        switch (m_instructions) {
#ifdef TAVRICK_CSV_WIDE_VECTORS
        case CsvRecordCounter::Instructions::Avx512:
            b = scanFullBlocksAvx512(data, n);
            break;
        case CsvRecordCounter::Instructions::Avx2:
            b = scanFullBlocksAvx2(data, n);
            break;
#endif
        default:
            b = scanFullBlocks(data, n);
            break;
        }
        if (b < n && !m_tooLong) {
            char padded[blockSize] = {};
            std::memcpy(padded, data + b, n - b);
            scanGeneral(masksOf(Block(padded)), data, b, n - b, n);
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
    /// The state the block scan carries from block to block, copied out of the members while a
    /// chunk is scanned: the compiler must assume that reads through the char pointer of the data
    /// may alias members, so it could not keep them in registers.
    struct Carry {
        qint64 offset;
        qint64 records;
        qint64 recordStart;
        char delimiter;
        bool inQuote;
        bool prevCr;
        bool prevBoundary;
        bool skipFirst;
    };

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

#ifdef TAVRICK_CSV_WIDE_VECTORS
    /// Prefix XOR as one carry-less multiplication by all ones; only in code compiled for it.
    __attribute__((target("pclmul"))) static std::uint64_t prefixXorClmul(std::uint64_t x)
    {
        const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, std::int64_t(x)), _mm_set1_epi8(char(0xFF)), 0);
        return std::uint64_t(_mm_cvtsi128_si64(product));
    }
#endif

    static std::uint64_t prefixXor(std::uint64_t x)
    {
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }

    /// Counts the record ends among line-end bytes known to lie outside quotes.
    bool countEnds(std::uint64_t cr, std::uint64_t lf, qint64 base)
    {
        const std::uint64_t ends = cr | lf;
        if (ends == 0)
            return true;
        const std::uint64_t lfOfCrLf = lf & ((cr << 1) | (m_prevCr ? 1 : 0));
        const std::uint64_t first = ends & (~ends + 1);
        if (!endRecordAt(base + std::countr_zero(ends), (lfOfCrLf & first) == 0))
            return false;
        const std::uint64_t rest = ends & ~first;
        m_records += popcount64<false>(rest) - popcount64<false>(lfOfCrLf & rest);
        m_recordStart = base + (63 - std::countl_zero(ends)) + 1;
        return true;
    }

    /// Quoted regions by prefix XOR of the quote bits agree with the state machine when every
    /// opening quote follows a delimiter, a line end or a closing quote (the second of a doubled
    /// quote). Whatever follows a closing quote needs no check: text after it stays outside quotes
    /// in both, and a quote later in that field follows no delimiter, which this check catches.
    /// From the block before, only a closing quote counts (prevBoundary).
    static bool regularQuotes(std::uint64_t quote, std::uint64_t inside, std::uint64_t structural, const Carry &c)
    {
        const std::uint64_t opening = quote & inside;
        const std::uint64_t afterStructural = (structural << 1) | (c.prevBoundary ? 1 : 0);
        return (opening & ~afterStructural) == 0;
    }

    /// The prefix XOR way for a block of any length; false (nothing changed) when its quotes are
    /// not regular.
    bool scanRegularQuotes(const BlockMasks &m, size_t len, qint64 base)
    {
        const std::uint64_t inside = prefixXor(m.quote) ^ (m_inQuote ? ~std::uint64_t(0) : 0);
        if (!regularQuotes(m.quote, inside, m.delimiter | m.cr | m.lf | m.quote, carry()))
            return false;
        if (!countEnds(m.cr & ~inside, m.lf & ~inside, base))
            return true;
        m_inQuote = (inside >> 63) != 0;
        m_endsOnClosingQuote = ((m.quote & ~inside) >> (len - 1) & 1) != 0;
        return true;
    }

    Carry carry() const
    {
        return {m_offset, m_records, m_recordStart, m_delimiter, m_inQuote, m_prevCr, m_prevBoundary, m_skipFirst};
    }

    void setCarry(const Carry &c)
    {
        m_records = c.records;
        m_recordStart = c.recordStart;
        m_inQuote = c.inQuote;
        m_prevCr = c.prevCr;
        m_prevBoundary = c.prevBoundary;
        m_skipFirst = c.skipFirst;
    }

    /// A block the fast way could not take, through the members; false when the scan must stop.
    bool slowBlock(Carry &c, const char *data, size_t b, size_t n)
    {
        setCarry(c);
        scanGeneral(masksOf(Block(data + b)), data, b, blockSize, n);
        c = carry();
        return !m_tooLong;
    }

    /// The quotes of a block, without a first one that ends a doubled quote begun in the block before.
    static std::uint64_t quotes(const Carry &c, const BlockMasks &m)
    {
        return m.quote & ~std::uint64_t(c.skipFirst ? 1 : 0);
    }

    /// Scans the whole blocks of a chunk; returns where the rest begins.
    size_t scanFullBlocks(const char *data, size_t n)
    {
        Carry c = carry();
        size_t b = 0;
        for (; b + blockSize <= n; b += blockSize) {
            const Block block(data + b);
            const BlockMasks m{block.equal('"'), block.equal(c.delimiter), block.equal('\r'), block.equal('\n')};
            if (!fastBlock<false>(c, m, prefixXor(quotes(c, m)), b) && !slowBlock(c, data, b, n))
                return b + blockSize;
        }
        setCarry(c);
        return b;
    }

#ifdef TAVRICK_CSV_WIDE_VECTORS
    __attribute__((target("avx2,popcnt,pclmul"))) size_t scanFullBlocksAvx2(const char *data, size_t n)
    {
        Carry c = carry();
        size_t b = 0;
        for (; b + blockSize <= n; b += blockSize) {
            const BlockMasks m = masksAvx2(data + b, c.delimiter);
            if (!fastBlock<true>(c, m, prefixXorClmul(quotes(c, m)), b) && !slowBlock(c, data, b, n))
                return b + blockSize;
        }
        setCarry(c);
        return b;
    }

    __attribute__((target("avx512f,avx512bw,popcnt,pclmul"))) size_t scanFullBlocksAvx512(const char *data, size_t n)
    {
        Carry c = carry();
        size_t b = 0;
        for (; b + blockSize <= n; b += blockSize) {
            const BlockMasks m = masksAvx512(data + b, c.delimiter);
            if (!fastBlock<true>(c, m, prefixXorClmul(quotes(c, m)), b) && !slowBlock(c, data, b, n))
                return b + blockSize;
        }
        setCarry(c);
        return b;
    }
#endif

    BlockMasks masksOf(const Block &block)
    {
        BlockMasks m{block.equal('"'), block.equal(m_delimiter), block.equal('\r'), block.equal('\n')};
        if (m_skipFirst) {
            m.quote &= ~std::uint64_t(1);
            m_skipFirst = false;
        }
        return m;
    }

    /// The common case without branches that depend on the data: quotes by prefix XOR, record
    /// ends counted from the masks. False, with nothing changed, for a block whose quotes are not
    /// regular or that lies near the field limit from its record's start; the exact way takes those.
    /// prefix is the prefix XOR of quotes(c, m), which the caller works out with the instructions it has.
    template <bool wide>
    static bool fastBlock(Carry &c, const BlockMasks &m, std::uint64_t prefix, size_t b)
    {
        const qint64 base = c.offset + static_cast<qint64>(b);
        if (base - c.recordStart > CsvReader::fieldLimit - 2 * blockSize)
            return false;
        const std::uint64_t quote = quotes(c, m);
        const std::uint64_t inside = prefix ^ (c.inQuote ? ~std::uint64_t(0) : 0);
        const std::uint64_t closing = quote & ~inside;
        const std::uint64_t structural = m.delimiter | m.cr | m.lf | quote;
        if (!regularQuotes(quote, inside, structural, c))
            return false;
        const std::uint64_t cr = m.cr & ~inside;
        const std::uint64_t lf = m.lf & ~inside;
        const std::uint64_t ends = cr | lf;
        const std::uint64_t lfOfCrLf = lf & ((cr << 1) | (c.prevCr ? 1 : 0));
        c.records += popcount64<wide>(ends) - popcount64<wide>(lfOfCrLf);
        c.recordStart = ends != 0 ? base + blockSize - std::countl_zero(ends) : c.recordStart;
        c.inQuote = (inside >> 63) != 0;
        c.prevCr = (cr >> 63) != 0;
        c.prevBoundary = ((m.delimiter | m.cr | m.lf | closing) >> 63) != 0;
        c.skipFirst = false;
        return true;
    }

    void scanGeneral(const BlockMasks &m, const char *data, size_t b, size_t len, size_t n)
    {
        const qint64 base = m_offset + static_cast<qint64>(b);
        m_endsOnClosingQuote = false;
        if (m.quote == 0) {
            if (!m_inQuote && !countEnds(m.cr, m.lf, base))
                return;
        } else if (!scanRegularQuotes(m, len, base)) {
            scanBits(m, data, b, len, n, base);
        }
        if (m_tooLong)
            return;
        const char last = data[b + len - 1];
        m_prevCr = !m_inQuote && last == '\r';
        m_prevBoundary = last == m_delimiter || last == '\r' || last == '\n' || m_endsOnClosingQuote;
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
    CsvRecordCounter::Instructions m_instructions;
    qint64 m_offset;
    qint64 m_recordStart;
    qint64 m_records = 0;
    bool m_inQuote = false;
    bool m_prevCr = false;
    bool m_prevBoundary = true;
    bool m_endsOnClosingQuote = false;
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

bool CsvRecordCounter::available(Instructions instructions)
{
#ifdef TAVRICK_CSV_WIDE_VECTORS
    return processorHas(instructions);
#else
    return instructions == Instructions::Best || instructions == Instructions::Portable;
#endif
}

std::optional<qint64> CsvRecordCounter::countClean(const QString &path, char delimiter, qint64 chunkSize,
                                                   Instructions instructions)
{
    if (instructions == Instructions::Best) {
        static const Instructions best = available(Instructions::Avx512) ? Instructions::Avx512
            : available(Instructions::Avx2)                            ? Instructions::Avx2
                                                                        : Instructions::Portable;
        instructions = best;
    }
    QFile file(path);
    if (chunkSize < 1 || !available(instructions) || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
    CleanScan scan(delimiter, start, instructions);
    // Each slice is validated and scanned while it is still in the processor's cache.
    constexpr size_t slice = size_t(64) << 10;
    for (;;) {
        const qint64 n = file.read(data, chunkSize);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        const char *unvalidated = data - tail;
        for (size_t offset = 0; offset < size_t(n); offset += slice) {
            const size_t length = std::min(slice, size_t(n) - offset);
            const char *end = data + offset + length;
            const size_t cut = incompleteTail(unvalidated, size_t(end - unvalidated));
            if (!simdjson::validate_utf8(unvalidated, size_t(end - unvalidated) - cut))
                return std::nullopt;
            unvalidated = end - cut;
            scan.scanChunk(data + offset, length);
            if (scan.tooLong())
                return std::nullopt;
        }
        tail = size_t(data + n - unvalidated);
        std::memmove(data - tail, unvalidated, tail);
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
