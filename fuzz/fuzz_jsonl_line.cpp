// SPDX-License-Identifier: GPL-3.0-or-later
// One input is a JSON Lines file of a line or a few. Checked for every input:
// - the line reader gives the lines of a plain split at LF, CR and CR LF;
// - every document's cells from the field picker equal those of the literal flatten_json +
//   conflate_expanded_list_entries, for fixed header sets and for the document's own keys;
// - the JSON text writer's output of every document parses back and writes the same text again;
// - both string quoters give JSON strings that parse back to the same text.
#include "FuzzSupport.h"

#include "JsonFieldPicker.h"
#include "JsonFlatten.h"
#include "JsonTextWriter.h"
#include "JsonlDocumentReader.h"
#include "JsonlLineReader.h"
#include "JsonlRowReader.h"

#include <simdjson.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr size_t MaxDerivedHeaders = 256;

MemoryFile &inputFile()
{
    static MemoryFile file("fuzz_jsonl_line");
    return file;
}

// Header sets that exercise the folding: keys of real posts, "_" and digit edge cases, a final
// line feed (which "$" matches before), Unicode digits, repeated columns, the empty key.
const std::vector<std::vector<std::string>> &fixedHeaderSets()
{
    static const std::vector<std::vector<std::string>> sets = {
        {"id", "text", "user_screen_name", "user_id", "entities_hashtags_text", "entities_urls_expanded_url",
         "coordinates_coordinates", "created_at", "retweeted_status_user_id", "data_id", "includes_users_username",
         "data_entities_mentions_username"},
        {"", "_", "__", "0", "1", "a", "a_", "a__", "a_b", "a_b_c", "a__b", "a_0", "a_0_", "a_b_", "ab", "a1", "b",
         "\n", "_\n", "a\n", "a_\n", "a_b\n", "\xc3\xa9", "a_\xd9\xa1", "\xd9\xa1", "a_\xef\xbc\x91_b"},
        {"a", "a", "a_b", "", "", "a_b"},
    };
    return sets;
}

std::vector<std::unique_ptr<JsonFieldPicker>> &fixedPickers()
{
    // Kept across inputs, so that state a picker keeps between records is exercised too.
    static std::vector<std::unique_ptr<JsonFieldPicker>> pickers = [] {
        std::vector<std::unique_ptr<JsonFieldPicker>> out;
        for (const auto &headers : fixedHeaderSets())
            out.push_back(std::make_unique<JsonFieldPicker>(headers));
        return out;
    }();
    return pickers;
}

std::vector<std::string_view> referenceLines(std::string_view data)
{
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        const size_t end = data.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back(data);
            break;
        }
        lines.push_back(data.substr(0, end));
        const size_t skip = data.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        data.remove_prefix(end + skip);
    }
    return lines;
}

void checkLines(std::string_view data)
{
    const std::vector<std::string_view> expected = referenceLines(data);
    // Readers are reused across inputs: reopening must reset them, and their 1 MiB buffers are
    // allocated once.
    static JsonlLineReader reader;
    if (!reader.open(inputFile().path()))
        fuzzFailure("line reader cannot open the input: " + reader.errorString().toStdString());
    std::string_view line;
    size_t count = 0;
    while (reader.next(line)) {
        if (count >= expected.size() || line != expected[count])
            fuzzFailure("line " + std::to_string(count) + ": read \"" + escapedBytes(line) + "\", expected \""
                        + (count < expected.size() ? escapedBytes(expected[count]) : std::string("<none>")) + "\"");
        ++count;
    }
    if (reader.hasError() || count != expected.size())
        fuzzFailure("line reader gave " + std::to_string(count) + " lines, expected " + std::to_string(expected.size()));
}

void comparePick(JsonFieldPicker &picker, const std::vector<std::string> &headers, const element &doc,
                 const FlatMap &folded, const char *setName)
{
    CellRow fast = {CellValue::fromText("stale")};
    picker.pick(doc, fast);
    const CellRow literal = cellsForHeaders(folded, headers);
    if (fast == literal)
        return;
    std::string what = std::string("picker and literal folding differ (") + setName + " headers)\n";
    for (size_t i = 0; i < headers.size(); ++i) {
        if (i >= fast.size() || !(fast[i] == literal[i]))
            what += "  header \"" + escapedBytes(headers[i]) + "\": picked "
                + (i < fast.size() ? describeCell(fast[i]) : std::string("<missing>")) + ", literal "
                + describeCell(literal[i]) + "\n";
    }
    what += "  row lengths " + std::to_string(fast.size()) + " and " + std::to_string(literal.size());
    fuzzFailure(what);
}

// Headers a field discovery would find in this document: its folded keys, and a few raw flat keys.
std::vector<std::string> derivedHeaders(const FlatMap &flat, const FlatMap &folded)
{
    std::vector<std::string> headers;
    for (const auto &entry : folded.entries()) {
        if (headers.size() >= MaxDerivedHeaders)
            break;
        headers.push_back(entry.first);
    }
    for (const auto &entry : flat.entries()) {
        if (headers.size() >= MaxDerivedHeaders + 32)
            break;
        headers.push_back(entry.first);
    }
    return headers;
}

