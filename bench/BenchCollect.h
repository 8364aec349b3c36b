// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

/// tavrick-bench collect: one collector worker, headless, through the real code.
///
///   collect --api-base URL --stream-base URL --consumer-key K --consumer-secret S --token T
///           --token-secret TS --folder DIR --batch-size N [--batch-id N] [--start-count N] [--max N]
///           [--start ISO] [--end ISO] [--languages a,b]
///           (--sample | [--track A,B] [--follow X,Y] [--locations W,S,E,N...]) | --history NAMES_OR_IDS
///           [--max-history N] [--retweets]
///
/// Prints one line per worker signal ("hit N", "error TEXT", "finished", "sleep true|false"), then a
/// line of key=value pairs; exits when the run ends by its own rules, on an error, or when the
/// stream ends (status 1 after an error, 2 for a bad command line).
int collectCommand(const BenchArgs &args);
