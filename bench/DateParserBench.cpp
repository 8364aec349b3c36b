// SPDX-License-Identifier: GPL-3.0-or-later
// Parses generated date-time texts and prints texts per second for each form.
// Usage: tavrick-bench-dates [count]   (default 2,000,000 texts per form)

#include "dates/DateTimeParser.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Indexed by i % 7 and i % 12, so consecutive texts cycle through every name.
const char *const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Every field comes from i. Days stay in 1..28, which is valid in any month, and the offset hours
// run 0..11. For example, i = 0 gives "Mon Jan 01 00:00:00 -0000 2006", because 0 % 3 is 0 and so
// picks '-'. The weekday is not made to agree with the date.
std::string twitterText(unsigned i)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %s %02u %02u:%02u:%02u %c%02u00 %04u", kWeekdays[i % 7],
                  kMonths[i % 12], 1 + i % 28, i % 24, i % 60, (i / 7) % 60, i % 3 ? '+' : '-', i % 12,
                  2006 + i % 20);
    return buffer;
}

// For example, i = 1 gives "2007-02-02T01:01:00.001Z": the seconds field is (1 / 7) % 60 = 0 and
// the milliseconds are 1 % 1000.
std::string isoText(unsigned i)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", 2006 + i % 20, 1 + i % 12,
                  1 + i % 28, i % 24, i % 60, (i / 7) % 60, i % 1000);
    return buffer;
}

// Parses every text once; returns texts per second and adds the parsed days to a checksum.
template <typename Text>
double measure(const DateTimeParser &parser, const std::vector<Text> &texts, long long &checksum)
{
    // steady_clock is used because it cannot jump during the loop.
    const auto start = std::chrono::steady_clock::now();
    for (const Text &text : texts) {
        const DateTimeParser::Result result = parser.parse(text);
        // Each success adds its Julian day plus its milliseconds since midnight, and each failure
        // adds -1. The printed sum therefore depends on every parse result.
        checksum += result.ok() ? result.value.date.toJulianDay() + result.value.time.msecsSinceStartOfDay() : -1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // Texts per second over the whole vector.
    return double(texts.size()) / seconds.count();
}

void report(const char *name, double perSecond)
{
    std::printf("%-28s %12.0f texts/s\n", name, perSecond);
}

} // namespace

int main(int argc, char **argv)
{
    // The first argument is read as a base-10 count; text that is not a number gives 0.
    const unsigned count = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 2000000u;
    std::vector<std::string> twitter;
    std::vector<std::string> iso;
    std::vector<QString> twitterQt;
    twitter.reserve(count);
    iso.reserve(count);
    twitterQt.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        twitter.push_back(twitterText(i));
        iso.push_back(isoText(i));
        // The QString vector holds the same Twitter texts, so the third measurement differs from
        // the first only in the text type passed to parse.
        twitterQt.push_back(QString::fromStdString(twitter.back()));
    }

    // One parser serves all three measurements, and one checksum accumulates over them.
    const DateTimeParser parser;
    long long checksum = 0;
    report("Twitter form (UTF-8)", measure(parser, twitter, checksum));
    report("ISO 8601 form (UTF-8)", measure(parser, iso, checksum));
    report("Twitter form (QString)", measure(parser, twitterQt, checksum));
    std::printf("%u texts per form, checksum %lld\n", count, checksum);
    return 0;
}
