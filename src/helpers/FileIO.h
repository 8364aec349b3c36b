// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

/// Plain file utilities without any interface.
namespace FileIO {

/// A text file open for reading; the stream decodes it.
struct ReadFileHandle {
    QFile file;
    QTextStream stream;
};

/// Compares two texts in natural order: ASCII digit runs by value, other pieces in lower case.
/// Negative, zero or positive as a is before, tied with or after b.
int natural_compare(const QString &a, const QString &b);
/// Sorts texts into natural order; ties keep their order.
QStringList natural_sort(const QStringList &texts);
/// Opens a file as text (UTF-8 by default, a leading byte-order mark skipped); null when the
/// system cannot open it.
std::unique_ptr<ReadFileHandle> getReadFileHandle(const QString &path, const char *encoding = "UTF-8");

} // namespace FileIO
