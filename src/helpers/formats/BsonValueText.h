// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"
#include "JsonTextWriter.h"

#include <QtGlobal>

#include <bson/bson.h>

#include <cstdint>
#include <string>

/// How BSON values are stored: as a cell when a header collects exactly one value, and inside JSON
/// text when it collects several (or when the one value is a document or an array).
///
/// | BSON type              | cell                        | in JSON text                        |
/// |------------------------|-----------------------------|-------------------------------------|
/// | string, symbol, code   | text                        | string                              |
/// | int32, int64           | integer                     | number                              |
/// | double                 | real                        | number (NumberText; NaN, Infinity)  |
/// | boolean                | 1 or 0                      | true / false                        |
/// | null, undefined        | null                        | null                                |
/// | document, array        | its JSON text               | object / array                      |
/// | date-time              | "2021-03-04T05:06:07.123Z"  | that text as a string               |
/// | object id              | 24 lower-case hex digits    | that text as a string               |
/// | binary (any subtype)   | base64 of the bytes         | that text as a string               |
/// | decimal128             | its decimal string ("1.0E+3")| that text as a string              |
/// | timestamp              | "Timestamp(t, i)"           | that text as a string               |
/// | regular expression     | "/pattern/flags"            | that text as a string               |
/// | code with scope        | {"$code": ..., "$scope": {...}} as JSON text | that object        |
/// | DBPointer              | "DBPointer(collection, id)" | that text as a string               |
/// | min key, max key       | "MinKey", "MaxKey"          | that text as a string               |
///
/// Date-times are UTC with milliseconds; a year outside 0000-9999 is written with a sign and at
/// least six digits ("+010000-01-01T00:00:00.000Z", "-000001-...").
class BsonValueText
{
public:
    /// The cell for one collected value.
    static CellValue toCell(const bson_iter_t &value);
    /// Writes one value into JSON text.
    static void writeJson(JsonTextWriter &out, const bson_iter_t &value);
    /// The JSON text of one value.
    static std::string jsonText(const bson_iter_t &value);
    /// ISO 8601 UTC text of milliseconds since 1970-01-01.
    static std::string isoDateTime(qint64 msSinceEpoch);
    /// Standard base64 (with padding) of some bytes.
    static std::string base64(const uint8_t *data, size_t length);

private:
    static bool textForm(const bson_iter_t &value, std::string &text);
    static void writeDocument(JsonTextWriter &out, const uint8_t *data, uint32_t length, bool array);
};
