// SPDX-License-Identifier: GPL-3.0-or-later
// The search syntax: the empty search, literal term lists with the letter wildcard and the whole-word
// guard, case, and regular expressions compiled as typed with Unicode classes.
#include <QtTest>

#include "search/RegexSearches.h"
#include "search/SearchMatcher.h"

// The tests build searches through RegexSearches and check the patterns with foundIn, or through
// SearchMatcher with passes.
class TestRegexSearches : public QObject
{
    Q_OBJECT

private slots:
    // words, matchCase and regex are the three option flags. valid is the expected result of
    // building. type is "list", "regex" or null for the empty search. The found and missed texts
    // are tried against the first pattern only.
    void build_data()
    {
        QTest::addColumn<bool>("words");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("patterns");
        QTest::addColumn<QStringList>("found"); // by the first pattern
        QTest::addColumn<QStringList>("missed");

        const QString list = QStringLiteral("list");
        const QString regex = QStringLiteral("regex");
        using L = QStringList;

        // The empty search yields one pattern that matches everything, even the empty text, and a
        // null type whatever the options.
        QTest::newRow("empty search, options ignored")
            << true << true << true << "" << true << QString() << 1 << L{"anything", ""} << L{};
        // A search of only blanks is a list with no patterns, so it is distinct from the empty
        // search.
        QTest::newRow("blanks are not the empty search")
            << true << false << false << "  " << true << list << 0 << L{} << L{};
        QTest::newRow("only commas give no pattern")
            << false << false << false << ", ,," << true << list << 0 << L{} << L{};
        // Only letters extend a word. "the_cat_1" and "cat1" count as whole-word hits, while
        // "cats", "concat" and "bobcat" do not.
        QTest::newRow("whole words, any case")
            << true << false << false << "cat, dog" << true << list << 2 << L{"Cat!", "the_cat_1", "cat1"}
            << L{"cats", "concat", "bobcat"};
        QTest::newRow("doubled comma") << true << false << false << "cat,,dog" << true << list << 2 << L{"cat"} << L{};
        // The wildcard stands for letters. "acid" is missed because the letter before "c" breaks
        // the whole-word guard.
        QTest::newRow("wildcard as a whole word")
            << true << false << false << "c*" << true << list << 1 << L{"cat", "a c b", "Cult."} << L{"ice", "acid"};
        QTest::newRow("wildcard anywhere") << false << false << false << "c*" << true << list << 1 << L{"ice", "C"}
                                           << L{"dog"};
        // The wildcard matches zero or more letters only. "ct" is found, but a hyphen or a digit
        // between the letters fails.
        QTest::newRow("wildcard bridges letters only")
            << false << false << false << "c*t" << true << list << 1 << L{"cat", "cult", "ct"} << L{"c-t", "c1t"};
        QTest::newRow("signs are literal") << false << false << false << "a.b" << true << list << 1 << L{"a.b"}
                                           << L{"axb"};
        QTest::newRow("regex syntax is literal in a term")
            << false << false << false << "(a+b)?[x]" << true << list << 1 << L{"so (a+b)?[x] it is"} << L{"ab", "aab"};
        // The C++ text is a\*. The backslash matches itself, and the star after it still acts as a
        // wildcard, so "a\" and "a\bc" are found.
        QTest::newRow("a backslash before the wildcard stays literal")
            << false << false << false << "a\\*" << true << list << 1 << L{"a\\", "a\\bc"} << L{"abc"};
        QTest::newRow("case kept") << true << true << false << "Cat" << true << list << 1 << L{"a Cat"} << L{"a cat"};
        // Case is folded beyond ASCII. "écoles" is missed only because whole words are required.
        QTest::newRow("case folding beyond ASCII") << true << false << false << "ÉCOLE" << true << list << 1
                                                   << L{"l'école", "ÉCOLE"} << L{"écoles"};
        // Letters of any script count as word letters, so "東tokyo" has no boundary before "tokyo",
        // while a blank after "東京" does.
        QTest::newRow("letters of any script bound a word")
            << true << false << false << "tokyo" << true << list << 1 << L{"東京 tokyo!"} << L{"tokyoé", "東tokyo"};
        QTest::newRow("invalid expression") << false << false << true << "[" << false << regex << 0 << L{} << L{};
        QTest::newRow("dangling quantifier") << false << false << true << "*abc" << false << regex << 0 << L{} << L{};
        QTest::newRow("expression as typed, case-sensitive")
            << false << false << true << "colou?r" << true << regex << 1 << L{"color", "colour", "xcolorx"}
            << L{"COLOR"};
        // In regex mode the Words and Case options are ignored. The expression is case-sensitive,
        // so "COLOR" is missed even with Case off.
        QTest::newRow("expression ignores Words and Case")
            << true << false << true << "colou?r" << true << regex << 1 << L{"watercolors"} << L{"COLOR"};
        // An inline (?i) makes the expression caseless even with Case on.
        QTest::newRow("inline case folding")
            << false << true << true << "(?i)colou?r" << true << regex << 1 << L{"COLOR"} << L{};
        QTest::newRow("commas belong to the expression")
            << false << false << true << "a,b" << true << regex << 1 << L{"a,b"} << L{"a"};
        QTest::newRow("word class beyond ASCII") << false << false << true << "^\\w+$" << true << regex << 1
                                                 << L{"Zürich", "東京"} << L{"a b"};
        QTest::newRow("digit class beyond ASCII")
            << false << false << true << "^\\d+$" << true << regex << 1 << L{"١٢٣", "42"} << L{"4a"};
        QTest::newRow("word boundary beyond ASCII")
            << false << false << true << "\\bcafé\\b" << true << regex << 1 << L{"un café."} << L{"cafés"};
    }

