// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>

/// The language list of the collector: the entries of twitter_languages.json (a JSON object of
/// language names and comma-separated language codes): first "All" with no codes (a null text),
/// then the entries sorted by name in character-code order.
namespace TwitterLanguages {

using Entry = QPair<QString, QString>;

/// The list read from `path`; just "All" when the file is missing or is not such an object.
QList<Entry> read(const QString &path);

} // namespace TwitterLanguages
