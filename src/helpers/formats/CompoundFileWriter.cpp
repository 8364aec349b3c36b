// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompoundFileWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 kSectorSize = 512;
constexpr quint32 kIdsPerSector = kSectorSize / 4;
constexpr quint32 kHeaderDifatSlots = 109;
constexpr quint32 kDirEntrySize = 128;
constexpr quint32 kFreeSect = 0xFFFFFFFFu;
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFatSect = 0xFFFFFFFDu;
constexpr quint32 kDifSect = 0xFFFFFFFCu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr quint64 kMaxStreamSize = 0x7FFFFFFFu - 64u * 1024u * 1024u;

// Rounds up: 4096 bytes over 512-byte sectors gives 8, and 4097 gives 9.
quint32 ceilDiv(quint64 a, quint64 b)
{
    return static_cast<quint32>((a + b - 1) / b);
}

void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// Fills one 128-byte directory entry with no siblings. The name is cut to 31 characters so that
// its terminating zero, already zero in the buffer, fits the 64-byte field. The length counts that
// zero, so "Root Entry" (10 characters) gives 22.
void putDirEntry(QByteArray &dir, int at, const QString &name, quint8 type, quint32 child,
                 quint32 start, quint32 size)
{
    const QString n = name.left(31);
    for (int i = 0; i < n.size(); ++i)
        put16(dir, at + 2 * i, n.at(i).unicode());
    put16(dir, at + 0x40, static_cast<quint16>(2 * (n.size() + 1)));
    dir[at + 0x42] = static_cast<char>(type);
    dir[at + 0x43] = 1; // black: a lone entry or a root is a valid red-black tree
    put32(dir, at + 0x44, kNoStream);
    put32(dir, at + 0x48, kNoStream);
    put32(dir, at + 0x4C, child);
    put32(dir, at + 0x74, start);
    put32(dir, at + 0x78, size);
}

} // namespace

// The declared size is never below the mini stream cutoff, so even a tiny stream takes regular
// sectors.
CompoundFileWriter::CompoundFileWriter(const QString &streamName, quint64 streamSize)
    : m_streamName(streamName)
    , m_streamSize(streamSize)
    , m_declaredSize(std::max(streamSize, kMiniStreamCutoff))
{
    if (!fits())
        return;
    m_streamSectors = ceilDiv(m_declaredSize, kSectorSize);
    // The table must map its own sectors and those of its index: grow both until they settle.
    for (;;) {
        // Counts every sector the table must map: the stream's, the directory's, the table's own
        // and the index's.
        const quint64 total = quint64(m_streamSectors) + 1 + m_fatSectors + m_difatSectors;
        const quint32 fat = ceilDiv(total, kIdsPerSector);
        // Index sectors are needed only past the 109 header slots. Each holds 127 table ids,
        // because its last slot links onward.
        const quint32 difat = fat > kHeaderDifatSlots ? ceilDiv(fat - kHeaderDifatSlots, kIdsPerSector - 1) : 0;
        // For a 1000-byte stream: 8 stream sectors give a total of 9 and one table sector. The
        // next pass gives 10, still one table sector, so the loop stops.
        if (fat == m_fatSectors && difat == m_difatSectors)
            break;
        m_fatSectors = fat;
        m_difatSectors = difat;
    }
}

bool CompoundFileWriter::fits() const
{
    return m_streamSize <= kMaxStreamSize;
}

// The layout is stream sectors 0 to n-1, then the directory at n, then the table sectors, then the
// index sectors.
quint32 CompoundFileWriter::directorySector() const
{
    return m_streamSectors;
}

quint32 CompoundFileWriter::firstFatSector() const
{
    return m_streamSectors + 1;
}

quint32 CompoundFileWriter::firstDifatSector() const
{
    return firstFatSector() + m_fatSectors;
}

quint64 CompoundFileWriter::fileSize() const
{
    // Header, stream, directory, table and index. A 1000-byte stream gives 512 * (1 + 8 + 1 + 1) =
    // 5632 bytes.
    return quint64(kSectorSize) * (1 + m_streamSectors + 1 + m_fatSectors + m_difatSectors);
}

