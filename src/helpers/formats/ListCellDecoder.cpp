// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListCellDecoder.h"

#include <simdjson.h>

#include "JsonTextWriter.h"
#include "NumberText.h"

namespace {

void writeJson(JsonTextWriter &writer, simdjson::dom::element value);

void writeJsonArray(JsonTextWriter &writer, simdjson::dom::array array)
{
    writer.beginArray();
    for (simdjson::dom::element item : array)
        writeJson(writer, item);
    writer.endArray();
}

void writeJsonObject(JsonTextWriter &writer, simdjson::dom::object object)
{
    writer.beginObject();
    for (simdjson::dom::key_value_pair member : object) {
        writer.key(member.key);
        writeJson(writer, member.value);
    }
    writer.endObject();
}

void writeJson(JsonTextWriter &writer, simdjson::dom::element value)
{
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::ARRAY: writeJsonArray(writer, value.get_array().value_unsafe()); break;
    case Type::OBJECT: writeJsonObject(writer, value.get_object().value_unsafe()); break;
    case Type::INT64: writer.integer(value.get_int64().value_unsafe()); break;
    case Type::UINT64: writer.unsignedInteger(value.get_uint64().value_unsafe()); break;
    case Type::DOUBLE: writer.real(value.get_double().value_unsafe()); break;
    case Type::STRING: writer.string(value.get_string().value_unsafe()); break;
    case Type::BOOL: writer.boolean(value.get_bool().value_unsafe()); break;
    case Type::NULL_VALUE: writer.null(); break;
    }
}

CellValue itemCell(simdjson::dom::element item)
{
    using Type = simdjson::dom::element_type;
    switch (item.type()) {
    case Type::STRING: return CellValue::fromText(std::string(item.get_string().value_unsafe()));
    case Type::INT64: return CellValue::fromInteger(item.get_int64().value_unsafe());
    case Type::DOUBLE: return CellValue::fromReal(item.get_double().value_unsafe());
    case Type::UINT64: {
        std::string digits;
        appendUnsignedText(digits, item.get_uint64().value_unsafe());
        return CellValue::fromText(std::move(digits));
    }
    default: {
        JsonTextWriter writer;
        writeJson(writer, item);
        return CellValue::fromText(writer.take());
    }
    }
}

} // namespace

struct ListCellDecoder::Parser {
    simdjson::dom::parser parser;
};

ListCellDecoder::ListCellDecoder()
    : m_parser(std::make_unique<Parser>())
{
}

ListCellDecoder::~ListCellDecoder() = default;

bool ListCellDecoder::mayBeList(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '[';
    }
    return false;
}

bool ListCellDecoder::decode(std::string_view text, CellRow &items)
{
    simdjson::dom::element document;
    if (m_parser->parser.parse(text.data(), text.size(), true).get(document) != simdjson::SUCCESS)
        return false;
    simdjson::dom::array array;
    if (document.get_array().get(array) != simdjson::SUCCESS)
        return false;
    items.clear();
    for (simdjson::dom::element item : array)
        items.push_back(itemCell(item));
    return true;
}

ListCellDecoder::Json ListCellDecoder::decodeValue(std::string_view text, CellValue &value, CellRow &items)
{
    simdjson::dom::element document;
    if (m_parser->parser.parse(text.data(), text.size(), true).get(document) != simdjson::SUCCESS)
        return Json::None;
    simdjson::dom::array array;
    if (document.get_array().get(array) != simdjson::SUCCESS) {
        value = itemCell(document);
        return Json::Scalar;
    }
    items.clear();
    for (simdjson::dom::element item : array)
        items.push_back(itemCell(item));
    return Json::Array;
}
