// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonFlatten.h"

#include <QRegularExpression>
#include <QString>

#include <simdjson.h>

namespace {

// Copies a parsed scalar into a JsonScalar tagged with its kind; only the field for that kind is
// filled, and the others keep their defaults.
JsonScalar scalarOf(const simdjson::dom::element &v)
{
    JsonScalar s;
    switch (v.type()) {
    case simdjson::dom::element_type::STRING:
        s.kind = JsonScalar::Kind::String;
        s.text = std::string(std::string_view(v));
        break;
    case simdjson::dom::element_type::INT64:
        s.kind = JsonScalar::Kind::Integer;
        s.integer = int64_t(v);
        break;
    // simdjson reports UINT64 only for integers above the int64 range, so Unsigned holds exactly
    // those values.
    case simdjson::dom::element_type::UINT64:
        s.kind = JsonScalar::Kind::Unsigned;
        s.uinteger = uint64_t(v);
        break;
    case simdjson::dom::element_type::DOUBLE:
        s.kind = JsonScalar::Kind::Real;
        s.real = double(v);
        break;
    case simdjson::dom::element_type::BOOL:
        s.kind = JsonScalar::Kind::Bool;
        s.boolean = bool(v);
        break;
    // JSON null stays Kind::Null here; objects and arrays never reach this function because
    // flatten recurses into them.
    default:
        break;
    }
    return s;
}

void flatten(const simdjson::dom::element &x, const std::string &name, FlatMap &out)
{
    if (x.is_object()) {
        for (const auto field : simdjson::dom::object(x))
            flatten(field.value, name + std::string(field.key) + "_", out);
    } else if (x.is_array()) {
        size_t i = 0;
        for (const auto item : simdjson::dom::array(x))
            flatten(item, name + std::to_string(i++) + "_", out);
    } else {
        // Cutting the final "_" turns the prefix for a[0] into "a_0"; a scalar document has an
        // empty prefix and is stored under "".
        out.set(name.empty() ? name : name.substr(0, name.size() - 1), scalarOf(x));
    }
}

} // namespace

FlatMap flatten_json(const simdjson::dom::element &doc)
{
    FlatMap out;
    flatten(doc, std::string(), out);
    return out;
}

namespace {
constexpr auto FoldOptions = QRegularExpression::UseUnicodePropertiesOption;
}

bool isFoldDigit(char32_t c)
{
    // ASCII code points skip building a QString and matching the pattern.
    if (c < 0x80)
        return c >= '0' && c <= '9';
    static const QRegularExpression digit(QStringLiteral("^\\d$"), FoldOptions);
    return digit.match(QString::fromUcs4(&c, 1)).hasMatch();
}

FlatMap &conflate_expanded_list_entries(FlatMap &map)
{
    const auto opts = FoldOptions;
    static const QRegularExpression numbered(QStringLiteral("_\\d"), opts);
    static const QRegularExpression trailing(QStringLiteral("_\\d+_*$"), opts);
    static const QRegularExpression inner(QStringLiteral("_\\d+_"), opts);

    FlatMap out;
    std::vector<std::pair<std::string, std::vector<const JsonScalar *>>> groups;
    std::unordered_map<std::string, size_t> groupIndex;
    for (const auto &[key, value] : map.entries()) {
        QString k = QString::fromStdString(key);
        // A key such as "x_2y" counts as numbered although neither pattern below changes it, so it
        // still becomes a one-item list.
        if (!k.contains(numbered)) {
            out.set(key, value);
            continue;
        }
        // The trailing part goes first, then the inner parts: "a_0_b_1" loses "_1" to give
        // "a_0_b", then "_0_" becomes "_", giving "a_b".
        k.replace(trailing, QString());
        k.replace(inner, QStringLiteral("_"));
        const std::string folded = k.toStdString();
        // groupIndex finds the slot of a folded key in groups, while groups itself keeps
        // first-seen order for the output.
        const auto [it, isNew] = groupIndex.emplace(folded, groups.size());
        if (isNew)
            groups.emplace_back(folded, std::vector<const JsonScalar *>());
        // These pointers into map stay valid because map is replaced only after every list is
        // built.
        groups[it->second].second.push_back(&value);
    }
    for (auto &[folded, values] : groups) {
        JsonScalar list;
        list.kind = JsonScalar::Kind::String;
        list.text = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                list.text.append(", ");
            values[i]->appendJson(list.text);
        }
        list.text.push_back(']');
        // Lists are set after every unnumbered key, so a list overwrites a scalar that has the
        // same folded name.
        out.set(folded, std::move(list));
    }
    map = std::move(out);
    return map;
}

CellRow cellsForHeaders(const FlatMap &folded, const std::vector<std::string> &headers)
{
    CellRow row;
    row.reserve(headers.size());
    for (const auto &h : headers) {
        // The header and the key must match byte for byte; no folding is applied to headers here.
        const JsonScalar *v = folded.find(h);
        row.push_back(v ? v->toCell() : CellValue::null());
    }
    return row;
}
