// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "CellValue.h"

class GraphListing;

/// What the two XML graph formats share: text that XML 1.0 can hold, and one value type per
/// node attribute.
namespace GraphXmlText {

/// The type all present values of an attribute share.
enum class Type { Integer, Real, Text };

/// UTF-8 text as a QString, with the characters XML 1.0 forbids (most control characters, lone
/// surrogates) replaced by U+FFFD, so that the file always reads back.
QString safe(std::string_view utf8);
/// The names of the filters of an edge, each made safe, joined by ", " (empty for none).
QString filtersText(const std::vector<std::string> *filters);
/// The value's text for an XML attribute or element.
QString valueText(const CellValue &value);
/// The type of node attribute `index`: Integer when every present value is an integer, Real when
/// every one is a number, else Text (also when none is present).
Type attributeType(const GraphListing &listing, int index);
/// The type of every node attribute, in the order of attributeNames(), from one pass over the
/// nodes; `ok` (when given) turns false when the nodes could not be listed whole.
std::vector<Type> attributeTypes(const GraphListing &listing, bool *ok = nullptr);
/// The type's name in both formats: long, double or string.
QString typeName(Type type);
/// A time of the graph (milliseconds since 1970) as ISO 8601 date and time, with milliseconds only
/// when there are any: 2020-04-13T14:14:01.
QString timeText(qint64 msSinceEpoch);
/// The colour of a node as red, green and blue: "#rrggbb", or black for any other text.
void colourChannels(const std::string &colour, int &red, int &green, int &blue);

} // namespace GraphXmlText
