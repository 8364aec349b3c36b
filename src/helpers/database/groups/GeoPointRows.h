// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/FilterGroupRows.h"
#include "database/groups/GeoPoint.h"
#include "ListCellDecoder.h"

/// The points of one filter group for the map export, as a forward-only cursor: one per key in
/// ascending key order, with the latitude, longitude and label cells as stored (the label the empty
/// text when no label column is given or its cell is NULL) and the key. A point stored as one list
/// cell gives its two numbers as reals, or NULL for both when the cell holds no such point.
class GeoPointRows
{
public:
    /// Forms the group of `outputs` and opens the read of the columns `lat`, `lon` and `label`
    /// (empty: no label column) of its rows.
    GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QString &lat, const QString &lon,
                 const QString &label);
    /// Forms the group of `outputs` and opens the read of the point's columns as `columns` gives them,
    /// through `connection` (empty: the helper's).
    GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const GeoPointColumns &columns,
                 const QString &connection = QString());

    /// Reads the next point; false at the end and on an error.
    bool next(GeoPoint &point);
    bool hasError() const { return m_rows.hasError(); }
    QString errorString() const { return m_rows.errorString(); }
    /// The columns a point of `columns` reads: its one or two coordinate columns, the label if any, "key".
    static QStringList columnNames(const GeoPointColumns &columns);

private:

    GeoPointForm m_form;
    bool m_hasLabel;
    FilterGroupRows m_rows;
    CellRow m_row;
    ListCellDecoder m_decoder;
};
