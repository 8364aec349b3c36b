// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

struct BenchArgs;
class DBHelper;

// The filter searches on a loaded working database (--db PATH, the filter column --column C), each
// one real population of a filter table, headless. Each prints, last,
// kept=N distinct=D seconds=S rows_per_s=R peak_rss_mb=M (rows: the input rows; M: the process's
// peak memory so far). --tally-budget N sets how many distinct values a running search counts in
// memory before it spills counts into the database. With --reference 1 a search also
// times, before that line, the floor of its job: every input row read and the kept rows inserted
// into another table ("reference=read-insert-kept ..."). With --pages it times the frequency list's
// pages of 100 rows after the search, before that line: first_ms= next_ms= (median of 20 presses of
// Next) next_ms_max= last_ms= (the last page) page_offset= (where the last page began).

// With --keep the filter table and its frequency table stay in the database and the result line
// ends with table=NAME, the filter table (its ranked frequency list is NAME_freq).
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
/// contend --search TEXT [--words] [--case] [--regex] [--other-column C2] [--other-search REGEX]
/// [--rounds N] [--keep]:
/// the text search alone, then again on a worker thread while, every 50 ms until it ends, one
/// GUI-sized write goes through the real code paths in turn: an include-list add on the other
/// column, a second panel's search there that keeps a few rows, an Apply of those two panels.
/// C2 defaults to user_screen_name and REGEX to ^user7$. With --rounds N, alone and contended
/// alternate N times and the fastest of each counts. Prints the search's time alone and with
/// contention and their ratio, then last
/// longest_wait_ms=N writes=W search_seconds=S (the longest time a GUI-sized write waited for the
/// write gate; the search with contention).
int contendCommand(const BenchArgs &args);

/// chain --db PATH [--words] [--case] (--filter COLUMN=TERMS | --subfilter COLUMN=TERMS)...: one text
/// panel per flag, in order (--filter opens a group, --subfilter joins it; TERMS with OR logic). Runs
/// each panel's search, then Apply through the real code, and leaves `filtered` in the database.
/// Prints a line per panel, with --reference 1 what the rule that counts list items would keep
/// ("reference=count-items filtered=N seconds=S"), and last filtered=N seconds=S (Apply alone).
/// With --recipe-out FILE it also writes the chain as a recipe, with --save-db FILE it saves the
/// working database with the chain as Export Database does (a panel on an include-kind column then
/// includes every hit, as the window's Add does with nothing selected).
int chainCommand(const BenchArgs &args);
