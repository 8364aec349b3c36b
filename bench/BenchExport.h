// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

// The data export beside its two references. Each takes --db PATH, --table T (default "filtered"),
// the columns as repeated --column C, and --rows N to use only the first N rows in key order; each
// prints, last, rows=N seconds=S rows_per_s=R.

/// export ... [--pseudonymise COLUMN]... [--pseudonymise-text COLUMN]... [--key-from PATH] OUT: the
/// program's data export into OUT, in the format of its extension; the options pseudonymise those
/// columns under the key of the working database PATH (else --db; one is made where there is none)
/// and the line before the last says pseudonymised=1.
int exportCommand(const BenchArgs &args);
/// read ...: reference, the same rows read from SQLite with nothing else.
int readCommand(const BenchArgs &args);
/// xlsx-only ... OUT: reference, the same cells, already in memory, written by libxlsxwriter alone
/// in constant-memory mode (inline strings), or with --shared 1 in its normal mode, which puts text
/// in a shared-strings table as Excel does (the workbook the Excel load benchmark reads).
int xlsxOnlyCommand(const BenchArgs &args);
