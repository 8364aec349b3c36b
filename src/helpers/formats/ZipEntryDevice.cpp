// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipEntryDevice.h"

#include <zip.h>

ZipEntryDevice::ZipEntryDevice(zip *archive, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    // The exact name is tried first; the case-insensitive search runs only when that finds
    // nothing.
    zip_int64_t index = zip_name_locate(archive, utf8.constData(), 0);
    if (index < 0) // some writers differ from their own relationship targets in letter case
        index = zip_name_locate(archive, utf8.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        setErrorString(QStringLiteral("The workbook has no part %1").arg(name));
        return;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size stays 0 when the stat fails or the archive records no size for the entry.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        m_uncompressedSize = stat.size;
    m_file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!m_file) {
        setErrorString(QString::fromUtf8(zip_strerror(archive)));
        return;
    }
    // The device is opened only after the lookup and the fopen succeed, so isOpen() is false for a
    // missing or unreadable entry and errorString() says why.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered); // readers take large blocks at once
}

ZipEntryDevice::~ZipEntryDevice()
{
    // Closing releases only the libzip file handle; the archive stays with its owner.
    close();
}

void ZipEntryDevice::close()
{
    if (m_file) {
        zip_fclose(m_file);
        m_file = nullptr;
    }
    QIODevice::close();
}

qint64 ZipEntryDevice::readData(char *data, qint64 maxSize)
{
    // A device whose entry never opened counts as failed on any read.
    if (!m_file) {
        m_failed = true;
        return -1;
    }
    // zip_fread gives the bytes decompressed, 0 at the end of the entry, or -1 for damaged data;
    // that count goes straight back to QIODevice.
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
    if (n < 0) {
        m_failed = true;
        setErrorString(QString::fromUtf8(zip_file_strerror(m_file)));
    }
    return n;
}

qint64 ZipEntryDevice::writeData(const char *, qint64)
{
    // Writing always fails: the device is opened read-only.
    return -1;
}
