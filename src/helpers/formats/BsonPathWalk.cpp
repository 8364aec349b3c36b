// SPDX-License-Identifier: GPL-3.0-or-later
#include "BsonPathWalk.h"

#include "BsonValueText.h"
#include "JsonTextWriter.h"

#include <cstring>

// The members of a document: follow the last one named by the level, else NotFound (a document
// is not an array).
BsonPathWalk::Outcome BsonPathWalk::walkMembers(bson_iter_t &members, const std::string *level,
                                                const std::string *end, std::vector<Value> &values)
{
    // The scan continues past a match, so a repeated key resolves to its last member.
    bson_iter_t found;
    bool has = false;
    while (bson_iter_next(&members)) {
        if (bson_iter_key_len(&members) == level->size()
            && std::memcmp(bson_iter_key(&members), level->data(), level->size()) == 0) {
            found = members;
            has = true;
        }
    }
    if (!has)
        return Outcome::NotFound;
    // The matched member is walked with the level just used consumed.
    return walkValue(found, level + 1, end, values);
}

BsonPathWalk::Outcome BsonPathWalk::walkValue(const bson_iter_t &value, const std::string *level,
                                              const std::string *end, std::vector<Value> &values)
{
    // No level left: the current value is the result.
    if (level == end) {
        values.push_back({value});
        return Outcome::Values;
    }
    // A null ends the walk without adding anything, so it binds as null when nothing else was
    // collected.
    if (BSON_ITER_HOLDS_NULL(&value) || BSON_ITER_HOLDS_UNDEFINED(&value))
        return Outcome::Values;
    bson_iter_t inner;
    if (BSON_ITER_HOLDS_DOCUMENT(&value))
        return bson_iter_recurse(&value, &inner) ? walkMembers(inner, level, end, values) : Outcome::NotFound;
    if (!BSON_ITER_HOLDS_ARRAY(&value) || !bson_iter_recurse(&value, &inner))
        return Outcome::NotFound;
    Outcome outcome = Outcome::Values;
    // Each element is walked with only the current level (end is level + 1). For a~b~c with a an
    // array, each element is searched for b only, and those b values are collected. The outcome is
    // overwritten, so the last element decides.
    while (bson_iter_next(&inner))
        outcome = walkValue(inner, level, level + 1, values);
    return outcome;
}

BsonPathWalk::Outcome BsonPathWalk::getJSONHeaderObject(const bson_t &doc, const std::vector<std::string> &levels,
                                                        std::vector<Value> &values)
{
    bson_iter_t members;
    // An empty path gives NotFound rather than the whole document.
    if (levels.empty() || !bson_iter_init(&members, &doc))
        return Outcome::NotFound;
    return walkMembers(members, levels.data(), levels.data() + levels.size(), values);
}

CellValue BsonPathWalk::bindOutcome(Outcome outcome, const std::vector<Value> &values)
{
    if (outcome == Outcome::NotFound)
        return CellValue::fromText("\"not found\"");
    if (values.empty())
        return CellValue::null();
    // A single value keeps its own cell type. Several values, even of mixed types, become one JSON
    // array text.
    if (values.size() == 1)
        return BsonValueText::toCell(values.front().iter);
    JsonTextWriter out;
    out.beginArray();
    for (const Value &v : values)
        BsonValueText::writeJson(out, v.iter);
    out.endArray();
    return CellValue::fromText(out.take());
}
