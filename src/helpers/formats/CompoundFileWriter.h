// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

/// Lays out a version-3 compound file (512-byte sectors) whose root storage holds one stream, for
/// writers that know the stream's size before writing it: header(), then the stream's bytes, then
/// trailer(). The stream takes the first sectors, so its bytes can be written straight through.
class CompoundFileWriter
{
public:
    /// Streams below this size belong in the mini stream; shorter ones are padded with zeros up to it
    /// so that the file needs no mini stream at all.
    static constexpr quint64 kMiniStreamCutoff = 4096;

    /// Plans a file holding streamSize bytes of the stream named streamName (at most 31 characters).
    CompoundFileWriter(const QString &streamName, quint64 streamSize);

    /// False when the stream is too large for the format (readers take sizes as signed 32 bits).
    bool fits() const;

    /// The 512-byte file header.
    QByteArray header() const;

    /// Everything after the stream's bytes: zero padding, directory, allocation table and its index.
    QByteArray trailer() const;

    /// The size of the whole file in bytes.
    quint64 fileSize() const;

private:
    quint32 directorySector() const;
    quint32 firstFatSector() const;
    quint32 firstDifatSector() const;
    QByteArray directory() const;
    QByteArray allocationTable() const;
    QByteArray difatSectors() const;

    QString m_streamName;
    quint64 m_streamSize = 0;
    quint64 m_declaredSize = 0;
    quint32 m_streamSectors = 0;
    quint32 m_fatSectors = 0;
    quint32 m_difatSectors = 0;
};
