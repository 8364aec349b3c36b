// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QtGlobal>

#include <string>

/// One scalar of a flattened JSON record. Unlike a cell it keeps true/false apart from 1/0 and
/// unsigned integers above the signed range, because the JSON text of a folded list spells them.
struct JsonScalar {
    enum class Kind : quint8 { Null, Bool, Integer, Unsigned, Real, String };

    Kind kind = Kind::Null;
    bool boolean = false;
    qint64 integer = 0;
    quint64 uinteger = 0;
    double real = 0.0;
    std::string text;

    /// The cell this value is stored as: true/false as 1/0, an unsigned integer above the signed
    /// 64-bit range as a real number (a cell cannot hold it exactly).
    CellValue toCell() const;
    /// Appends the value as JSON.
    void appendJson(std::string &out) const;

    bool operator==(const JsonScalar &o) const;
};
