// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// Names of the per-filter tables, shared by the filter table and the include table so that
/// neither class needs the other to name its table.
namespace FilterTableName {

/// A new table name: `prefix` and the 32 hexadecimal digits of a time-based UUID.
QString make(char prefix);

} // namespace FilterTableName
