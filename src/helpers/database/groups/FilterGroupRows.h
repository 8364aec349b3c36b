// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"
#include "database/groups/PanelOutput.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DBHelper;
class SqliteRowCursor;

/// The rows of one filter group, recomputed from its panels whatever `filtered` holds: the group
/// rule runs over the panels' kept keys (GroupKeySet) and one forward-only read returns those rows
/// of `input`, one per key, in ascending key order. Nothing is written. The values are the rows as
/// loaded, not a panel's copy (a list panel's result holds only the item it kept). Runs on the
/// thread that owns the connection it reads through.
class FilterGroupRows
{
public:
    /// Opens the read of `columns` (names of `input`, "key" allowed) of the group of `outputs` (in
    /// chain order) through `connection` (empty: the helper's). An empty group has no rows.
    FilterGroupRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QStringList &columns,
                    const QString &connection = QString());
    ~FilterGroupRows();
    FilterGroupRows(const FilterGroupRows &) = delete;
    FilterGroupRows &operator=(const FilterGroupRows &) = delete;

    /// Reads the next row into `row`, one cell per column; false at the end and on an error.
    bool next(CellRow &row);
    /// True when the read could not be prepared or broke off.
    bool hasError() const;
    /// Why the read failed; empty when it did not.
    QString errorString() const;

    /// The statement that reads `columns` of the `input` rows whose keys `keySelect` yields, in key order.
    static QString rowsStatement(const DBHelper &db, const QStringList &columns, const QString &keySelect);

private:
    std::unique_ptr<SqliteRowCursor> m_cursor;
};
