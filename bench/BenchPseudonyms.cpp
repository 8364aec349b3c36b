// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchPseudonyms.h"

#include <cstdio>
#include <memory>

#include "BenchArgs.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"

// Builds the pseudonymiser that the repeated pseudonymise and pseudonymise-text options ask for;
// with neither option it returns an inactive one at once. Otherwise it reads the key through a
// short-lived bench-key connection on the key-from path, which defaults to the working database.
// If no active key comes back, it saves the settings through a DBHelper so that a key is made,
// then reads again on a fresh connection. A failed save is reported on standard error and gives
// nullopt.
std::optional<Pseudonymiser> benchPseudonyms(const BenchArgs &args)
{
    PseudonymSettings settings{true, args.options(QStringLiteral("pseudonymise")),
                               args.options(QStringLiteral("pseudonymise-text"))};
    if (!settings.isActive())
        return Pseudonymiser();
    const QString path = args.option(QStringLiteral("key-from"), args.db);
    {
        SqlConnection connection(path, QStringLiteral("bench-key"));
        Pseudonymiser pseudonyms = Pseudonymiser::withKeyOf(connection.database(), settings);
        if (pseudonyms.isActive())
            return pseudonyms;
    }
    // A database without a key gets one, as the program's first pseudonymised export gives it.
    std::fprintf(stderr, "%s has no pseudonym key: one is made\n", qPrintable(path));
    {
        DBHelper helper(path, QStringLiteral("Tavrick"));
        if (!Pseudonymiser::saveSettings(helper, settings)) {
            std::fprintf(stderr, "no pseudonym key could be made in %s\n", qPrintable(path));
            return std::nullopt;
        }
    }
    SqlConnection connection(path, QStringLiteral("bench-key"));
    return Pseudonymiser::withKeyOf(connection.database(), settings);
}
