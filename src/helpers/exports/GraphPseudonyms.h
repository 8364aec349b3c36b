// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exports/GraphListing.h"
#include "exports/Pseudonymiser.h"

class DBHelper;
class GraphTables;
class NetworkGraph;

/// Pseudonymises a network before it is written: the label of every node whose value stood at a
/// relationship end bound to an account column (a value at such an end and at another end is one
/// node, and is pseudonymised), and the node attributes of account and text columns. Labels that
/// name a filter (Filter Label ends) and nodes of other columns keep their text.
namespace GraphPseudonyms {

/// False when the graph tables could not be read (the graph is then left as it was).
bool apply(DBHelper &db, const GraphTables &tables, const Pseudonymiser &pseudonyms, NetworkGraph &graph);

/// Calls `visit` with the text of every value at an account end of the edge table (a value may
/// come more than once); false when the table could not be read.
bool forEachAccount(DBHelper &db, const GraphTables &tables, const Pseudonymiser &pseudonyms,
                    const std::function<void(const std::string &text)> &visit);
/// Rewrites one node: its label when it is an account value's, its attributes by the roles of
/// their columns (in attribute order).
void rewriteNode(GraphListing::Node &node, bool account, const Pseudonymiser &pseudonyms,
                 const std::vector<Pseudonymiser::Role> &roles);

} // namespace GraphPseudonyms
