// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberText.h"

#include "CellValue.h"

#include <QVariant>

#include <charconv>
#include <cmath>

namespace {

// Largest text: sign, 17 digits, point, "e-324" and some slack.
constexpr int RealBufferSize = 40;

int writeReal(char *buf, double value)
{
    // NaN and the infinities are written from fixed words before to_chars runs, so every NaN reads
    // "nan" whatever its sign bit. The result has no terminator: the caller uses the returned
    // length, and buf must hold RealBufferSize bytes.
    if (std::isnan(value)) {
        std::char_traits<char>::copy(buf, "nan", 3);
        return 3;
    }
    if (std::isinf(value)) {
        const char *t = value < 0 ? "-inf" : "inf";
        const int n = value < 0 ? 4 : 3;
        std::char_traits<char>::copy(buf, t, n);
        return n;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX[X].
    char sci[RealBufferSize];
    // With chars_format::scientific and no precision, to_chars gives the shortest digits that read
    // back to the same double, for example 1234.5 as "1.2345e+03" and 1e-05 as "1e-05".
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char *end = res.ptr;
    const char *p = sci;
    char *o = buf;
    if (*p == '-')
        *o++ = *p++;
    // Scientific output always holds an 'e', so this scan ends inside sci.
    const char *ePos = p;
    while (*ePos != 'e')
        ++ePos;
    // The buffer is not NUL-terminated: read the exponent within its bounds.
    const char *expBegin = ePos + 1;
    if (*expBegin == '+')
        ++expBegin;
    int exponent = 0;
    // from_chars does not take a leading '+', hence the skip above; "03" reads 3 and "-05" reads
    // -5.
    std::from_chars(expBegin, end, exponent);
    // Outside this range the scientific text is already the wanted form: 1e16 has exponent 16 and
    // stays "1e+16"; 1e-05 has exponent -5 and stays "1e-05".
    if (exponent < -4 || exponent >= 16) {
        // to_chars already lays out the exponent with its sign and at least two digits.
        for (; p < end; ++p)
            *o++ = *p;
        return int(o - buf);
    }
    // The mantissa's digits without its point: a shortest double needs at most 17 of them.
    char digits[20];
    int n = 0;
    for (const char *q = p; q < ePos; ++q) {
        if (*q != '.')
            digits[n++] = *q;
    }
    // A negative exponent puts the digits after "0." and -exponent-1 zeros: 1.5e-03 gives "0."
    // then two zeros then "15", that is "0.0015".
    if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *o++ = '0';
        for (int i = 0; i < n; ++i)
            *o++ = digits[i];
        return int(o - buf);
    }
    // The first exponent+1 digits go before the point, padded with zeros when the digits run out:
    // 1.2345e+03 gives "1234.5"; 1e+03 gives "1000" and then ".0".
    const int intDigits = exponent + 1;
    for (int i = 0; i < intDigits; ++i)
        *o++ = i < n ? digits[i] : '0';
    *o++ = '.';
    if (n > intDigits) {
        for (int i = intDigits; i < n; ++i)
            *o++ = digits[i];
    } else {
        *o++ = '0';
    }
    return int(o - buf);
}

} // namespace

// The text is built on the stack and appended in one call, so out grows once per number.
void appendRealText(std::string &out, double value)
{
    char buf[RealBufferSize];
    out.append(buf, size_t(writeReal(buf, value)));
}

std::string realText(double value)
{
    std::string s;
    appendRealText(s, value);
    return s;
}

QString realQText(double value)
{
    // writeReal writes only ASCII, so Latin-1 decoding gives the same characters.
    char buf[RealBufferSize];
    return QString::fromLatin1(buf, writeReal(buf, value));
}

void appendIntegerText(std::string &out, qint64 value)
{
    // 24 bytes hold the 19 digits and the sign of the lowest qint64.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void appendUnsignedText(std::string &out, quint64 value)
{
    // A quint64 has at most 20 digits, well within the buffer.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

std::string integerText(qint64 value)
{
    std::string s;
    appendIntegerText(s, value);
    return s;
}

QString integerQText(qint64 value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// NULL appends nothing; text is appended byte for byte, numbers in the forms of this file.
void appendCellText(std::string &out, const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null: break;
    case CellValue::Kind::Integer: appendIntegerText(out, value.integer); break;
    case CellValue::Kind::Real: appendRealText(out, value.real); break;
    case CellValue::Kind::Text: out.append(value.text); break;
    }
}

std::string cellText(const CellValue &value)
{
    std::string out;
    appendCellText(out, value);
    return out;
}

// For text the view points into value.text and lives as long as value; for other kinds it points
// into buffer, valid until buffer changes. Clearing buffer first lets one buffer serve many calls.
std::string_view cellTextView(const CellValue &value, std::string &buffer)
{
    if (value.kind == CellValue::Kind::Text)
        return value.text;
    buffer.clear();
    appendCellText(buffer, value);
    return buffer;
}

QString cellQText(const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Text: return QString::fromUtf8(value.text.data(), int(value.text.size()));
    case CellValue::Kind::Integer: return integerQText(value.integer);
    case CellValue::Kind::Real: return realQText(value.real);
    case CellValue::Kind::Null: break;
    }
    // NULL gives a null QString.
    return {};
}

VariantNumber variantNumber(const QVariant &value)
{
    // Types not listed here, bool and char among them, give None; variantText handles bool itself.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar: return VariantNumber::Signed;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar: return VariantNumber::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float: return VariantNumber::Real;
    default: return VariantNumber::None;
    }
}

QByteArray variantText(const QVariant &value)
{
    std::string text;
    switch (variantNumber(value)) {
    case VariantNumber::Signed: appendIntegerText(text, value.toLongLong()); break;
    case VariantNumber::Unsigned: appendUnsignedText(text, value.toULongLong()); break;
    case VariantNumber::Real: appendRealText(text, value.toDouble()); break;
    case VariantNumber::None:
        if (value.userType() == QMetaType::Bool)
            return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        if (value.userType() == QMetaType::QByteArray)
            return value.toByteArray();
        return value.toString().toUtf8();
    }
    return QByteArray::fromStdString(text);
}
