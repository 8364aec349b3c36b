// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

struct BenchArgs;
class DBHelper;

// The filter searches on a loaded working database (--db PATH, the filter column --column C), each
// one real population of a filter table, headless. Each prints, last,
// kept=N distinct=D seconds=S rows_per_s=R (rows: the input rows). With --reference 1 a search also
// times, before that line, the floor of its job: every input row read and the kept rows inserted
// into another table ("reference=read-insert-kept ...").

/// The loaded working database at --db, with the three table names set and the input counted.
std::unique_ptr<DBHelper> openLoaded(const BenchArgs &args);

/// search [--search TEXT] [--words] [--case] [--regex] [--logic OR|AND|NOT] [--reset]: the text search.
int searchCommand(const BenchArgs &args);
/// search-count --min A --max B [--reset]: the count search.
int searchCountCommand(const BenchArgs &args);
/// search-date --from ISO --to ISO [--reset]: the date search.
int searchDateCommand(const BenchArgs &args);
/// read-column: reference, a forward-only select of the column and nothing else; prints
/// rows=N seconds=S rows_per_s=R.
int readColumnCommand(const BenchArgs &args);
/// date-bounds: the earliest and latest date-time of the column, as the date widget reads them when
/// it is built; prints rows=N seconds=S rows_per_s=R.
int dateBoundsCommand(const BenchArgs &args);

/// chain --db PATH [--words] [--case] (--filter COLUMN=TERMS | --subfilter COLUMN=TERMS)...: one text
/// panel per flag, in order (--filter opens a group, --subfilter joins it; TERMS with OR logic). Runs
/// each panel's search, then Apply through the real code, and leaves `filtered` in the database.
/// Prints a line per panel, with --reference 1 what the rule that counts list items would keep
/// ("reference=count-items filtered=N seconds=S"), and last filtered=N seconds=S (Apply alone).
int chainCommand(const BenchArgs &args);
