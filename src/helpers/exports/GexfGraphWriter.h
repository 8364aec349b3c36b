// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class GraphListing;
class QIODevice;

/// Writes a network as GEXF 1.3: node labels, colours and sizes, the chosen node attributes with
/// their types, and each distinct pair of ends once (ordered when directed) with its weight, the
/// number of edge entries for it, and the names of the filters that gave it.
namespace GexfGraphWriter {

/// Writes `graph` to `device`; false when the device refuses the text or the graph cannot be
/// listed whole (the writing stops there).
bool write(const GraphListing &graph, QIODevice &device);

} // namespace GexfGraphWriter
