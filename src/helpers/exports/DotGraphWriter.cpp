// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/DotGraphWriter.h"

#include <QIODevice>

#include <array>
#include <cctype>
#include <charconv>

#include "exports/GraphListing.h"

namespace {

// The buffer is written out and emptied once it holds at least this many bytes (1 MiB), so a large
// graph never sits whole in memory.
constexpr size_t kFlushBytes = 1 << 20;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII letters, digits and underscores pass. std::isalnum may accept bytes above 0x80 in
// some locales, so the extra check sends every UTF-8 letter such as "é" into quotes.
bool isIdentifier(std::string_view text)
{
    if (text.empty() || isDigit(text.front()))
        return false;
    for (const char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) && c != '_')
            return false;
    }
    return true;
}

// [-]?(.[0-9]+ | [0-9]+(.[0-9]*)?)
bool isNumeral(std::string_view text)
{
    // Traced examples: "-.5" drops the minus, finds no leading digits, takes '.' and one digit,
    // and passes. "1." passes with one digit. "-" and "." fail because no digit is counted. "1e3"
    // fails because 'e' stops the scan before the end.
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    size_t digits = 0;
    size_t i = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    return digits > 0 && i == text.size();
}

// The comparison ignores case, so "Graph" or "NODE" is also treated as a keyword and is later
// quoted.
bool isKeyword(std::string_view text)
{
    static const std::array<std::string_view, 6> keywords{"node", "edge", "graph", "digraph", "subgraph", "strict"};
    for (const std::string_view keyword : keywords) {
        if (text.size() != keyword.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[i])) == keyword[i];
        if (same)
            return true;
    }
    return false;
}

// The number's digits straight onto the text, without a string of their own.
void appendNumber(std::string &out, qint64 number)
{
    // Any qint64, sign included, needs at most 20 characters, so to_chars cannot run out of room.
    // Its ptr marks where the digits end.
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), size_t(end - digits.data()));
}

void appendNode(std::string &out, const GraphListing::Node &node)
{
    appendNumber(out, node.id);
    out += " [color=";
    out += DotGraphWriter::value(node.color);
    out += ", label=";
    out += DotGraphWriter::value(node.label);
    out += ", size=";
    appendNumber(out, node.size);
    out += "];\n";
}

// The key is written only for a multigraph, where it tells parallel edges between the same two
// nodes apart.
void appendEdge(std::string &out, const GraphListing::DrawnEdge &edge, bool directed, bool multi)
{
    appendNumber(out, edge.from);
    out += directed ? " -> " : " -- ";
    appendNumber(out, edge.to);
    out += " [color=grey";
    if (multi) {
        out += ", key=";
        appendNumber(out, edge.key);
    }
    out += "];\n";
}

// With atLeast 0 the buffer is always written. It is cleared even after a short write, so the
// caller must stop on false: the failed text is gone and the DOT output would have a gap.
bool flush(QIODevice &device, std::string &out, size_t atLeast)
{
    if (out.size() < atLeast)
        return true;
    const bool written = device.write(out.data(), qint64(out.size())) == qint64(out.size());
    out.clear();
    return written;
}

} // namespace

std::string DotGraphWriter::value(std::string_view text)
{
    // The keyword test runs after the identifier test, so "node" or "strict" comes out as
    // "\"node\"" rather than bare.
    if ((isIdentifier(text) || isNumeral(text)) && !isKeyword(text))
        return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        // A backslash before the closing quote would escape it; doubled it reads as one.
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default: quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

bool DotGraphWriter::write(const GraphListing &graph, QIODevice &device)
{
    std::string out;
    // A directed graph is "strict" only without self-loops. An undirected one is "strict" only
    // when it has neither multiple edges nor self-loops.
    if (graph.directed())
        out += graph.hasSelfLoop() ? "digraph {\n" : "strict digraph {\n";
    else if (graph.multi() || graph.hasSelfLoop())
        out += "graph {\n";
    else
        out += "strict graph {\n";
    // A false return from the callback (a failed flush) ends the listing early. A false result
    // from forEachNode, for that or for the listing's own reasons, ends the write with the
    // buffered text unwritten.
    const bool listed = graph.forEachNode([&](const GraphListing::Node &node) {
        appendNode(out, node);
        return flush(device, out, kFlushBytes);
    });
    if (!listed)
        return false;
    const bool directed = graph.directed();
    const bool multi = graph.multi();
    // Edges follow all nodes, and each one is drawn with the direction and key choices read once
    // above.
    const bool edgesListed = graph.forEachDrawnEdge([&](const GraphListing::DrawnEdge &edge) {
        appendEdge(out, edge, directed, multi);
        return flush(device, out, kFlushBytes);
    });
    if (!edgesListed)
        return false;
    out += "}\n";
    // A threshold of 0 forces the remaining tail, closing brace included, to be written however
    // short it is.
    return flush(device, out, 0);
}
