// SPDX-License-Identifier: GPL-3.0-or-later
// One input is the text of an API answer: a post, or a page of posts. Text that is not JSON must be
// refused or rewritten without reading past its end (the sanitizers watch). For valid JSON, checked:
// - rewrite accepts it; the output is ASCII, parses, and holds the same value (member order,
//   strings, numbers);
// - rewriting the output gives it again unchanged;
// - a top-level "id" number comes back as its own text;
// - for an array, rewriteArray hands over each element as rewrite gives it.
#include "FuzzSupport.h"

#include "collector/TweetJsonRewriter.h"

#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

bool sameValue(const element &a, const element &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case element_type::ARRAY: {
        const simdjson::dom::array x = a.get_array().value_unsafe();
        const simdjson::dom::array y = b.get_array().value_unsafe();
        if (x.size() != y.size())
            return false;
        auto j = y.begin();
        for (const element item : x) {
            if (!sameValue(item, *j))
                return false;
            ++j;
        }
        return true;
    }
    case element_type::OBJECT: {
        const simdjson::dom::object x = a.get_object().value_unsafe();
        const simdjson::dom::object y = b.get_object().value_unsafe();
        if (x.size() != y.size())
            return false;
        auto j = y.begin();
        for (const auto field : x) {
            if (field.key != j.key() || !sameValue(field.value, j.value()))
                return false;
            ++j;
        }
        return true;
    }
    case element_type::INT64: return a.get_int64().value_unsafe() == b.get_int64().value_unsafe();
    case element_type::UINT64: return a.get_uint64().value_unsafe() == b.get_uint64().value_unsafe();
    case element_type::DOUBLE: return a.get_double().value_unsafe() == b.get_double().value_unsafe();
    case element_type::STRING: return a.get_string().value_unsafe() == b.get_string().value_unsafe();
    case element_type::BOOL: return a.get_bool().value_unsafe() == b.get_bool().value_unsafe();
    case element_type::NULL_VALUE: return true;
    }
    return false;
}

// The last top-level "id" member whose value is a number, true, false or null: the one whose text
// the rewriter keeps as the record's id.
bool lastScalarId(const element &doc, element &id)
{
    if (doc.type() != element_type::OBJECT)
        return false;
    bool found = false;
    // Held in a variable: a range over the temporary result would outlive it.
    const simdjson::dom::object members = doc.get_object().value_unsafe();
    for (const auto field : members) {
        if (field.key != "id")
            continue;
        const element_type type = field.value.type();
        if (type != element_type::ARRAY && type != element_type::OBJECT && type != element_type::STRING) {
            id = field.value;
            found = true;
        }
    }
    return found;
}

void checkRecord(std::string_view input, const element &doc, const TweetJsonRewriter::Record &record, const char *how)
{
    for (const char c : record.json) {
        if (static_cast<unsigned char>(c) >= 0x7f)
            fuzzFailure(std::string(how) + ": a byte outside printable ASCII in " + escapedBytes(record.json));
    }
    static simdjson::dom::parser parser;
    element again;
    if (const auto error = parser.parse(record.json).get(again))
        fuzzFailure(std::string(how) + ": the output does not parse (" + simdjson::error_message(error)
                    + "): " + escapedBytes(record.json) + "\ninput: " + escapedBytes(input));
    if (!sameValue(doc, again))
        fuzzFailure(std::string(how) + ": the output holds another value: " + escapedBytes(record.json)
                    + "\ninput: " + escapedBytes(input));
    TweetJsonRewriter::Record second;
    if (!TweetJsonRewriter::rewrite(record.json, second) || second.json != record.json || second.id != record.id)
        fuzzFailure(std::string(how) + ": rewriting the output changes it: " + escapedBytes(record.json) + "\nto "
                    + escapedBytes(second.json));
    if (element expectedId; lastScalarId(doc, expectedId)) {
        // The id's text is kept as it arrived, so it reads back as the same value.
        static simdjson::dom::parser idParser;
        element id;
        if (idParser.parse(record.id).get(id) != simdjson::SUCCESS || !sameValue(id, expectedId))
            fuzzFailure(std::string(how) + ": the id \"" + escapedBytes(record.id) + "\" is not the post's id");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    TweetJsonRewriter::Record record;
    const bool rewritten = TweetJsonRewriter::rewrite(input, record);
    std::vector<TweetJsonRewriter::Record> items;
    const bool arrayRewritten =
        TweetJsonRewriter::rewriteArray(input, [&items](TweetJsonRewriter::Record &&item) { items.push_back(std::move(item)); });

    static simdjson::dom::parser parser;
    element doc;
    if (parser.parse(input).get(doc) != simdjson::SUCCESS)
        return 0; // not JSON: refusing it or not, the sanitizers have had their say
    if (!rewritten)
        fuzzFailure("valid JSON refused: " + escapedBytes(input));
    checkRecord(input, doc, record, "rewrite");
    if (doc.type() != element_type::ARRAY)
        return 0;
    if (!arrayRewritten)
        fuzzFailure("a valid JSON array refused by rewriteArray: " + escapedBytes(input));
    const simdjson::dom::array elements = doc.get_array().value_unsafe();
    if (items.size() != elements.size())
        fuzzFailure("rewriteArray gave " + std::to_string(items.size()) + " elements of "
                    + std::to_string(elements.size()));
    size_t i = 0;
    for (const element item : elements) {
        TweetJsonRewriter::Record alone;
        if (!TweetJsonRewriter::rewrite(items[i].json, alone) || alone.json != items[i].json)
            fuzzFailure("element " + std::to_string(i) + " of rewriteArray is not as rewrite gives it");
        (void)item;
        ++i;
    }
    return 0;
}
