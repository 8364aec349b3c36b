// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading/InputFileCheck.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Only a short file is read through: a long one holds more than white space in practice, and a
// long blank file reaches the readers, which skip its blank lines.
constexpr qint64 kBlankScanLimit = 4096;

bool holdsOnlyWhiteSpace(QFile &file)
{
    if (file.size() > kBlankScanLimit)
        return false;
    const QByteArray bytes = file.read(kBlankScanLimit);
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

} // namespace

InputFileCheck::Result InputFileCheck::check(const QStringList &files)
{
    Result result;
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.exists()) {
            result.leftOut.fileFailed(path, QStringLiteral("the file does not exist"));
            continue;
        }
        if (info.isDir()) {
            result.leftOut.fileFailed(path, QStringLiteral("a folder, not a file"));
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.leftOut.fileFailed(path, file.errorString());
            continue;
        }
        if (holdsOnlyWhiteSpace(file)) {
            result.leftOut.emptyFile(path);
            continue;
        }
        result.usable << path;
    }
    return result;
}
