// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonScalar.h"

#include "JsonTextWriter.h"
#include "NumberText.h"

CellValue JsonScalar::toCell() const
{
    switch (kind) {
    case Kind::Null: return CellValue::null();
    // true and false become 1 and 0, so the cell cannot tell them from integers; the text from
    // appendJson still can.
    case Kind::Bool: return CellValue::fromInteger(boolean ? 1 : 0);
    case Kind::Integer: return CellValue::fromInteger(integer);
    // A double holds integers exactly only up to 2^53, so a large unsigned value may be rounded in
    // the cell.
    case Kind::Unsigned: return CellValue::fromReal(double(uinteger));
    case Kind::Real: return CellValue::fromReal(real);
    case Kind::String: return CellValue::fromText(text);
    }
    // Reached only if kind holds a value outside the enumerators.
    return CellValue::null();
}

void JsonScalar::appendJson(std::string &out) const
{
    switch (kind) {
    case Kind::Null: out.append("null"); break;
    case Kind::Bool: out.append(boolean ? "true" : "false"); break;
    case Kind::Integer: appendIntegerText(out, integer); break;
    case Kind::Unsigned: appendUnsignedText(out, uinteger); break;
    case Kind::Real: JsonTextWriter::appendReal(out, real); break;
    case Kind::String: JsonTextWriter::appendString(out, text); break;
    }
}

// Compares only the field that the kind uses; reals compare with ==, so NaN is unequal to itself
// and 0.0 equals -0.0.
bool JsonScalar::operator==(const JsonScalar &o) const
{
    if (kind != o.kind)
        return false;
    switch (kind) {
    case Kind::Null: return true;
    case Kind::Bool: return boolean == o.boolean;
    case Kind::Integer: return integer == o.integer;
    case Kind::Unsigned: return uinteger == o.uinteger;
    case Kind::Real: return real == o.real;
    case Kind::String: return text == o.text;
    }
    return false;
}
