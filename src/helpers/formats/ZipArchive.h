// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class ZipEntryDevice;
struct zip;

/// A zip archive open for reading, closed when the object goes. libzip lets one thread at a time
/// use an archive, so a thread that reads a part alongside others opens the archive again.
class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    /// Opens the archive at path; false with errorString() set when it is not a readable zip file.
    bool open(const QString &path);
    QString errorString() const { return m_errorString; }

    /// A streaming device over the entry named name; check its isOpen(). The archive must outlive it.
    std::unique_ptr<ZipEntryDevice> openEntry(const QString &name) const;

private:
    zip *m_archive = nullptr;
    QString m_errorString;
};
