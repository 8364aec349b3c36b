// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterLanguages.h"

#include "Console.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace TwitterLanguages {

QList<Entry> read(const QString &path)
{
    QList<Entry> entries;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Invalid JSON or a non-object gives an empty object, which leaves just "All". Values that
        // are not strings become empty texts.
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            entries.append({it.key(), it.value().toString()});
    } else {
        Console::line(QStringLiteral("The language list %1 cannot be read: %2").arg(path, file.errorString()));
    }
    // QString's < compares UTF-16 code units, so upper-case names come before lower-case ones:
    // "Zulu" sorts before "arabic".
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.first < b.first; });
    // "All" (no language restriction) leads, where it is found without scrolling.
    entries.prepend({QStringLiteral("All"), QString()});
    return entries;
}

} // namespace TwitterLanguages
