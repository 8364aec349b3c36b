// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>
#include <QtGlobal>

#include <optional>
#include <string_view>

struct sqlite3_stmt;

/// A value of a count column read as a count: an integer, a real, or text holding an optionally
/// signed decimal integer with white space around it. Any other text (7.5, "", a JSON list) is not a
/// count. The range test uses the count itself, fraction included; the filter table stores its whole
/// number, the count with the fraction dropped toward zero.
class CountValue
{
public:
    /// The count of an SQLite cell, or none when the cell is NULL, a blob or other text.
    static std::optional<CountValue> fromColumn(sqlite3_stmt *row, int column);
    /// The count of a Qt value (integers, reals, text), or none.
    static std::optional<CountValue> fromVariant(const QVariant &value);
    /// The count that `text` holds as a signed decimal integer, or none (also beyond 64 bits).
    static std::optional<CountValue> fromText(std::string_view text);
    /// An integer count.
    static CountValue fromInteger(qint64 value);
    /// A real count; none for not-a-number, which orders against nothing.
    static std::optional<CountValue> fromReal(double value);

    /// The count toward zero, held at the 64-bit range for reals beyond it.
    qint64 whole() const;
    /// Whether `countMin` <= count <= `countMax`.
    bool within(qint64 countMin, qint64 countMax) const;

private:
    bool m_isReal = false;
    qint64 m_integer = 0;
    double m_real = 0.0;
};
