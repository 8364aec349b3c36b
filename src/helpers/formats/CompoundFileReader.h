// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

/// Reads streams out of a compound file, the container of Excel 97-2003 workbooks: the header, the
/// sector allocation table with its index, the directory and the mini stream that holds small
/// streams. Every sector number and chain is checked against the file, so a damaged file gives an
/// error, never a read outside it or an endless walk.
class CompoundFileReader
{
public:
    /// Opens a file and reads its allocation tables and directory; false with errorString() set
    /// when it is not a readable compound file.
    bool open(const QString &path);
    /// Why open() or readStream() failed.
    QString errorString() const { return m_errorString; }

    /// True when the root storage holds a stream of that name (compared without regard to case).
    bool hasStream(const QString &name) const;
    /// Reads the stream of that name in the root storage into out, or of it only the bytes from
    /// from on, at most length of them; false with errorString() set. A stream laid out in one
    /// piece may come as a view of the mapped file: out must not outlive this reader.
    bool readStream(const QString &name, QByteArray &out, quint64 from = 0, quint64 length = ~quint64(0));

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    bool readHeader(QByteArray &header);
    bool readFat(const QByteArray &header);
    bool readDirectory();
    bool readMiniStream();
    bool readSectors(quint32 first, quint32 count, char *to);
    /// The bytes from..from+length of a chain cut to size bytes (all of it for ~0).
    bool readChain(quint32 start, quint64 size, QByteArray &out, quint64 from, quint64 length);
    bool readMiniChain(quint32 start, quint64 size, QByteArray &out);
    bool allocate(QByteArray &out, quint64 size);
    static bool isContiguous(const std::vector<quint32> &chain, size_t first, size_t last);
    bool chainOf(const std::vector<quint32> &table, quint32 start, std::vector<quint32> &chain);
    int findInRoot(const QString &name) const;
    bool fail(const QString &message);

    QFile m_file;
    QString m_errorString;
    quint64 m_fileSize = 0;
    const char *m_map = nullptr;
    quint32 m_sectorSize = 512;
    quint32 m_miniSectorSize = 64;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstDirectorySector = 0;
    quint32 m_firstMiniFatSector = 0;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
    bool m_miniStreamRead = false;
};
