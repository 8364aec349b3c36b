// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DBHelper;
class SqliteRowCursor;

/// One panel's share of a filter group: appends the `input` rows that the panel keeps to
/// `tempResults` and returns when they are written.
using PanelOutput = std::function<void()>;

/// The rows of one filter group, recomputed from its panels whatever `filtered` holds: the panels
/// write their rows into `tempResults`, the group rule picks the keys that every panel kept, and a
/// forward-only read returns those rows of `input`, one per key, in ascending key order. The values
/// are the rows as loaded, not a panel's copy (a list panel's copy holds only the item it kept).
/// Runs on the thread that owns the helper's connection.
class FilterGroupRows
{
public:
    /// Forms the group of `outputs` (in chain order) and opens the read of `columns` (names of
    /// `input`, "key" allowed). An empty group has no rows and leaves `tempResults` alone.
    FilterGroupRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QStringList &columns);
    ~FilterGroupRows();
    FilterGroupRows(const FilterGroupRows &) = delete;
    FilterGroupRows &operator=(const FilterGroupRows &) = delete;

    /// Reads the next row into `row`, one cell per column; false at the end and on an error.
    bool next(CellRow &row);
    /// True when the group could not be formed or the read could not be prepared or broke off.
    bool hasError() const;
    /// Why the read failed; empty when it did not.
    QString errorString() const;

    /// The statement that reads `columns` of a group's rows once its panels have written into
    /// `tempResults`; its one parameter is the group's panel count.
    static QString rowsStatement(const DBHelper &db, const QStringList &columns);

private:
    std::unique_ptr<SqliteRowCursor> m_cursor;
    bool m_refused = false; ///< the working database refused to form the group
};
