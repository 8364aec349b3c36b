// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// The program's one road for internal failures: a line on standard output, flushed at once so
/// that it is never lost when the process ends abruptly. There is no log file.
namespace Console {

/// Writes one line (a line feed is added) to standard output.
void line(const QString &text);

} // namespace Console
