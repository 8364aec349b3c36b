// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

class GraphListing;
class QIODevice;

/// Writes a network in the DOT language, UTF-8: "strict digraph" (or "digraph" when an edge is a
/// self-loop) or "graph", one statement per node with its color, label and size, one per edge in
/// grey, with its key in the undirected kind.
namespace DotGraphWriter {

/// Writes `graph` to `device`; false when the device refuses the text or the graph cannot be
/// listed whole (the writing stops there).
bool write(const GraphListing &graph, QIODevice &device);

/// A value as DOT reads it back: an identifier (ASCII letters, digits, underscores, not led by a
/// digit) or a numeral stays bare, anything else and the keywords go in double quotes, inside
/// which a double quote, a backslash, a line feed and a carriage return are escaped.
std::string value(std::string_view text);

} // namespace DotGraphWriter