QByteArray CompoundFileWriter::header() const
{
    if (!fits())
        return {};
    QByteArray h(kSectorSize, '\0');
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h.data(), signature, sizeof signature);
    put16(h, 0x18, 0x003E); // minor version
    put16(h, 0x1A, 0x0003); // major version 3: 512-byte sectors
    put16(h, 0x1C, 0xFFFE); // little-endian
    put16(h, 0x1E, 9);      // sector size 2^9
    put16(h, 0x20, 6);      // mini sector size 2^6
    put32(h, 0x2C, m_fatSectors);
    put32(h, 0x30, directorySector());
    put32(h, 0x38, static_cast<quint32>(kMiniStreamCutoff));
    // The directory has no small streams, so there is no mini table.
    put32(h, 0x3C, kEndOfChain); // no mini FAT
    put32(h, 0x44, m_difatSectors ? firstDifatSector() : kEndOfChain);
    put32(h, 0x48, m_difatSectors);
    for (quint32 i = 0; i < kHeaderDifatSlots; ++i)
        put32(h, int(0x4C + 4 * i), i < m_fatSectors ? firstFatSector() + i : kFreeSect);
    return h;
}

QByteArray CompoundFileWriter::directory() const
{
    QByteArray dir(kSectorSize, '\0');
    // Entry 1 is the root's only child. The root owns no mini stream, so its start is end-of-chain
    // and its size is 0.
    putDirEntry(dir, 0, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    // The stream starts at sector 0 with the padded size, so a reader sees the zeros after short
    // data as part of the stream.
    putDirEntry(dir, kDirEntrySize, m_streamName, 2, kNoStream, 0, static_cast<quint32>(m_declaredSize));
    // Unused entries: empty name, no siblings and no child.
    for (quint32 e = 2; e < kSectorSize / kDirEntrySize; ++e) {
        const int at = int(e * kDirEntrySize);
        put32(dir, at + 0x44, kNoStream);
        put32(dir, at + 0x48, kNoStream);
        put32(dir, at + 0x4C, kNoStream);
    }
    return dir;
}

QByteArray CompoundFileWriter::allocationTable() const
{
    // All-0xFF bytes make each 32-bit entry equal to kFreeSect.
    QByteArray fat(int(m_fatSectors * kSectorSize), '\xFF'); // every entry starts as FREESECT
    quint32 id = 0;
    // Each stream sector links to the next one.
    for (quint32 i = 0; i + 1 < m_streamSectors; ++i)
        put32(fat, int(4 * id++), i + 1);
    put32(fat, int(4 * id++), kEndOfChain);
    put32(fat, int(4 * id++), kEndOfChain); // directory
    for (quint32 i = 0; i < m_fatSectors; ++i)
        put32(fat, int(4 * id++), kFatSect);
    for (quint32 i = 0; i < m_difatSectors; ++i)
        put32(fat, int(4 * id++), kDifSect);
    return fat;
}

QByteArray CompoundFileWriter::difatSectors() const
{
    QByteArray difat(int(m_difatSectors * kSectorSize), '\xFF');
    quint32 fat = kHeaderDifatSlots;
    for (quint32 s = 0; s < m_difatSectors; ++s) {
        const int base = int(s * kSectorSize);
        for (quint32 slot = 0; slot + 1 < kIdsPerSector && fat < m_fatSectors; ++slot, ++fat)
            put32(difat, base + int(4 * slot), firstFatSector() + fat);
        const bool last = s + 1 == m_difatSectors;
        put32(difat, base + int(kSectorSize - 4), last ? kEndOfChain : firstDifatSector() + s + 1);
    }
    return difat;
}

QByteArray CompoundFileWriter::trailer() const
{
    if (!fits())
        return {};
    // Pads up to the whole stream sectors. A 1000-byte stream in 8 sectors gets 3096 zeros.
    const quint64 padding = quint64(m_streamSectors) * kSectorSize - m_streamSize;
    QByteArray out(int(padding), '\0');
    // The order here must follow the sector layout: directory, then table, then index.
    out += directory();
    out += allocationTable();
    out += difatSectors();
    return out;
}
