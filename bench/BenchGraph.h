// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

/// graph --db PATH --column C [--search TEXT] [--relation S:T[:s|:t|:st]]...
///       [--preset retweet|quote|reply|mention|cohashtag|hashtag]... [--time COLUMN] [--spells] [--multi]
///       [--name F] [--attribute A]... [--pseudonymise COLUMN]... [--pseudonymise-text COLUMN]...
///       [--key-from PATH] OUT
/// The network export headless: one text panel on C (an empty search keeps every row whose C is not
/// NULL), each --relation one relationship (the suffix turns on the source and/or target Filter
/// Label), each --preset one relationship filled from the loaded columns as the dialog does
/// (hashtag: author to hashtag), --time the date column of the edges, --spells each entry's time in
/// GEXF, --name the panel's name, OUT's extension the format. Prints form_rows=R form_seconds=F
/// (the panel's group formed with the used columns: both ends, attributes, time) and read_rows=R
/// read_seconds=D (the used columns of every input row, nothing else); then times the network as the
/// export's job builds it on a connection of its own (graph tables and graph) and the file (build_s=,
/// file_s=, and their processor times); prints typed_edges=T weight=W left_out_rows=L
/// undated_rows=U, then, last, nodes=N edges=E seconds=S pseudonymised=0|1 (the pseudonym options as for
/// export, applied while the graph is built).
int graphCommand(const BenchArgs &args);

/// layout --nodes N --edges M --iterations I [--variant auto|exact|grid] [--seed S]
/// The force-directed layout of a random graph of N nodes and M edges; prints, last,
/// nodes=N edges=M iterations=I seconds=S.
int layoutCommand(const BenchArgs &args);
