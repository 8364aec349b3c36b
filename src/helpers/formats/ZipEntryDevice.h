// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIODevice>

struct zip;
struct zip_file;

/// A read-only sequential device over one entry of an open zip archive, decompressed as it is
/// read, so that an XML reader can stream a large part without holding it in memory. A damaged
/// entry makes read() fail with the archive's error in errorString().
class ZipEntryDevice : public QIODevice
{
public:
    /// Opens the entry named name of archive, which must outlive the device.
    ZipEntryDevice(zip *archive, const QString &name);
    ~ZipEntryDevice() override;

    bool isSequential() const override { return true; }
    /// True once reading the entry failed (a damaged or truncated archive).
    bool hasFailed() const { return m_failed; }
    /// The size of the entry once decompressed, as the archive declares it (0 when unknown).
    quint64 uncompressedSize() const { return m_uncompressedSize; }
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    zip_file *m_file = nullptr;
    bool m_failed = false;
    quint64 m_uncompressedSize = 0;
};
