// SPDX-License-Identifier: GPL-3.0-or-later
#include "BsonValueText.h"

#include "NumberText.h"

#include <cstdio>

namespace {

// Days since 1970-01-01 to proleptic Gregorian year, month, day (valid over the whole 64-bit range
// of milliseconds).
void civilFromDays(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    // The day count is rebased and split into 400-year eras of 146097 days. Subtracting 146096
    // first makes the division round down for negative days.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0 is March, 10 is January, 11 is February). That is why m is
    // mapped back and why January and February take the next year.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

} // namespace

std::string BsonValueText::isoDateTime(qint64 ms)
{
    constexpr qint64 MsPerDay = 86400000;
    // Division truncates toward zero, so a negative remainder borrows one day. For example, ms =
    // -1 gives days -1 and rest 86399999, which is 1969-12-31T23:59:59.999Z.
    qint64 days = ms / MsPerDay;
    qint64 rest = ms % MsPerDay;
    if (rest < 0) {
        rest += MsPerDay;
        --days;
    }
    qint64 y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const auto hh = unsigned(rest / 3600000);
    const auto mm = unsigned(rest / 60000 % 60);
    const auto ss = unsigned(rest / 1000 % 60);
    const auto mss = unsigned(rest % 1000);
    char buf[64];
    int n;
    if (y >= 0 && y <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(y));
    else
        n = std::snprintf(buf, sizeof buf, "%c%06lld", y < 0 ? '-' : '+', static_cast<long long>(y < 0 ? -y : y));
    // n is the length of the year text, so the month onwards is written right after it.
    std::snprintf(buf + n, sizeof buf - size_t(n), "-%02u-%02uT%02u:%02u:%02u.%03uZ", m, d, hh, mm, ss, mss);
    return buf;
}

std::string BsonValueText::base64(const uint8_t *data, size_t length)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form a 24-bit value, split into four 6-bit indexes into the alphabet.
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out.push_back(Alphabet[v >> 18]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(Alphabet[(v >> 6) & 63]);
        out.push_back(Alphabet[v & 63]);
    }
    // For one or two leftover bytes, the missing bytes count as zero and "=" fills the group. One
    // byte 0x4D gives "TQ==". Two bytes give three characters and one "=".
    if (i < length) {
        uint32_t v = uint32_t(data[i]) << 16;
        if (i + 1 < length)
            v |= uint32_t(data[i + 1]) << 8;
        out.push_back(Alphabet[v >> 18]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < length ? Alphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// The text of the types that JSON has no value for (and of the text-like ones); false for the
// others.
bool BsonValueText::textForm(const bson_iter_t &value, std::string &text)
{
    uint32_t length = 0;
    switch (bson_iter_type(&value)) {
    case BSON_TYPE_UTF8: {
        const char *s = bson_iter_utf8(&value, &length);
        text.assign(s, length);
        return true;
    }
    case BSON_TYPE_SYMBOL: {
        const char *s = bson_iter_symbol(&value, &length);
        text.assign(s, length);
        return true;
    }
    case BSON_TYPE_CODE: {
        const char *s = bson_iter_code(&value, &length);
        text.assign(s, length);
        return true;
    }
    case BSON_TYPE_DATE_TIME:
        text = isoDateTime(bson_iter_date_time(&value));
        return true;
    case BSON_TYPE_OID: {
        // bson_oid_to_string writes 24 hex digits plus a terminating NUL.
        char hex[25];
        bson_oid_to_string(bson_iter_oid(&value), hex);
        text = hex;
        return true;
    }
    case BSON_TYPE_BINARY: {
        bson_subtype_t subtype;
        const uint8_t *data = nullptr;
        bson_iter_binary(&value, &subtype, &length, &data);
        // A null data pointer counts as no bytes, giving empty text.
        text = base64(data, data ? length : 0);
        return true;
    }
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t dec;
        bson_iter_decimal128(&value, &dec);
        char s[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&dec, s);
        text = s;
        return true;
    }
    case BSON_TYPE_TIMESTAMP: {
        uint32_t t = 0;
        uint32_t i = 0;
        bson_iter_timestamp(&value, &t, &i);
        // For example, t = 5 and i = 1 give "Timestamp(5, 1)".
        text = "Timestamp(" + std::to_string(t) + ", " + std::to_string(i) + ")";
        return true;
    }
    case BSON_TYPE_REGEX: {
        const char *options = nullptr;
        const char *pattern = bson_iter_regex(&value, &options);
        // A missing pattern or missing options become empty, so the shortest text is "//".
        text = std::string("/") + (pattern ? pattern : "") + "/" + (options ? options : "");
        return true;
    }
    case BSON_TYPE_DBPOINTER: {
        const char *collection = nullptr;
        const bson_oid_t *oid = nullptr;
        bson_iter_dbpointer(&value, &length, &collection, &oid);
        // hex starts empty, so a missing id leaves the id part empty.
        char hex[25] = "";
        if (oid)
            bson_oid_to_string(oid, hex);
        text = "DBPointer(" + std::string(collection ? collection : "", collection ? length : 0) + ", " + hex + ")";
        return true;
    }
    case BSON_TYPE_MINKEY:
        text = "MinKey";
        return true;
    case BSON_TYPE_MAXKEY:
        text = "MaxKey";
        return true;
    // Numbers, booleans, null, documents, arrays and code with scope reach here only for types
    // that callers did not handle first. They give false.
    default:
        return false;
    }
}

// The bytes are parsed again. If they do not parse, the brackets are still written, so the result
// is an empty object or array.
void BsonValueText::writeDocument(JsonTextWriter &out, const uint8_t *data, uint32_t length, bool array)
{
    bson_iter_t it;
    if (array)
        out.beginArray();
    else
        out.beginObject();
    if (bson_iter_init_from_data(&it, data, length)) {
        while (bson_iter_next(&it)) {
            // Array element keys are indexes, so only document members get a key.
            if (!array)
                out.key(bson_iter_key(&it));
            writeJson(out, it);
        }
    }
    if (array)
        out.endArray();
    else
        out.endObject();
}

void BsonValueText::writeJson(JsonTextWriter &out, const bson_iter_t &value)
{
    uint32_t length = 0;
    const uint8_t *data = nullptr;
    switch (bson_iter_type(&value)) {
    case BSON_TYPE_DOUBLE: out.real(bson_iter_double(&value)); return;
    case BSON_TYPE_INT32: out.integer(bson_iter_int32(&value)); return;
    case BSON_TYPE_INT64: out.integer(bson_iter_int64(&value)); return;
    case BSON_TYPE_BOOL: out.boolean(bson_iter_bool(&value)); return;
    case BSON_TYPE_NULL:
    case BSON_TYPE_UNDEFINED: out.null(); return;
    case BSON_TYPE_DOCUMENT:
        bson_iter_document(&value, &length, &data);
        writeDocument(out, data, length, false);
        return;
    case BSON_TYPE_ARRAY:
        bson_iter_array(&value, &length, &data);
        writeDocument(out, data, length, true);
        return;
    case BSON_TYPE_CODEWSCOPE: {
        uint32_t scopeLength = 0;
        const char *code = bson_iter_codewscope(&value, &length, &scopeLength, &data);
        out.beginObject();
        out.key("$code");
        // The code is length-prefixed, so its length is kept instead of stopping at a NUL.
        out.string(std::string_view(code ? code : "", code ? length : 0));
        out.key("$scope");
        writeDocument(out, data, scopeLength, false);
        out.endObject();
        return;
    }
    default:
        break;
    }
    // Every type not handled above goes through textForm. A type it does not know becomes JSON
    // null.
    std::string text;
    if (textForm(value, text))
        out.string(text);
    else
        out.null();
}

std::string BsonValueText::jsonText(const bson_iter_t &value)
{
    JsonTextWriter out;
    writeJson(out, value);
    return out.take();
}

CellValue BsonValueText::toCell(const bson_iter_t &value)
{
    switch (bson_iter_type(&value)) {
    case BSON_TYPE_DOUBLE: return CellValue::fromReal(bson_iter_double(&value));
    case BSON_TYPE_INT32: return CellValue::fromInteger(bson_iter_int32(&value));
    case BSON_TYPE_INT64: return CellValue::fromInteger(bson_iter_int64(&value));
    // Booleans become 1 or 0 as cells, but true or false inside JSON text.
    case BSON_TYPE_BOOL: return CellValue::fromInteger(bson_iter_bool(&value) ? 1 : 0);
    case BSON_TYPE_NULL:
    case BSON_TYPE_UNDEFINED: return CellValue::null();
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY:
    // Compound values bind as one text cell holding their JSON.
    case BSON_TYPE_CODEWSCOPE: return CellValue::fromText(jsonText(value));
    default: break;
    }
    std::string text;
    if (textForm(value, text))
        return CellValue::fromText(std::move(text));
    // Types with no text form give an empty cell.
    return CellValue::null();
}
