// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-search: the text search of a filter panel on generated rows, beside its references.
//
//   tavrick-bench-search [--rows N] [--repeat R] [--search-only 1]
//
// Builds a working database of N tweet-shaped rows (12 fields) and times, taking the median of R runs:
//   read       reading every row's text column, nothing else (the limit);
//   read+write reading every row and inserting the rows the search keeps (no test: the floor of the job);
//   qt-utf16   the same job, testing each value with QRegularExpression on a UTF-16 copy;
//   search     FilterFactory::populate_filter_table, 3 whole-word case-insensitive terms, OR.
// Prints one key=value line per measurement and the ratios of search to read+write and to read.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DBHelper.h"
#include "FilterFactory.h"
#include "RegexSearches.h"
#include "SqlConnection.h"

namespace {

// Twelve fields. With the leading key, input and copy have 13 columns, which matches the 12
// placeholders after NULL in generate and the 13 in readAndWrite.
const QStringList Headers{"created_at", "id_str", "full_text", "lang", "retweet_count", "favorite_count",
                          "in_reply_to_status_id", "user_screen_name", "user_followers_count", "user_location",
                          "entities_hashtags_text", "coordinates_coordinates"};
// The vocabulary mixes accented, CJK, emoji, hashtag, mention and link tokens. It also holds forms
// such as "electionday", "climates" and "cafés", which contain a search term without being it as a
// whole word.
const char *const Words[] = {"the", "a", "of", "to", "and", "in", "is", "it", "you", "that", "was", "for", "on",
                             "are", "with", "as", "they", "be", "at", "one", "have", "this", "from", "or", "had",
                             "by", "word", "but", "what", "some", "we", "can", "out", "other", "were", "all",
                             "there", "when", "up", "use", "your", "how", "said", "each", "she", "which", "do",
                             "time", "if", "will", "way", "about", "many", "then", "them", "would", "like", "so",
                             "Zürich", "東京", "naïve", "😀", "#news", "@someone", "https://t.co/x1Yz",
                             "electionday",
                             "climates", "cafés", "VOTE", "élan", "Straße", "día", "über", "RT"};
// These differ in case from the search text "election, climate, café", so rows holding them are
// kept only by a case-insensitive match.
const char *const Terms[] = {"Election", "climate", "CAFÉ"};
constexpr int TermPerMille = 20; // each term appears in about 2% of the rows

// Takes a copy and sorts it. For an even size it returns the upper middle value: with 4 values,
// index 2. The vectors are never empty because repeat is at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds 12 to 41 words (12 + random() % 30). Each term is then appended with probability 20 in
// 1000, and half the time it gets a trailing "!".
std::string tweetText(std::mt19937 &random)
{
    std::string text;
    const int words = 12 + int(random() % 30);
    for (int w = 0; w < words; ++w) {
        if (w)
            text += ' ';
        text += Words[random() % std::size(Words)];
    }
    for (const char *term : Terms) {
        if (int(random() % 1000) < TermPerMille)
            text += std::string(" ") + term + (random() % 2 ? "!" : "");
    }
    return text;
}

// The fixed seed 7 makes the same N rows on every run. All inserts share one transaction.
void generate(sqlite3 *db, int rows)
{
    std::mt19937 random(7);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO input VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string text = tweetText(random);
        const std::string id = std::to_string(1200000000000000000LL + i);
        // Literal texts are bound SQLITE_STATIC; id and text are locals destroyed each iteration,
        // so they are bound SQLITE_TRANSIENT.
        sqlite3_bind_text(insert, 1, "Wed Oct 10 20:19:24 +0000 2018", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, "en", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 5, int(random() % 100));
        sqlite3_bind_int(insert, 6, int(random() % 1000));
        sqlite3_bind_null(insert, 7);
        sqlite3_bind_text(insert, 8, "someone", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 9, int(random() % 100000));
        sqlite3_bind_text(insert, 10, "Somewhere, Earth", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 11, "[\"news\", \"vote\"]", -1, SQLITE_STATIC);
        sqlite3_bind_null(insert, 12);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
}

// Reads every row; `keep` decides from the key and the text whether the row is copied to "copy".
qint64 readAndWrite(sqlite3 *db, const std::function<bool(qint64, const char *, int)> &keep, bool write)
{
    // Each run starts from an empty copy table, so runs do not accumulate rows.
    sqlite3_exec(db, "DELETE FROM copy", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM input", -1, &read, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO copy VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    qint64 kept = 0;
    while (sqlite3_step(read) == SQLITE_ROW) {
        // Column 3 is full_text: the key comes first, then created_at and id_str.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(read, 3));
        const int bytes = sqlite3_column_bytes(read, 3);
        // With write false, every row is stepped and then skipped, which is the pure read measure.
        // The short-circuit also means keep is never called, so an empty function is allowed
        // there.
        if (!write || !keep(sqlite3_column_int64(read, 0), text, bytes))
            continue;
        // Copies all 13 column values of the row unchanged.
        for (int c = 0; c < 13; ++c)
            sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // Every 50,000 kept rows, the transaction is committed and a new one opened.
        if (++kept % 50000 == 0) {
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
    return kept;
}

double timed(const std::function<void()> &job)
{
    QElapsedTimer timer;
    timer.start();
    job();
    return double(timer.nsecsElapsed()) / 1e9;
}

void report(const char *name, int rows, double seconds, qint64 kept)
{
    // rows_per_s is the input rows divided by the median seconds.
    std::printf("measure=%s rows=%d seconds=%.4f rows_per_s=%.0f kept=%lld\n", name, rows, seconds, rows / seconds,
                static_cast<long long>(kept));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rows = 200000;
    int repeat = 5;
    bool searchOnly = false; // for profiling the search alone
    const QStringList args = app.arguments();
    // Options are read in name-value pairs starting after the program name. Unknown names are
    // ignored, as is a last name with no value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--repeat"))
            repeat = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--search-only"))
            searchOnly = args[i + 1].toInt() != 0;
    }

    QTemporaryDir dir;
    DBHelper helper(dir.filePath(QStringLiteral("tavrick.db")), QStringLiteral("Tavrick"));
    helper.setInputTable(QStringLiteral("input"));
    helper.setFilteredTable(QStringLiteral("filtered"));
    helper.setTempResults(QStringLiteral("tempResults"));
    helper.setInputHeaders(Headers);
    helper.createInputTable();
    helper.createFilteredTable();
    helper.createTempResults();
    // "WHERE 0" gives copy the input's columns and no rows.
    helper.executeQuery(QStringLiteral("CREATE TABLE copy AS SELECT * FROM input WHERE 0"));

    // A second connection to the same file supplies the raw sqlite3 handle that generate and
    // readAndWrite use.
    SqlConnection connection(helper.databasePath(), QStringLiteral("bench"));
    sqlite3 *db = SqlConnection::handle(connection.database());
    generate(db, rows);
    helper.getTotalInputRows();

    RegexSearches builder;
    // The first flag selects whole-word matching; the text holds the three comma-separated terms.
    builder.setSearchParameters(true, false, false, QStringLiteral("election, climate, café"));
    builder.createRegexSearchStrings();
    FilterFactory factory(&helper, QStringLiteral("full_text"));
    // The unique table must exist before populate_filter_table runs.
    factory.create_unique_table(false);

    std::vector<double> search, floor, bare, qt;
    qint64 kept = 0;
    for (int r = 0; r < repeat; ++r) {
        search.push_back(timed([&] {
            factory.populate_filter_table(builder.regexSearchPatterns(), builder.regexSearchType(),
                                          QStringLiteral("OR"), false);
        }));
        // kept reflects the last run; every run repopulates the same filter table.
        kept = factory.mainTableRowsTotal();
    }
    if (searchOnly) {
        report("search", rows, median(search), kept);
        return 0;
    }
    // The keys the search kept. read+write copies exactly these rows, so its output matches the
    // search's output and the floor has the same work to do minus the test.
    std::set<qint64> keptKeys;
    {
        QSqlQuery keys = helper.executeQuery(
            QStringLiteral("SELECT \"key\" FROM %1").arg(SqlConnection::quote(factory.uniqMainTableName())));
        while (keys.next())
            keptKeys.insert(keys.value(0).toLongLong());
    }
    // The same patterns as the search, compiled case-insensitive with Unicode properties, are
    // tested against a UTF-16 copy of each value.
    std::vector<QRegularExpression> expressions;
    for (const SearchPattern &pattern : builder.regexSearchPatterns())
        expressions.emplace_back(pattern.pattern(), QRegularExpression::CaseInsensitiveOption
                                                        | QRegularExpression::UseUnicodePropertiesOption);
    qint64 qtKept = 0;
    for (int r = 0; r < repeat; ++r) {
        // An empty keep with write false: the read-only limit.
        bare.push_back(timed([&] { readAndWrite(db, {}, false); }));
        floor.push_back(timed([&] {
            readAndWrite(db, [&](qint64 key, const char *, int) { return keptKeys.count(key) > 0; }, true);
        }));
        qt.push_back(timed([&] {
            // qtKept holds the count from the last run and can be compared with kept.
            qtKept = readAndWrite(
                db,
                [&](qint64, const char *text, int bytes) {
                    const QString value = QString::fromUtf8(text, bytes);
                    for (const QRegularExpression &e : expressions) {
                        if (e.match(value).hasMatch())
                            return true;
                    }
                    return false;
                },
                true);
        }));
    }
    report("read", rows, median(bare), 0);
    report("read+write", rows, median(floor), qint64(keptKeys.size()));
    report("qt-utf16", rows, median(qt), qtKept);
    report("search", rows, median(search), kept);
    // Each ratio divides medians. A value above 1 means the search took longer than its reference.
    std::printf("ratio_search_to_read_write=%.2f ratio_search_to_read=%.2f ratio_qt_to_read_write=%.2f\n",
                median(search) / median(floor), median(search) / median(bare), median(qt) / median(floor));
    return 0;
}
