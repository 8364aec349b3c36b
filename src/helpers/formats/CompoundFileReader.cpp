// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompoundFileReader.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char kSignature[8] = {char(0xD0), char(0xCF), 0x11, char(0xE0), char(0xA1), char(0xB1), 0x1A, char(0xE1)};
constexpr quint32 kMaxRegularSector = 0xFFFFFFFAu;
constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kNoStream = 0xFFFFFFFFu;
constexpr quint32 kHeaderDifatSlots = 109;
constexpr quint32 kDirEntrySize = 128;
constexpr quint8 kStreamEntry = 2;
constexpr quint8 kRootEntry = 5;
constexpr quint64 kWholeChain = ~quint64(0);

quint16 get16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 get32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

bool CompoundFileReader::fail(const QString &message)
{
    m_errorString = message;
    return false;
}

bool CompoundFileReader::open(const QString &path)
{
    m_file.close(); // which unmaps it
    m_map = nullptr;
    m_file.setFileName(path);
    m_errorString.clear();
    m_fat.clear();
    m_miniFat.clear();
    m_entries.clear();
    m_miniStream.clear();
    m_miniStreamRead = false;
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The file cannot be opened: %1").arg(m_file.errorString()));
    m_fileSize = quint64(m_file.size());
    // Mapped, a stream laid out in one piece is handed over without a copy.
    m_map = m_fileSize > 0 ? reinterpret_cast<const char *>(m_file.map(0, qint64(m_fileSize))) : nullptr;
    QByteArray header;
    return readHeader(header) && readFat(header) && readDirectory();
}

bool CompoundFileReader::readHeader(QByteArray &header)
{
    header = m_file.read(512);
    if (header.size() < 512 || std::memcmp(header.constData(), kSignature, sizeof kSignature) != 0)
        return fail(QStringLiteral("The file is not an Excel 97-2003 workbook (no compound file header)"));
    const char *h = header.constData();
    const quint16 sectorShift = get16(h + 30);
    const quint16 miniShift = get16(h + 32);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift >= sectorShift)
        return fail(QStringLiteral("The compound file declares sectors of an unknown size"));
    m_sectorSize = 1u << sectorShift;
    m_miniSectorSize = 1u << miniShift;
    m_firstDirectorySector = get32(h + 48);
    m_miniCutoff = get32(h + 56);
    m_firstMiniFatSector = get32(h + 60);
    return true;
}

bool CompoundFileReader::readSectors(quint32 first, quint32 count, char *to)
{
    // Sector n starts at (n + 1) * m_sectorSize because the header fills the slot before sector 0.
    // For example, sector 0 of a 512-byte file starts at byte 512. With 4096-byte sectors the
    // header slot is a whole 4096 bytes.
    const quint64 offset = (quint64(first) + 1) * m_sectorSize;
    const quint64 bytes = quint64(count) * m_sectorSize;
    // Only the first sector's start is checked here. A run that goes past the end shows up below
    // as a short read.
    if (first >= kMaxRegularSector || offset >= m_fileSize)
        return fail(QStringLiteral("The compound file refers to sector %1, past its end").arg(first));
    qint64 got = 0;
    if (m_map) {
        // The mapped copy is clamped to the end of the file, just as a plain read returns fewer
        // bytes there.
        got = qint64(std::min(bytes, m_fileSize - offset));
        std::memcpy(to, m_map + offset, size_t(got));
    } else {
        if (!m_file.seek(qint64(offset)))
            return fail(m_file.errorString());
        got = m_file.read(to, qint64(bytes));
        if (got < 0)
            return fail(m_file.errorString());
    }
    // A shortfall of less than one sector is accepted; one of a sector or more fails. For three
    // 512-byte sectors (1536 bytes), 1100 bytes read passes because 1100 + 512 > 1536, and 436
    // zeros are added. 1000 bytes read fails because 1000 + 512 <= 1536.
    if (quint64(got) + m_sectorSize <= bytes)
        return fail(QStringLiteral("The compound file refers to sectors past its end"));
    // Some writers leave the last sector short: what is missing reads as zeros.
    std::memset(to + got, 0, size_t(bytes - quint64(got)));
    return true;
}

