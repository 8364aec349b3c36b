// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class DBHelper;
class GraphTables;
class NetworkGraph;
class Pseudonymiser;

/// Pseudonymises a network before it is written: the label of every node whose value stood at a
/// relationship end bound to an account column (a value at such an end and at another end is one
/// node, and is pseudonymised), and the node attributes of account and text columns. Labels that
/// name a filter (Filter Label ends) and nodes of other columns keep their text.
namespace GraphPseudonyms {

/// False when the graph tables could not be read (the graph is then left as it was).
bool apply(DBHelper &db, const GraphTables &tables, const Pseudonymiser &pseudonyms, NetworkGraph &graph);

} // namespace GraphPseudonyms
