// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <string>
#include <utility>
#include <vector>

/// One cell of a record as the readers hand it to the insert loop and the writers take it:
/// the four storage classes of an untyped SQLite column. Text is UTF-8, so values read from files
/// reach SQLite without a round trip through UTF-16.
struct CellValue {
    enum class Kind : quint8 { Null, Integer, Real, Text };

    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0.0;
    std::string text;

    static CellValue null() { return {}; }
    static CellValue fromInteger(qint64 v)
    {
        CellValue c;
        c.kind = Kind::Integer;
        c.integer = v;
        return c;
    }
    static CellValue fromReal(double v)
    {
        CellValue c;
        c.kind = Kind::Real;
        c.real = v;
        return c;
    }
    static CellValue fromText(std::string v)
    {
        CellValue c;
        c.kind = Kind::Text;
        c.text = std::move(v);
        return c;
    }

    bool isNull() const { return kind == Kind::Null; }
    bool operator==(const CellValue &o) const
    {
        if (kind != o.kind)
            return false;
        switch (kind) {
        case Kind::Null: return true;
        case Kind::Integer: return integer == o.integer;
        case Kind::Real: return real == o.real;
        case Kind::Text: return text == o.text;
        }
        return false;
    }
};

using CellRow = std::vector<CellValue>;
