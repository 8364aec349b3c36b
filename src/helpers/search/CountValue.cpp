// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/CountValue.h"

#include "NumberText.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The six ASCII white-space characters; any other space, such as a non-breaking one, stays in the
// text and makes it not a count.
bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

CountValue CountValue::fromInteger(qint64 value)
{
    CountValue count;
    count.m_integer = value;
    return count;
}

std::optional<CountValue> CountValue::fromReal(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    CountValue count;
    count.m_isReal = true;
    count.m_real = value;
    return count;
}

std::optional<CountValue> CountValue::fromText(std::string_view text)
{
    // Both ends are trimmed before parsing, so " 12\n" reads as 12. Text made only of white space
    // ends up empty and is refused below.
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus but no plus, and no sign before a second sign.
    if (!text.empty() && text.front() == '+') {
        // "+7" becomes "7" and reads as 7.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    qint64 value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // `stop != end` refuses trailing characters: "7.5" stops at the dot. `error` refuses values
    // beyond 64 bits. The empty test refuses "" and a lone "+".
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return fromInteger(value);
}

std::optional<CountValue> CountValue::fromColumn(sqlite3_stmt *row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: return fromInteger(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT: return fromReal(sqlite3_column_double(row, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
        // The view takes SQLite's byte count rather than relying on a terminator.
        return fromText(std::string_view(text, size_t(sqlite3_column_bytes(row, column))));
    }
    // NULL and blob cells are not counts.
    default: return std::nullopt;
    }
}

std::optional<CountValue> CountValue::fromVariant(const QVariant &value)
{
    switch (variantNumber(value)) {
    case VariantNumber::Signed: return fromInteger(value.toLongLong());
    case VariantNumber::Unsigned:
        // An unsigned value above the qint64 maximum would wrap to a negative integer: 2^64-1
        // would read as -1. It is held as a real instead, so within() still orders it above every
        // bound.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return fromReal(value.toDouble());
        return fromInteger(value.toLongLong());
    case VariantNumber::Real: return fromReal(value.toDouble());
    case VariantNumber::None: break;
    }
    switch (value.userType()) {
    case QMetaType::QString: return fromText(value.toString().toStdString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return fromText(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    default: return std::nullopt;
    }
}

qint64 CountValue::whole() const
{
    if (!m_isReal)
        return m_integer;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // For example, 1e19 gives the qint64 maximum and -1e19 gives the minimum. Exactly -2^63 passes
    // on, since it fits.
    if (m_real >= limit)
        return std::numeric_limits<qint64>::max();
    if (m_real < -limit)
        return std::numeric_limits<qint64>::min();
    // Truncation drops the fraction toward zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<qint64>(std::trunc(m_real));
}

bool CountValue::within(qint64 countMin, qint64 countMax) const
{
    if (!m_isReal)
        return countMin <= m_integer && m_integer <= countMax;
    // Reals keep their fraction here. 7.5 is not within [7, 7] even though whole() gives 7.
    return double(countMin) <= m_real && m_real <= double(countMax);
}
