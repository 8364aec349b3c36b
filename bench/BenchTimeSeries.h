// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

/// timeseries --db PATH --column C --rule NU OUT: the time series of one filter group, a text panel on
/// C with an empty search (every row whose C is not NULL), computed through the real code and written
/// to OUT by its extension. Prints search_seconds (the panel's search), then form_seconds and
/// form_cpu_seconds (forming the group's rows and reading C, nothing else), cpu_seconds (the series,
/// its forming included, and the file), and last bins=N seconds=S for the same. The series' own cost
/// is the difference; processor times show it best on a busy machine.
int timeseriesCommand(const BenchArgs &args);
