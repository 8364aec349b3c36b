// SPDX-License-Identifier: GPL-3.0-or-later
// The working database: paging, counts, the group rule, cleaning, odd column names, save and import.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "database/DBHelper.h"
#include "database/DatabaseFile.h"
#include "database/TextCleaner.h"
#include "database/FilteredPositions.h"
#include "database/SqlConnection.h"

// Each slot runs on a fresh database in its own temporary directory. Tests fill it through
// fillInput or raw SQL, then check paging labels, model row counts and counts read back with SQL.
class TestDBHelper : public QObject
{
    Q_OBJECT

private:
    // Holds every database file a test creates, including saved copies and chosen import files, so
    // it must outlive m_db.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DBHelper> m_db;

    // Creates input, filtered and tempResults for the given headers, then fills input so that row
    // i, column c holds "r{i}c{c}". Row 0, column 0 reads "r0c0". The groupRule test relies on the
    // row with key k holding "r{k-1}c0", which means keys start at 1.
    void fillInput(const QStringList &headers, int rows)
    {
        m_db->setInputHeaders(headers);
        QVERIFY(m_db->createInputTable());
        QVERIFY(m_db->createFilteredTable());
        QVERIFY(m_db->createTempResults());
        // One transaction around all inserts, so fills of up to 1000 rows commit once.
        m_db->database().transaction();
        for (int i = 0; i < rows; ++i) {
            QVariantList values;
            for (int c = 0; c < headers.size(); ++c)
                values << QStringLiteral("r%1c%2").arg(i).arg(c);
            m_db->executeQuery(QStringLiteral("INSERT INTO \"input\" (%1) VALUES (%2)")
                                   .arg(m_db->inputColumnList(), m_db->inputPlaceholders()),
                               values);
        }
        m_db->database().commit();
        // The result is not used here. missingTablesPageAndCountSafely shows the helper keeps a
        // stored total, and this call refreshes it after the inserts.
        m_db->getTotalInputRows();
    }

    // Returns the first column of the first row, or -1 when the cursor has no row, which is also
    // what a failing statement yields.
    qint64 count(const QString &sql)
    {
        QSqlQuery q = m_db->executeQuery(sql);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The file goes inside the temporary directory so cleanup removes it along with the
        // directory.
        m_db = std::make_unique<DBHelper>(path(QStringLiteral("tavrick.db")), QStringLiteral("Tavrick"));
        // These table names must match the quoted names used in the raw SQL throughout the tests.
        m_db->setInputTable(QStringLiteral("input"));
        m_db->setFilteredTable(QStringLiteral("filtered"));
        m_db->setTempResults(QStringLiteral("tempResults"));
    }

    void cleanup()
    {
        // The helper is reset before the directory so it no longer holds the database when the
        // files are removed.
        m_db.reset();
        m_dir.reset();
    }