bool CompoundFileReader::readFat(const QByteArray &header)
{
    const char *h = header.constData();
    const quint32 fatSectors = get32(h + 44);
    quint32 difatSector = get32(h + 68);
    const quint32 difatSectors = get32(h + 72);
    // This is a coarse bound taken before any table sector is read, so a huge count cannot trigger
    // a huge reserve.
    if (quint64(fatSectors) * m_sectorSize > m_fileSize)
        return fail(QStringLiteral("The compound file declares more allocation sectors than it holds"));

    std::vector<quint32> fatSectorIds;
    // The header itself lists the first 109 table sectors. Only as many as fatSectors declares are
    // taken.
    for (quint32 i = 0; i < kHeaderDifatSlots && fatSectorIds.size() < fatSectors; ++i)
        fatSectorIds.push_back(get32(h + 76 + 4 * i));
    const quint32 idsPerSector = m_sectorSize / 4;
    std::string sector(m_sectorSize, '\0');
    for (quint32 n = 0; n < difatSectors && fatSectorIds.size() < fatSectors; ++n) {
        // No honest index chain has more links than the file has sectors. So n past that bound
        // stops a looping index even though nothing here records visited sectors.
        if (difatSector >= kMaxRegularSector || n > m_fileSize / m_sectorSize)
            return fail(QStringLiteral("The compound file's allocation index is broken"));
        if (!readSectors(difatSector, 1, sector.data()))
            return false;
        // The last slot of each index sector links to the next index sector. That leaves 127 table
        // sector ids in a 512-byte sector.
        for (quint32 i = 0; i + 1 < idsPerSector && fatSectorIds.size() < fatSectors; ++i)
            fatSectorIds.push_back(get32(sector.data() + 4 * i));
        difatSector = get32(sector.data() + 4 * (idsPerSector - 1));
    }
    // Each table sector holds m_sectorSize / 4 entries, for example 128 for 512 bytes. Entry i
    // names the sector that follows sector i in its chain.
    m_fat.reserve(size_t(fatSectorIds.size()) * idsPerSector);
    for (const quint32 id : fatSectorIds) {
        if (!readSectors(id, 1, sector.data()))
            return false;
        for (quint32 i = 0; i < idsPerSector; ++i)
            m_fat.push_back(get32(sector.data() + 4 * i));
    }
    if (m_fat.empty())
        return fail(QStringLiteral("The compound file has no allocation table"));
    return true;
}

// Follows table from start until the end-of-chain marker. Any other value at or beyond the table's
// size fails, and so do free or special markers. The seen flags make a sector met twice fail, so
// each walk ends after at most table.size() steps.
bool CompoundFileReader::chainOf(const std::vector<quint32> &table, quint32 start, std::vector<quint32> &chain)
{
    chain.clear();
    std::vector<bool> seen(table.size(), false);
    for (quint32 s = start; s != kEndOfChain;) {
        if (s >= table.size())
            return fail(QStringLiteral("The compound file has a chain that leaves its allocation table"));
        if (seen[s])
            return fail(QStringLiteral("The compound file has a chain that runs in a loop"));
        seen[s] = true;
        chain.push_back(s);
        s = table[s];
    }
    return true;
}

bool CompoundFileReader::readDirectory()
{
    std::vector<quint32> chain;
    if (!chainOf(m_fat, m_firstDirectorySector, chain))
        return false;
    std::string sector(m_sectorSize, '\0');
    for (const quint32 s : chain) {
        if (!readSectors(s, 1, sector.data()))
            return false;
        for (quint32 at = 0; at + kDirEntrySize <= m_sectorSize; at += kDirEntrySize) {
            const char *e = sector.data() + at;
            Entry entry;
            // The stored length counts bytes including the terminating zero, capped at the 64-byte
            // name field. Characters are taken two bytes at a time until a zero unit appears.
            const int nameBytes = std::min<int>(get16(e + 64), 64);
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const quint16 unit = get16(e + i);
                if (unit == 0)
                    break;
                entry.name += QChar(unit);
            }
            entry.type = quint8(e[66]);
            entry.left = get32(e + 68);
            entry.right = get32(e + 72);
            entry.child = get32(e + 76);
            entry.start = get32(e + 116);
            // Version 3 files keep only 32 bits of the size; the upper half may hold anything.
            entry.size = m_sectorSize == 512 ? get32(e + 120) : qFromLittleEndian<quint64>(e + 120);
            // Every 128-byte slot is stored, unused ones too, so an entry's index in m_entries is
            // the number that left, right and child links use.
            m_entries.push_back(std::move(entry));
        }
    }
    // Later lookups start at m_entries.front(), so entry 0 must be the root storage.
    if (m_entries.empty() || m_entries.front().type != kRootEntry)
        return fail(QStringLiteral("The compound file has no root storage"));
    return true;
}

