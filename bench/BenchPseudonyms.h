// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "exports/Pseudonymiser.h"

struct BenchArgs;

/// The pseudonyms that --pseudonymise COLUMN and --pseudonymise-text COLUMN (each repeatable) ask
/// for, under the key of the working database --key-from PATH (else --db), which gets one if it
/// has none. One that changes nothing without those options; nullopt, said on standard error, when
/// no key can be had.
std::optional<Pseudonymiser> benchPseudonyms(const BenchArgs &args);