void checkFields(const element &doc)
{
    const FlatMap flat = flatten_json(doc);
    FlatMap folded = flat;
    conflate_expanded_list_entries(folded);
    const auto &sets = fixedHeaderSets();
    auto &pickers = fixedPickers();
    for (size_t i = 0; i < sets.size(); ++i)
        comparePick(*pickers[i], sets[i], doc, folded, "fixed");
    const std::vector<std::string> own = derivedHeaders(flat, folded);
    JsonFieldPicker picker(own);
    comparePick(picker, own, doc, folded, "document's own");
}

void writeElement(JsonTextWriter &out, const element &v)
{
    switch (v.type()) {
    case element_type::ARRAY: {
        // Held in a variable: a range over the temporary result would outlive it.
        const simdjson::dom::array items = v.get_array().value_unsafe();
        out.beginArray();
        for (const element item : items)
            writeElement(out, item);
        out.endArray();
        break;
    }
    case element_type::OBJECT: {
        const simdjson::dom::object members = v.get_object().value_unsafe();
        out.beginObject();
        for (const auto field : members) {
            out.key(field.key);
            writeElement(out, field.value);
        }
        out.endObject();
        break;
    }
    case element_type::INT64: out.integer(v.get_int64().value_unsafe()); break;
    case element_type::UINT64: out.unsignedInteger(v.get_uint64().value_unsafe()); break;
    case element_type::DOUBLE: out.real(v.get_double().value_unsafe()); break;
    case element_type::STRING: out.string(v.get_string().value_unsafe()); break;
    case element_type::BOOL: out.boolean(v.get_bool().value_unsafe()); break;
    case element_type::NULL_VALUE: out.null(); break;
    }
}

void checkWriter(const element &doc)
{
    JsonTextWriter out;
    writeElement(out, doc);
    const std::string first = out.take();
    static simdjson::dom::parser parser;
    element again;
    if (const auto error = parser.parse(first).get(again))
        fuzzFailure("writer output does not parse (" + std::string(simdjson::error_message(error)) + "): "
                    + escapedBytes(first));
    writeElement(out, again);
    if (out.text() != first)
        fuzzFailure("writer output changes when read and written again:\n  " + escapedBytes(first) + "\n  "
                    + escapedBytes(out.text()));
}

std::string parsedString(const std::string &json, const char *which)
{
    static simdjson::dom::parser parser;
    std::string_view text;
    if (const auto error = parser.parse(json).get_string().get(text))
        fuzzFailure(std::string(which) + " output is not a JSON string (" + simdjson::error_message(error)
                    + "): " + escapedBytes(json));
    return std::string(text);
}

void checkQuoting(std::string_view bytes)
{
    std::string escaped;
    JsonTextWriter::appendString(escaped, bytes);
    for (const char c : escaped) {
        if (static_cast<unsigned char>(c) >= 0x80)
            fuzzFailure("appendString wrote a byte outside ASCII: " + escapedBytes(escaped));
    }
    std::string kept;
    JsonTextWriter::appendUtf8String(kept, bytes);
    const std::string a = parsedString(escaped, "appendString");
    const std::string b = parsedString(kept, "appendUtf8String");
    if (a != b)
        fuzzFailure("the two quoters disagree: " + escapedBytes(escaped) + " and " + escapedBytes(kept));
    if (simdjson::validate_utf8(bytes.data(), bytes.size()) && a != bytes)
        fuzzFailure("quoting valid UTF-8 does not read back: " + escapedBytes(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    inputFile().write(data, size);
    checkLines(bytes);
    checkQuoting(bytes);

    static JsonlDocumentReader documents;
    if (!documents.open(inputFile().path()))
        fuzzFailure("document reader cannot open the input");
    for (;;) {
        element doc;
        const JsonlDocumentReader::Status status = documents.next(doc);
        if (status == JsonlDocumentReader::Status::End)
            break;
        if (status == JsonlDocumentReader::Status::Error)
            fuzzFailure("document reader failed on an in-memory file");
        if (status == JsonlDocumentReader::Status::Document) {
            checkFields(doc);
            checkWriter(doc);
        }
    }

    // The loader's road: the same documents through the row reader.
    static JsonlRowReader rows(QStringList{QStringLiteral("id"), QStringLiteral("text"), QStringLiteral("a_b"),
                                           QStringLiteral("a")});
    if (!rows.open(inputFile().path()))
        fuzzFailure("row reader cannot open the input");
    CellRow row;
    RowReader::Status status;
    while ((status = rows.next(row)) != RowReader::Status::End) {
        if (status == RowReader::Status::Error)
            fuzzFailure("row reader failed on an in-memory file");
    }
    return 0;
}
