// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Why the web engine cannot start here, or an empty text when it can: its helper program must
/// exist, or the engine ends the whole program at its first page. Checked before a web view is made,
/// so that the user gets a message instead.
QString webEngineProblem();
