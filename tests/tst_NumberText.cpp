// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>

// Each test slot feeds the same value through every number-to-text entry point and requires them
// all to agree with one expected string.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void realText_data();
    void realText();
    void realTextReadsBack();
    void integerText_data();
    void integerText();
};

// The expected strings fix the layout. Magnitudes from 1e-4 up to 1e15 are written plainly, and a
// whole value keeps a trailing ".0". Outside that band the value switches to exponent form with at
// least two exponent digits, as 1e-05 shows. Digits are the fewest that still read back, so 0.1 +
// 0.2 needs all seventeen.
void TestNumberText::realText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("fraction") << 1.5 << "1.5";
    QTest::newRow("whole") << 2.0 << "2.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("nine digits") << 123456789.0 << "123456789.0";
    QTest::newRow("1e15 still plain") << 1e15 << "1000000000000000.0";
    QTest::newRow("1e16 exponent") << 1e16 << "1e+16";
    QTest::newRow("1e22") << 1e22 << "1e+22";
    QTest::newRow("1e-4 still plain") << 1e-4 << "0.0001";
    QTest::newRow("1e-5 exponent") << 1e-5 << "1e-05";
    QTest::newRow("2.5e-5") << 2.5e-5 << "2.5e-05";
    QTest::newRow("small plain") << 0.000123 << "0.000123";
    QTest::newRow("negative") << -0.1 << "-0.1";
    QTest::newRow("shortest digits") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("third") << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("plain with fraction") << 123.456 << "123.456";
    // 9007199254740993 is 2^53 + 1 and has no double of its own. The literal already rounds to
    // 2^53 = 9007199254740992 before the function sees it.
    QTest::newRow("below 2^53 rounding") << 9007199254740993.0 << "9007199254740992.0";
    // The nearest double to this literal lies below it, and the shortest digits that read back to
    // that double end in ".98".
    QTest::newRow("14 digits and fraction") << 99999999999999.99 << "99999999999999.98";
    QTest::newRow("large mantissa") << 12345678901234567890.0 << "1.2345678901234567e+19";
    QTest::newRow("three-digit exponent") << 1.5e300 << "1.5e+300";
    QTest::newRow("1e100") << 1e100 << "1e+100";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("smallest subnormal") << 5e-324 << "5e-324";
    QTest::newRow("inf") << inf << "inf";
    QTest::newRow("-inf") << -inf << "-inf";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

// Three forms are compared: the QString form, the std::string form, and appending to a string that
// already holds "x", which must keep the prefix.
void TestNumberText::realText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(realQText(value), text);
    QCOMPARE(QString::fromStdString(::realText(value)), text);
    std::string appended = "x";
    appendRealText(appended, value);
    QCOMPARE(QString::fromStdString(appended), QLatin1String("x") + text);
}

// Whatever the layout, the text must read back to the very same double and never look like an
// integer.
void TestNumberText::realTextReadsBack()
{
    // A fixed seed makes any failing value come back on the next run.
    std::mt19937_64 random(20261216);
    std::uniform_int_distribution<int> exponent(-330, 310);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 200000; ++i) {
        double value;
        // Even rounds spread decimal magnitudes over the whole range, including products that
        // overflow or underflow. Odd rounds reinterpret 64 random bits, which also reach
        // subnormals and NaN patterns.
        if (i % 2 == 0) {
            value = mantissa(random) * std::pow(10.0, exponent(random));
        } else {
            const quint64 bits = random();
            std::memcpy(&value, &bits, sizeof value);
        }
        // Overflow to infinity and NaN bit patterns are skipped, because the read-back comparison
        // below only holds for finite values.
        if (!std::isfinite(value))
            continue;
        const std::string text = ::realText(value);
        const double back = std::strtod(text.c_str(), nullptr);
        // The bits are compared rather than the values, so -0.0 written as "0.0" would fail even
        // though the two compare equal with ==.
        QVERIFY2(std::memcmp(&back, &value, sizeof value) == 0, text.c_str());
        // A '.' or an 'e' must be present, so no finite double is ever written as if it were an
        // integer.
        QVERIFY2(text.find_first_of(".e") != std::string::npos, text.c_str());
    }
}

void TestNumberText::integerText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("negative") << qint64(-42) << "-42";
    // This value has more digits than a double holds exactly, so its text must be produced without
    // passing through floating point.
    QTest::newRow("tweet id") << qint64(1216071893151043585) << "1216071893151043585";
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    // The magnitude of the minimum does not fit in qint64, so plain negation of it would overflow.
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestNumberText::integerText()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(integerQText(value), text);
    QCOMPARE(QString::fromStdString(::integerText(value)), text);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_NumberText.moc"
