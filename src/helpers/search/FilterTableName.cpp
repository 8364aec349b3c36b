// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterTableName.h"

#include <uuid/uuid.h>

#include <string_view>

namespace FilterTableName {

QString make(char prefix)
{
    uuid_t uuid;
    uuid_generate_time(uuid);
    // Room for the 36 characters of the hyphenated lowercase form plus the terminating zero.
    char text[37];
    uuid_unparse_lower(uuid, text);
    QString name{QLatin1Char(prefix)};
    // Skipping the four hyphens leaves 32 hexadecimal digits after the prefix.
    for (const char c : std::string_view(text, 36)) {
        if (c != '-')
            name += QLatin1Char(c);
    }
    return name;
}

} // namespace FilterTableName