int CompoundFileReader::findInRoot(const QString &name) const
{
    // The root's children form a tree through their left and right links.
    std::vector<bool> seen(m_entries.size(), false);
    // Only the root's direct children are searched. Child links of nested storages are never
    // followed. The walk uses an explicit stack, and seen skips entries reached twice through bad
    // links.
    std::vector<quint32> pending{m_entries.front().child};
    while (!pending.empty()) {
        const quint32 i = pending.back();
        pending.pop_back();
        if (i == kNoStream || i >= m_entries.size() || seen[i])
            continue;
        seen[i] = true;
        const Entry &e = m_entries[i];
        // The first stream of that name found in this depth-first order wins. Storages with the
        // name are passed over, but their siblings are still searched.
        if (e.type == kStreamEntry && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return -1;
}

bool CompoundFileReader::hasStream(const QString &name) const
{
    // This check is needed because findInRoot reads m_entries.front(), and the list is empty after
    // a failed open().
    return !m_entries.empty() && findInRoot(name) >= 0;
}

// Checks that chain[first..last) are consecutive sector numbers, which means those sectors are
// consecutive bytes in the file.
bool CompoundFileReader::isContiguous(const std::vector<quint32> &chain, size_t first, size_t last)
{
    for (size_t i = first + 1; i < last; ++i) {
        if (chain[i] != chain[i - 1] + 1)
            return false;
    }
    return true;
}

// Loads the chain from the regular table, then works out which sectors hold the wanted bytes. If
// those sectors are laid out in one piece in the mapped file, it hands back a view. Otherwise it
// copies them sector run by sector run and cuts the result down.
bool CompoundFileReader::readChain(quint32 start, quint64 size, QByteArray &out, quint64 from, quint64 length)
{
    std::vector<quint32> chain;
    if (!chainOf(m_fat, start, chain))
        return false;
    if (size == kWholeChain)
        size = quint64(chain.size()) * m_sectorSize;
    if (quint64(chain.size()) * m_sectorSize < size)
        return fail(QStringLiteral("The compound file's stream is shorter than its directory says"));
    // Only the sectors that hold bytes from..from+length are read.
    const quint64 end = std::min(size, length > size ? size : from + length);
    // Example with 512-byte sectors, size 5000, from 1000 and length 600: end is 1600, first is 1,
    // last is 4, skip is 488 and wanted is 600. Sectors 1 to 3 cover bytes 512 to 2047.
    const size_t first = size_t(std::min(from, end) / m_sectorSize);
    const size_t last = size_t((end + m_sectorSize - 1) / m_sectorSize);
    const quint64 skip = std::min(from, end) - quint64(first) * m_sectorSize;
    const quint64 wanted = end - std::min(from, end);
    if (m_map && first < last && isContiguous(chain, first, last)) {
        const quint64 offset = (quint64(chain[first]) + 1) * m_sectorSize + skip;
        if (offset + wanted <= m_fileSize && wanted < quint64(std::numeric_limits<int>::max())) {
            // fromRawData copies nothing. The bytes stay in the mapping, which lasts until m_file
            // is closed by open() or by the reader's destruction.
            out = QByteArray::fromRawData(m_map + offset, int(wanted));
            return true;
        }
    }
    // Whole sectors are read, from the first one needed up to the last one needed.
    if (!allocate(out, quint64(last - first) * m_sectorSize))
        return false;
    // Sectors that follow each other in the file are read at once.
    for (size_t i = first; i < last;) {
        size_t run = 1;
        // Extends the run while the next chain entry is the next sector number, so one readSectors
        // call covers it.
        while (i + run < last && chain[i + run] == chain[i] + run)
            ++run;
        if (!readSectors(chain[i], quint32(run), out.data() + (i - first) * m_sectorSize))
            return false;
        i += run;
    }
    if (skip == 0)
        out.resize(int(wanted)); // no copy for a whole stream
    else
        out = out.mid(int(skip), int(wanted));
    return true;
}

// Mini sectors are offsets into m_miniStream, so readMiniStream() must have succeeded first. The
// whole chain is copied; readStream cuts out the wanted part afterwards.
bool CompoundFileReader::readMiniChain(quint32 start, quint64 size, QByteArray &out)
{
    std::vector<quint32> chain;
    if (!chainOf(m_miniFat, start, chain))
        return false;
    if (quint64(chain.size()) * m_miniSectorSize < size)
        return fail(QStringLiteral("The compound file's stream is shorter than its directory says"));
    if (!allocate(out, quint64(chain.size()) * m_miniSectorSize))
        return false;
    for (size_t i = 0; i < chain.size(); ++i) {
        const quint64 offset = quint64(chain[i]) * m_miniSectorSize;
        if (offset + m_miniSectorSize > quint64(m_miniStream.size()))
            return fail(QStringLiteral("The compound file refers to a small sector past its mini stream"));
        std::memcpy(out.data() + i * m_miniSectorSize, m_miniStream.data() + offset, m_miniSectorSize);
    }
    out.resize(int(size));
    return true;
}

bool CompoundFileReader::allocate(QByteArray &out, quint64 size)
{
    // QByteArray sizes are int, so sizes near the int limit are refused here rather than
    // overflowing the conversion below.
    if (size > quint64(std::numeric_limits<int>::max() - 64))
        return fail(QStringLiteral("The compound file's stream is too large"));
    out = QByteArray(int(size), Qt::Uninitialized); // every byte is read into it next
    return true;
}

// Loads the mini stream and its table once, on the first small stream asked for. The flag is set
// only on success, so a failed attempt is tried again on the next call.
bool CompoundFileReader::readMiniStream()
{
    if (m_miniStreamRead)
        return true;
    const Entry &root = m_entries.front();
    if (root.size > m_fileSize)
        return fail(QStringLiteral("The compound file's mini stream is larger than the file"));
    QByteArray table;
    // The root entry's chain in the regular table holds the mini stream itself. The mini table is
    // stored as a regular chain of its own, read whole.
    if (!readChain(root.start, root.size, m_miniStream, 0, kWholeChain)
        || !readChain(m_firstMiniFatSector, kWholeChain, table, 0, kWholeChain))
        return false;
    // Each 4 bytes becomes one entry; trailing bytes short of 4 are dropped.
    m_miniFat.resize(size_t(table.size()) / 4);
    for (size_t i = 0; i < m_miniFat.size(); ++i)
        m_miniFat[i] = get32(table.constData() + 4 * i);
    m_miniStreamRead = true;
    return true;
}

bool CompoundFileReader::readStream(const QString &name, QByteArray &out, quint64 from, quint64 length)
{
    out.clear();
    const int index = m_entries.empty() ? -1 : findInRoot(name);
    if (index < 0)
        return fail(QStringLiteral("The compound file holds no stream %1").arg(name));
    const Entry &entry = m_entries[size_t(index)];
    if (entry.size > m_fileSize)
        return fail(QStringLiteral("The stream %1 is larger than the file").arg(name));
    // With the usual cutoff of 4096, a 4096-byte stream lives in regular sectors and a 4095-byte
    // one lives in the mini stream.
    if (entry.size >= m_miniCutoff)
        return readChain(entry.start, entry.size, out, from, length);
    if (!readMiniStream() || !readMiniChain(entry.start, entry.size, out))
        return false;
    // The mini path always builds a copy. mid() clamps a length that runs past the end, so the
    // default length gives everything from from onward.
    out = out.mid(int(std::min<quint64>(from, quint64(out.size()))), int(std::min<quint64>(length, quint64(out.size()))));
    return true;
}