    void build()
    {
        QFETCH(bool, words);
        QFETCH(bool, matchCase);
        QFETCH(bool, regex);
        QFETCH(QString, search);
        QFETCH(bool, valid);
        QFETCH(QString, type);
        QFETCH(int, patterns);
        QFETCH(QStringList, found);
        QFETCH(QStringList, missed);

        RegexSearches builder;
        builder.setSearchParameters(words, matchCase, regex, search);
        QCOMPARE(builder.createRegexSearchStrings(), valid);
        QCOMPARE(builder.regexSearchType(), type);
        // QCOMPARE counts a null and an empty QString as equal, so nullness is checked separately.
        QCOMPARE(builder.regexSearchType().isNull(), type.isNull());
        if (!valid) {
            QVERIFY(!builder.errorString().isEmpty());
            return;
        }
        QCOMPARE(builder.regexSearchPatterns().size(), patterns);
        for (const QString &text : found)
            QVERIFY2(builder.regexSearchPatterns().first().foundIn(text), qPrintable(text));
        for (const QString &text : missed)
            QVERIFY2(!builder.regexSearchPatterns().first().foundIn(text), qPrintable(text));
    }

    // Terms are trimmed and give patterns in the order typed: " dog ,cat" becomes dog, then cat.
    void patternsKeepTheOrderOfTheTerms()
    {
        RegexSearches builder;
        builder.setSearchParameters(true, false, false, QStringLiteral(" dog ,cat"));
        QVERIFY(builder.createRegexSearchStrings());
        QCOMPARE(builder.regexSearchPatterns().size(), 2);
        QVERIFY(builder.regexSearchPatterns().at(0).foundIn(QStringLiteral("dog")));
        QVERIFY(builder.regexSearchPatterns().at(1).foundIn(QStringLiteral("cat")));
    }

    // Each build resets the earlier state. The error from "(" is cleared, patterns are replaced
    // rather than added to, and the empty search brings back the null type.
    void eachBuildStartsAfresh()
    {
        RegexSearches builder;
        builder.setSearchParameters(false, false, true, QStringLiteral("("));
        QVERIFY(!builder.createRegexSearchStrings());
        builder.setSearchParameters(false, false, false, QStringLiteral("a,b"));
        QVERIFY(builder.createRegexSearchStrings());
        QCOMPARE(builder.regexSearchPatterns().size(), 2);
        QVERIFY(builder.errorString().isEmpty());
        builder.setSearchParameters(false, false, false, QString());
        QVERIFY(builder.createRegexSearchStrings());
        QCOMPARE(builder.regexSearchPatterns().size(), 1);
        QVERIFY(builder.regexSearchType().isNull());
    }

    // Ignore accents: terms and values compared without their marks, and with full case folding where
    // case is ignored; the same search without the box keeps today's answers.
    void ignoreAccents_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("words");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("withBox");
        QTest::addColumn<bool>("withoutBox");

