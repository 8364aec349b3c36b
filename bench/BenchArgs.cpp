// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchArgs.h"

#include <QFile>

namespace {
// Options that take no value.
const QStringList kFlags{QStringLiteral("--words"), QStringLiteral("--case"), QStringLiteral("--regex"),
                         QStringLiteral("--reset"), QStringLiteral("--keep"), QStringLiteral("--pages"), QStringLiteral("--sample"),
                         QStringLiteral("--retweets"), QStringLiteral("--multi"),
                         QStringLiteral("--ignore-accents"), QStringLiteral("--no-digest")};
} // namespace

// Reads arguments.at(1) as the command and walks the rest once, left to right. A token without a
// leading "--" is a file. A name in kFlags is stored in extra as "name=1". Any other option takes
// the next argument as its value: five names fill their own fields, and the rest go to extra as
// "name=value". For example, "load --db x.db --keep --rounds 3 a.json" gives db "x.db", extra
// ["keep=1", "rounds=3"] and files ["a.json"].
bool BenchArgs::parse(const QStringList &arguments, QString *error)
{
    // Fewer than two entries means there is at most the program's name and no command to run.
    if (arguments.size() < 2) {
        *error = QStringLiteral("no command");
        return false;
    }
    command = arguments.at(1);
    for (int i = 2; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Files may sit anywhere among the options, and a single-dash token such as "-x" also
        // counts as a file.
        if (!a.startsWith(QLatin1String("--"))) {
            files << a;
            continue;
        }
        // Storing a flag as "name=1" lets flag() answer through option(), so flags and valued
        // options share the one list.
        if (kFlags.contains(a)) {
            extra << a.mid(2) + QStringLiteral("=1");
            continue;
        }
        // A valued option as the last argument has nothing to take, so "--db" at the very end is
        // refused.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        // The pre-increment consumes the value, so it is never parsed as a token of its own, even
        // when it starts with "--".
        const QString value = arguments.at(++i);
        // A repeated --format or --db overwrites the earlier value, while each --header is
        // appended. --count and --seed use toLongLong/toULongLong, which give 0 on text that is
        // not a number, and no error is reported.
        if (a == QLatin1String("--format"))
            format = value;
        else if (a == QLatin1String("--db"))
            db = value;
        else if (a == QLatin1String("--header"))
            headers << value;
        else if (a == QLatin1String("--count"))
            count = value.toLongLong();
        else if (a == QLatin1String("--seed"))
            seed = value.toULongLong();
        else
            extra << a.mid(2) + QLatin1Char('=') + value;
    }
    return true;
}

// Scans every pair and keeps overwriting, so the last occurrence wins: "rows=5" then "rows=9"
// gives "9". Matching on name plus '=' stops "column" from matching "columns=…". An option given
// with an empty value returns an empty string, not the fallback.
QString BenchArgs::option(const QString &name, const QString &fallback) const
{
    QString found = fallback;
    for (const QString &pair : extra) {
        if (pair.startsWith(name + QLatin1Char('=')))
            found = pair.mid(name.size() + 1);
    }
    return found;
}

// Uses the same name plus '=' prefix rule as option(), but collects every match in command-line
// order instead of keeping only the last.
QStringList BenchArgs::options(const QString &name) const
{
    QStringList values;
    for (const QString &pair : extra) {
        if (pair.startsWith(name + QLatin1Char('=')))
            values << pair.mid(name.size() + 1);
    }
    return values;
}

// True only when the last value is exactly "1". "--shared 1", given as a valued option, also
// counts as set, while "--shared yes" does not.
bool BenchArgs::flag(const QString &name) const
{
    return option(name) == QLatin1String("1");
}

const char *BenchArgs::usage()
{
    return "usage: tavrick-bench generate --count N [--seed S] OUT\n"
           "       tavrick-bench load --format json|bson|excel|csv|tsv --db PATH [--header H]... [--no-digest] [--skip-repeated FIELD] FILE...\n"
           "       tavrick-bench insert-only --format F --db PATH [--header H]... FILE...\n"
           "       tavrick-bench count --format F FILE...\n"
           "       tavrick-bench search|search-count|search-date --db PATH --column C ... [--keep] [--pages]\n"
           "       tavrick-bench search ... --search TEXT [--words] [--case] [--regex] [--ignore-accents]\n"
           "       tavrick-bench contend --db PATH --column C --search TEXT [--words] [--case] [--regex]\n"
           "                             [--other-column C2] [--other-search REGEX] [--rounds N] [--keep]\n"
           "       tavrick-bench graph --db PATH --column C [--search TEXT] (--relation S:T[:s|:t|:st] | --preset NAME)...\n"
           "                           [--attribute C]... [--time C] [--multi] [--spells] [--memory-rows N] FILE\n"
           "       tavrick-bench chain --db PATH [--words] [--case] (--filter COLUMN=TERMS | --subfilter COLUMN=TERMS)...\n"
           "                           [--recipe-out FILE] [--save-db FILE]\n"
           "       tavrick-bench recipe --db PATH FILE\n"
           "       tavrick-bench restore --db SAVED [--work PATH]\n"
           "       tavrick-bench collect --api-base URL --stream-base URL ... (see BenchCollect.h)\n";
}

// Reads the VmHWM line of /proc/self/status, which the kernel gives in kB, and divides by 1024.
// For example, "VmHWM:   204800 kB" gives 200.0. It returns 0.0 when the file cannot be opened, as
// off Linux, or when the line is absent.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}
