// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

/// graph --db PATH --column C [--search TEXT] --relation S:T[:s|:t|:st]... [--multi] [--name F]
///       [--attribute A]... OUT
/// The network export headless: one text panel on C (an empty search keeps every row whose C is not
/// NULL), each --relation one relationship (the suffix turns on the source and/or target Filter
/// Label), --name the panel's name, OUT's extension the format. Times the graph tables, the graph
/// and the file; prints, last, nodes=N edges=E seconds=S.
int graphCommand(const BenchArgs &args);

/// layout --nodes N --edges M --iterations I [--variant auto|exact|grid] [--seed S]
/// The force-directed layout of a random graph of N nodes and M edges; prints, last,
/// nodes=N edges=M iterations=I seconds=S.
int layoutCommand(const BenchArgs &args);
