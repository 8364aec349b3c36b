// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonlDocumentReader.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>

static_assert(JsonlLineReader::Padding >= simdjson::SIMDJSON_PADDING);

namespace {

// JSON's own white space: a line of nothing else holds no record.
bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

} // namespace

JsonlDocumentReader::JsonlDocumentReader()
    : m_parser(std::make_unique<simdjson::dom::parser>())
{
}

JsonlDocumentReader::~JsonlDocumentReader() = default;

bool JsonlDocumentReader::open(const QString &path)
{
    return m_lines.open(path);
}

JsonlDocumentReader::Status JsonlDocumentReader::next(simdjson::dom::element &doc)
{
    std::string_view line;
    if (!m_lines.next(line))
        return m_lines.hasError() ? Status::Error : Status::End;
    // The line reader keeps padding readable after every line, so the parser needs no copy.
    const auto error = m_parser->parse(line.data(), line.size(), false).get(doc);
    if (!error)
        return Status::Document;
    if (error == simdjson::NUMBER_ERROR && parseWithWideIntegers(line, doc))
        return Status::Document;
    m_skipKind = error == simdjson::UTF8_ERROR ? SkipKind::NotUtf8
        : isBlank(line)                        ? SkipKind::Blank
                                               : SkipKind::Unreadable;
    return Status::Skipped;
}

// The parser rejects integers that do not fit 64 bits; a copy of the line with ".0" after each
// of them reads them as reals. Anything else wrong with a number stays wrong.
bool JsonlDocumentReader::parseWithWideIntegers(std::string_view line, simdjson::dom::element &doc)
{
    m_rewritten.clear();
    m_rewritten.reserve(line.size() + 64 + simdjson::SIMDJSON_PADDING);
    bool changed = false;
    bool inString = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (inString) {
            m_rewritten.push_back(c);
            if (c == '\\' && i + 1 < line.size())
                m_rewritten.push_back(line[++i]);
            else if (c == '"')
                inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            m_rewritten.push_back(c);
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            m_rewritten.push_back(c);
            ++i;
            continue;
        }
        size_t j = i;
        bool integral = true;
        while (j < line.size() && std::string_view("0123456789-+.eE").find(line[j]) != std::string_view::npos) {
            if (line[j] == '.' || line[j] == 'e' || line[j] == 'E' || (line[j] == '+') || (j > i && line[j] == '-'))
                integral = false;
            ++j;
        }
        const std::string_view token = line.substr(i, j - i);
        m_rewritten.append(token);
        if (integral && token.size() > 1) {
            std::from_chars_result r;
            if (token[0] == '-') {
                int64_t v;
                r = std::from_chars(token.data(), token.data() + token.size(), v);
            } else {
                uint64_t v;
                r = std::from_chars(token.data(), token.data() + token.size(), v);
            }
            if (r.ec == std::errc::result_out_of_range) {
                m_rewritten.append(".0");
                changed = true;
            }
        }
        i = j;
    }
    if (!changed)
        return false;
    const size_t length = m_rewritten.size();
    m_rewritten.append(simdjson::SIMDJSON_PADDING, ' ');
    return !m_parser->parse(m_rewritten.data(), length, false).get(doc);
}