    // Each row replays a sequence of navigation steps. The label is the 1-based number of the
    // first shown row, or "0" when nothing shows. Example: 100 rows, limit 25, first and then
    // three nexts reach offset 75, so the label is "76".
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("navigation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("shown");

        QTest::newRow("first page") << 100 << 25 << QStringList{"first"} << "1" << 25;
        QTest::newRow("next three times") << 100 << 25 << QStringList{"first", "next", "next", "next"} << "76" << 25;
        // A fourth next would start at offset 100, past the last row, so the view instead shows
        // row 100 alone with the label "100".
        QTest::newRow("next from 75 shows the last row alone")
            << 100 << 25 << QStringList{"first", "next", "next", "next", "next"} << "100" << 1;
        QTest::newRow("next at the end stays")
            << 100 << 25 << QStringList{"first", "next", "next", "next", "next", "next"} << "100" << 1;
        // Starting from offset 10, a previous step with limit 10 lands at offset 0, giving the
        // label "1" and a full page of 10 rows.
        QTest::newRow("previous below zero gives the first page")
            << 100 << 10 << QStringList{"first", "next", "previous"} << "1" << 10;
        // An empty table gives the label "0" and no rows, and a later next keeps it that way.
        QTest::newRow("empty table") << 0 << 25 << QStringList{"first"} << "0" << 0;
        QTest::newRow("next on an empty table") << 0 << 25 << QStringList{"first", "next"} << "0" << 0;
    }

    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, limit);
        QFETCH(QStringList, navigation);
        QFETCH(QString, label);
        QFETCH(int, shown);

        fillInput({QStringLiteral("a")}, rows);
        QString result;
        for (const QString &nav : navigation)
            result = m_db->showInputTableView(nav, limit);
        QCOMPARE(result, label);
        QCOMPARE(m_db->inputModel()->rowCount(), shown);
    }

    // Randomize: over all pages every row once, the same order on a second pass with the same seed,
    // another order with another seed, and stored order without one.
    // With `positions` the rows' positions are written as Apply writes them, and pages look their rows up.
    void randomOrderPages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("positions");
        for (const bool positions : {false, true}) {
            const char *how = positions ? " by positions" : "";
            QTest::addRow("exact multiple%s", how) << 100 << 25 << positions;
            QTest::addRow("last page of one row%s", how) << 101 << 10 << positions;
            QTest::addRow("one page%s", how) << 7 << 25 << positions;
            QTest::addRow("empty%s", how) << 0 << 25 << positions;
        }
        QTest::newRow("many pages by positions") << 1000 << 7 << true;
    }

    void randomOrderPages()
    {
        QFETCH(int, rows);
        QFETCH(int, limit);
        QFETCH(bool, positions);
        fillInput({QStringLiteral("a")}, rows);
        // Copies every input row into tempResults once, so the group rule with n = 1 puts each key
        // into filtered.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" SELECT * FROM \"input\""));
        m_db->addToFilteredResults(1);
        QCOMPARE(m_db->getTotalFilteredRows(), qint64(rows));
        if (positions)
            QVERIFY(FilteredPositions::write(m_db->database(), m_db->filteredTable()));
        // usable is true only in the runs that wrote positions, so the two runs cover both ways of
        // looking up a page.
        QCOMPARE(FilteredPositions::usable(m_db->database(), m_db->filteredTable(), rows), positions);
        // Reads the key from column 0 of every page. qMax makes the loop run one page even for an
        // empty table, so paging an empty filtered view is also exercised.
        const auto pass = [&](std::optional<quint64> seed) {
            m_db->setFilteredRandomOrder(seed);
            QList<qint64> keys;
            const QAbstractItemModel *model =
                m_db->filteredModel();
            // Example: 101 rows with limit 10 gives pages 0 to 10, which is 11 pages, and the last
            // page holds one row.
            for (int page = 0; page * limit < qMax(rows, 1); ++page) {
                m_db->showFilteredTableView(page == 0 ? QStringLiteral("first") : QStringLiteral("next"), limit);
                for (int r = 0; r < model->rowCount(); ++r)
                    keys << model->index(r, 0).data().toLongLong();
            }
            return keys;
        };
        QList<qint64> stored;
        for (qint64 key = 1; key <= rows; ++key)
            stored << key;
        const QList<qint64> shuffled = pass(42);
        QList<qint64> sorted = shuffled;
        std::sort(sorted.begin(), sorted.end());
        // Sorted keys equal to 1..rows prove that each row appears exactly once across all pages.
        QCOMPARE(sorted, stored);
        QCOMPARE(pass(42), shuffled);
        // With very few rows a shuffle can match the stored order by chance, so order inequality
        // is checked only above 5 rows.
        if (rows > 5) {
            QVERIFY(shuffled != stored);
            QVERIFY(pass(43) != shuffled);
        }
        // Passing no seed turns the shuffle off, and the pages come back in stored key order.
        QCOMPARE(pass(std::nullopt), stored);
    }

    // The shuffled order is a bijection: each position of 0..total-1 shows exactly once.
    void shuffledPositionsAreABijection_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<quint64>("seed");
        for (const qint64 total : {1, 2, 3, 5, 64, 100, 4097})
            QTest::addRow("%lld rows", static_cast<long long>(total)) << total << quint64(0x9e3779b97f4a7c15ULL);
        QTest::newRow("seed 0") << qint64(1000) << quint64(0);
    }

    // Maps each index 0..total-1 through shuffled. The sorted results equalling 0..total-1 proves
    // there are no repeats and no gaps.
    void shuffledPositionsAreABijection()
    {
        QFETCH(qint64, total);
        QFETCH(quint64, seed);
        QList<qint64> shown;
        for (qint64 i = 0; i < total; ++i)
            shown << FilteredPositions::shuffled(i, total, seed);
        QList<qint64> sorted = shown;
        std::sort(sorted.begin(), sorted.end());
        for (qint64 i = 0; i < total; ++i)
            QCOMPARE(sorted.at(i), i);
        // Same guard as in randomOrderPages: very small totals may by chance come out unshuffled.
        if (total > 5)
            QVERIFY(shown != sorted);
    }

    // After first and next with limit 10 the view sits at offset 10. A previous step with limit 25
    // would go below zero and lands on the first row.
    void previousUsesTheGivenLimit()
    {
        fillInput({QStringLiteral("a")}, 100);
        m_db->showInputTableView(QStringLiteral("first"), 10);
        m_db->showInputTableView(QStringLiteral("next"), 10);
        QCOMPARE(m_db->showInputTableView(QStringLiteral("previous"), 25), QStringLiteral("1"));
    }

    // After dropTables, both views page to "0" instead of failing, and the column list comes back
    // empty.
    void missingTablesPageAndCountSafely()
    {
        fillInput({QStringLiteral("a")}, 7);
        QCOMPARE(m_db->getTotalInputRows(), qint64(7));
        m_db->dropTables();
        QCOMPARE(m_db->showInputTableView(QStringLiteral("first"), 25), QStringLiteral("0"));
        QCOMPARE(m_db->showFilteredTableView(QStringLiteral("next"), 25), QStringLiteral("0"));
        // The count cannot be read: the stored total stays.
        QCOMPARE(m_db->getTotalInputRows(), qint64(7));
        QVERIFY(m_db->getInputTableColumns().isEmpty());
        // Cleaning with every option set, on tables that no longer exist, must not recreate them.
        m_db->cleanFilteredTable(true, true, true);
        // An empty sqlite_master shows that dropTables removed every table and that cleaning
        // created none.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")), qint64(0));
    }

    void failingStatementGivesAnEmptyCursor_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("missing table") << "SELECT * FROM nowhere";
        // A quoted name that is no column is an error, never the text of the name.
        QTest::newRow("missing column") << "SELECT \"gone\" FROM \"input\"";
    }

    // executeQuery hands back a cursor whose next() is false rather than raising, which is what
    // count relies on to return -1.
    void failingStatementGivesAnEmptyCursor()
    {
        QFETCH(QString, statement);
        fillInput({QStringLiteral("a")}, 3);
        QSqlQuery q = m_db->executeQuery(statement);
        QVERIFY(!q.next());
    }

    // tempKeys are input keys copied into tempResults, duplicates included. n is the group
    // threshold passed to addToFilteredResults, and filteredKeys are the keys expected in
    // filtered, in ascending order.
    void groupRule_data()
    {
        QTest::addColumn<QList<int>>("tempKeys");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("filteredKeys");

        QTest::newRow("n = 0 keeps every key") << QList<int>{1, 2, 2, 3} << 0 << QList<int>{1, 2, 3};
        QTest::newRow("n = 1 keeps every key once") << QList<int>{3, 1, 1} << 1 << QList<int>{1, 3};
        // Keys 1, 2 and 3 appear once, twice and three times, so a threshold of 2 keeps only keys
        // 2 and 3.
        QTest::newRow("n = 2 keeps keys seen twice") << QList<int>{1, 2, 2, 3, 3, 3} << 2 << QList<int>{2, 3};
        QTest::newRow("n = 2 with no repeated key") << QList<int>{1, 2} << 2 << QList<int>{};
    }

    void groupRule()
    {
        QFETCH(QList<int>, tempKeys);
        QFETCH(int, n);
        QFETCH(QList<int>, filteredKeys);

        fillInput({QStringLiteral("a")}, 5);
        for (int key : tempKeys)
            m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" SELECT * FROM \"input\" WHERE \"key\" = ?"), {key});
        m_db->addToFilteredResults(n);
        QList<int> keys;
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"key\", \"a\" FROM \"filtered\" ORDER BY \"key\""));
        while (q.next()) {
            keys << q.value(0).toInt();
            // Each kept row carries the input row's own value, so the row with key k reads
            // "r{k-1}c0".
            QCOMPARE(q.value(1).toString(), QStringLiteral("r%1c0").arg(q.value(0).toInt() - 1));
        }
        QCOMPARE(keys, filteredKeys);
    }

    // Key 2 enters filtered in a first round, then again in a second round with a changed value in
    // tempResults. filtered still holds a single row, and its text is the original input text.
    void groupRuleReplacesKeysOfEarlierGroupsWithInputRows()
    {
        fillInput({QStringLiteral("a")}, 3);
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" SELECT * FROM \"input\" WHERE \"key\" = 2"));
        m_db->addToFilteredResults(1);
        m_db->clearTempResults();
        // The value 'item' differs from input's "r1c0", so the next check can tell which source
        // filtered copied.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" (\"key\", \"a\") VALUES (2, 'item')"));
        m_db->addToFilteredResults(1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"filtered\"")), qint64(1));
        // Whatever a panel wrote to tempResults, filtered holds the row as loaded.
        QSqlQuery q = m_db->executeQuery(QStringLiteral("SELECT \"a\" FROM \"filtered\""));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("r1c0"));
        // After clearing, clearFilteredTable returns 0 and the filtered total reads zero.
        QCOMPARE(m_db->clearFilteredTable(), 0);
        QCOMPARE(m_db->getTotalFilteredRows(), qint64(0));
    }

    // Each row gives an input value, flags for hashtags, URLs and handles, and the expected
    // result. Removed pieces leave their surrounding blanks in place: "word URL #tag @user word"
    // becomes "word" plus four spaces plus "word".
    void cleaningTools_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("hashtags");
        QTest::addColumn<bool>("urls");
        QTest::addColumn<bool>("handles");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("all three keep the blanks around the pieces")
            << QVariant("word https://t.co/abc #tag @user word") << true << true << true << QVariant("word    word");
        QTest::newRow("handles only cut an e-mail address at its @")
            << QVariant("write to john@example.com") << false << false << true << QVariant("write to john");
        // "#frag" is removed as a hashtag and the rest of the link as a URL, which leaves two
        // spaces between "see" and "now".
        QTest::newRow("a fragment goes with the hashtag, the rest with the URL")
            << QVariant("see https://x.org/page#frag now") << true << true << false << QVariant("see  now");
        QTest::newRow("a URL ends at a character outside ASCII")
            << QVariant("go http://a.b/c\u00e9d") << false << true << false << QVariant("go \u00e9d");
        QTest::newRow("a URL ends at a double quote") << QVariant("\"http://a.b/c\" x") << false << true << false
                                                      << QVariant("\"\" x");
        // The ideographic space counts as a blank that ends "#a". Both tags go, and trimming
        // leaves "c".
        QTest::newRow("hashtags end at any blank") << QVariant("#a\u3000#b c") << true << false << false
                                                   << QVariant("c");
        QTest::newRow("only the ends are trimmed") << QVariant("  a  b  ") << false << false << false << QVariant("a  b");
        // Integers, reals and null values come back unchanged whatever flags are set.
        QTest::newRow("integers pass unchanged") << QVariant(qlonglong(5)) << true << true << true << QVariant(qlonglong(5));
        QTest::newRow("reals pass unchanged") << QVariant(2.5) << true << true << true << QVariant(2.5);
        QTest::newRow("null passes unchanged") << QVariant(QVariant::String) << true << true << true
                                               << QVariant(QVariant::String);
    }

    void cleaningTools()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, hashtags);
        QFETCH(bool, urls);
        QFETCH(bool, handles);
        QFETCH(QVariant, expected);
        const QVariant cleaned = TextCleaner::cleaned(value, hashtags, urls, handles);
        // Nullness is checked on its own so that a null input returned as empty text fails the
        // test.
        QCOMPARE(cleaned.isNull(), expected.isNull());
        QCOMPARE(cleaned, expected);
    }

    // Builds the tables by hand so each insert can name all five columns, with NULL in the leading
    // key column.
    void cleaningTouchesTextColumnsOfFilteredOnly()
    {
        const QStringList headers{"full_text", "context", "Text", "user"};
        m_db->setInputHeaders(headers);
        m_db->createInputTable();
        m_db->createFilteredTable();
        const QString tagged = QStringLiteral("hi #tag");
        for (int i = 0; i < 3; ++i)
            m_db->executeQuery(QStringLiteral("INSERT INTO \"input\" VALUES (NULL, ?, ?, ?, ?)"),
                               {tagged, tagged, tagged, tagged});
        // A fourth row holds the integer 7 in full_text and NULL in context, to show that non-text
        // values pass cleaning untouched.
        m_db->executeQuery(QStringLiteral("INSERT INTO \"input\" VALUES (NULL, 7, NULL, 'x', 'y')"));
        m_db->executeQuery(QStringLiteral("INSERT INTO \"filtered\" SELECT * FROM \"input\""));
        // Only hashtag removal is on. full_text and context lose "#tag", while Text and user keep
        // it, as the checks below show.
        m_db->cleanFilteredTable(true, false, false);

        QSqlQuery f = m_db->executeQuery(
            QStringLiteral("SELECT \"full_text\", \"context\", \"Text\", \"user\" FROM \"filtered\" ORDER BY \"key\""));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(f.next());
            QCOMPARE(f.value(0).toString(), QStringLiteral("hi"));
            QCOMPARE(f.value(1).toString(), QStringLiteral("hi"));
            QCOMPARE(f.value(2).toString(), tagged);
            QCOMPARE(f.value(3).toString(), tagged);
        }
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toLongLong(), qlonglong(7));
        QVERIFY(f.value(1).isNull());
        // input still holds all three original texts, so cleaning touched only filtered.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"input\" WHERE \"full_text\" = 'hi #tag'")), qint64(3));
    }

    // Header names with a space, a quote, a dash, a keyword, a non-ASCII letter and a tilde are
    // carried through paging, the group rule and cleaning.
    void oddColumnNamesWorkEverywhere()
    {
        const QStringList headers{"my text", "a\"b", "x-y", "select", "na\u00efve", "user~name", "key2"};
        fillInput(headers, 30);
        QCOMPARE(m_db->getInputTableColumns(),
                 (QStringList{"my text", "a\"b", "x-y", "select", "na\u00efve", "user_name", "key2"}));
        QCOMPARE(m_db->showInputTableView(QStringLiteral("first"), 10), QStringLiteral("1"));
        // Eight columns: the seven headers plus the key column.
        QCOMPARE(m_db->inputModel()->columnCount(), 8);
        m_db->executeQuery(QStringLiteral("INSERT INTO \"tempResults\" SELECT * FROM \"input\""));
        m_db->addToFilteredResults(1);
        QCOMPARE(m_db->getTotalFilteredRows(), qint64(30));
        m_db->executeQuery(QStringLiteral("UPDATE \"filtered\" SET \"my text\" = 'a @b'"));
        // Handle removal turns "a @b" into "a" in every one of the 30 rows, even though the column
        // name contains a space.
        m_db->cleanFilteredTable(false, false, true);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"filtered\" WHERE \"my text\" = 'a'")), qint64(30));
        // The filtered view had not been paged yet, so next moves it from offset 0 to offset 25
        // and returns the label "26".
        QCOMPARE(m_db->showFilteredTableView(QStringLiteral("next"), 25), QStringLiteral("26"));
    }

    void saveHoldsRowsStillInTheWal()
    {
        fillInput({QStringLiteral("a")}, 1);
        {
            // A worker's rows, committed but not yet folded into the main file.
            SqlConnection writer(m_db->databasePath(), QStringLiteral("writer"));
            QSqlQuery q(writer.database());
            // Turning off automatic checkpoints keeps the 500 committed rows in the WAL file
            // rather than the main file.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            writer.database().transaction();
            q.prepare(QStringLiteral("INSERT INTO \"input\" (\"a\") VALUES (?)"));
            for (int i = 0; i < 500; ++i) {
                q.addBindValue(i);
                QVERIFY(q.exec());
            }
            writer.database().commit();
        }
        // A non-empty WAL confirms the saved copy must pick up rows that exist only there.
        QVERIFY(QFileInfo(m_db->databasePath() + "-wal").size() > 0);
        const QString saved = path(QStringLiteral("saved.db"));
        QVERIFY(DatabaseFile(*m_db).saveCopy(saved));

        // Dropping the tables first means the 501 rows counted after switchTo can only come from
        // the saved copy.
        m_db->dropTables();
        QVERIFY(DatabaseFile(*m_db).switchTo(saved));
        QCOMPARE(m_db->getTotalInputRows(), qint64(501));
        QCOMPARE(m_db->showInputTableView(QStringLiteral("first"), 25), QStringLiteral("1"));
        QCOMPARE(m_db->inputModel()->rowCount(), 25);
    }

    // The import candidates are a text file, an empty file, a file holding only the SQLite header
    // prefix, and a real SQLite database with no input table.
    void importRefusesFilesThatAreNotWorkingDatabases_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sqliteWithoutInput");
        QTest::newRow("text file") << QByteArray("just some text\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("truncated header") << QByteArray("SQLite format 3") << false;
        // When the flag is set the content is ignored and a database holding only table t is
        // created instead.
        QTest::newRow("database without input") << QByteArray() << true;
    }

    void importRefusesFilesThatAreNotWorkingDatabases()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, sqliteWithoutInput);
        fillInput({QStringLiteral("a")}, 12);
        const QString chosen = path(QStringLiteral("chosen.db"));
        if (sqliteWithoutInput) {
            SqlConnection other(chosen, QStringLiteral("other"));
            QSqlQuery(other.database()).exec(QStringLiteral("CREATE TABLE t (x)"));
        } else {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // switchTo must refuse each candidate and leave the current 12 rows in place and pageable.
        QVERIFY(!DatabaseFile(*m_db).switchTo(chosen));
        QCOMPARE(m_db->getTotalInputRows(), qint64(12));
        QCOMPARE(m_db->showInputTableView(QStringLiteral("first"), 25), QStringLiteral("1"));
    }
};

// The test class is declared in this .cpp file with Q_OBJECT, so the generated moc output is
// included here.
QTEST_MAIN(TestDBHelper)
#include "tst_DBHelper.moc"