        QTest::newRow("cafe finds café") << "cafe" << false << false << false << "un café noir" << true << false;
        QTest::newRow("café finds cafe") << "café" << false << false << false << "CAFE" << true << false;
        QTest::newRow("café finds café decomposed") << "café" << false << false << false
                                                    << QString::fromUtf8("café") << true << false;
        // Full case folding maps ß to "ss", but only when case is ignored; with case kept
        // "strasse" misses "Straße".
        QTest::newRow("strasse finds Straße") << "strasse" << false << false << false << "Straße" << true << false;
        QTest::newRow("STRASSE finds straße") << "STRASSE" << false << false << false << "straße" << true << false;
        QTest::newRow("Straße finds STRASSE") << "Straße" << false << false << false << "STRASSE" << true << false;
        QTest::newRow("σοφια finds ΣΟΦΊΑ") << "σοφια" << false << false << false << "ΣΟΦΊΑ" << true << false;
        QTest::newRow("ΣΟΦΊΑ finds σοφιας") << "ΣΟΦΊΑ" << false << false << false << "σοφιας" << true << false;
        QTest::newRow("whole word cafe in café au lait") << "cafe" << true << false << false << "café au lait"
                                                         << true << false;
        // Folding does not bypass the whole-word guard: "cafés" still has a letter after "cafe".
        QTest::newRow("whole word cafe not in cafés") << "cafe" << true << false << false << "les cafés" << false
                                                      << false;
        // The wildcard already spans é as a letter, so this row passes with folding off too.
        QTest::newRow("wildcard caf*a finds cafétéria") << "caf*a" << true << false << false << "la cafétéria"
                                                        << true << true;
        QTest::newRow("case kept: cafe misses CAFÉ") << "cafe" << false << true << false << "CAFÉ" << false << false;
        QTest::newRow("case kept: Cafe finds Café") << "Cafe" << false << true << false << "Café" << true << false;
        QTest::newRow("case kept: strasse misses Straße") << "strasse" << false << true << false << "Straße" << false
                                                          << false;
        QTest::newRow("regex loses accents") << "^caf[eé]s?$" << false << false << true << "cafés" << true << true;
        QTest::newRow("regex cafe finds café") << "^cafe$" << false << false << true << "café" << true << false;
        QTest::newRow("regex keeps its own case") << "^cafe$" << false << false << true << "CAFÉ" << false << false;
        // With (?i) the expression ignores case, and folding then removes the accent of "CAFÉ".
        QTest::newRow("regex inline caseless") << "(?i)^cafe$" << false << false << true << "CAFÉ" << true << false;
        QTest::newRow("other scripts pass") << "東京" << false << false << false << "東京タワー 🗼" << true << true;
        QTest::newRow("broken UTF-8 beside an accent") << "cafe" << false << false << false
                                                       << "<ff>café" << true << false;
    }

    void ignoreAccents()
    {
        QFETCH(QString, search);
        QFETCH(bool, words);
        QFETCH(bool, matchCase);
        QFETCH(bool, regex);
        QFETCH(QString, value);
        QFETCH(bool, withBox);
        QFETCH(bool, withoutBox);

        // Both settings of the box are tried, each with its own builder.
        for (const bool box : {true, false}) {
            RegexSearches builder;
            builder.setSearchParameters(words, matchCase, regex, search, box);
            QVERIFY(builder.createRegexSearchStrings());
            // The matcher gets the builder's patterns, its type, "OR" to combine patterns, and the
            // folding the builder settled on.
            const SearchMatcher matcher(builder.regexSearchPatterns(), builder.regexSearchType(), QStringLiteral("OR"),
                                        builder.accentFolding());
            QByteArray utf8 = value.toUtf8();
            // The matcher receives raw bytes, and 0xFF can never occur in valid UTF-8.
            utf8.replace("<ff>", "\xff"); // a byte that is not UTF-8
            QCOMPARE(matcher.passes(std::string_view(utf8.constData(), size_t(utf8.size()))), box ? withBox : withoutBox);
        }
    }

    void warningText()
    {
        QCOMPARE(RegexSearches::invalidExpressionText(), QStringLiteral("The search expression is not valid"));
    }

    void brokenUtf8IsSearchedNotRefused()
    {
        const SearchPattern pattern = SearchPattern::compile(QStringLiteral("cat"), true);
        // The explicit length of 6 covers the two invalid bytes, a blank and "CAT", and the
        // lowercase pattern still finds it.
        QVERIFY(pattern.foundIn(std::string_view("\xff\xfe CAT", 6)));
        QVERIFY(!pattern.foundIn(std::string_view("\xff\xfe dog", 6)));
    }
};

QTEST_GUILESS_MAIN(TestRegexSearches)
#include "tst_RegexSearches.moc"
