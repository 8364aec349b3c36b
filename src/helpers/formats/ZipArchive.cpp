// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipArchive.h"

#include "ZipEntryDevice.h"

#include <QFile>

#include <zip.h>

namespace {

// On Windows the path goes to libzip unchanged as UTF-8; elsewhere QFile::encodeName gives the
// bytes in Qt's local file-name encoding.
QByteArray nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8(); // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

} // namespace

ZipArchive::~ZipArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool ZipArchive::open(const QString &path)
{
    // Reopening first drops any archive already held; on failure zip_open leaves m_archive null,
    // so a later openEntry hands the device a null archive.
    if (m_archive)
        zip_discard(m_archive);
    int code = 0;
    m_archive = zip_open(nativePath(path).constData(), ZIP_RDONLY, &code);
    if (m_archive)
        return true;
    // zip_open reports only an error code, so it is wrapped in a zip_error_t to get its message
    // text and released afterwards.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    m_errorString = QStringLiteral("%1 is not a readable workbook: %2").arg(path, QString::fromUtf8(zip_error_strerror(&error)));
    zip_error_fini(&error);
    return false;
}

std::unique_ptr<ZipEntryDevice> ZipArchive::openEntry(const QString &name) const
{
    return std::make_unique<ZipEntryDevice>(m_archive, name);
}
