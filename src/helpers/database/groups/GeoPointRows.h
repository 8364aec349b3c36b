// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/FilterGroupRows.h"
#include "database/groups/GeoPoint.h"

/// The points of one filter group for the map export, as a forward-only cursor: one per key in
/// ascending key order, with the latitude, longitude and label cells as stored (the label the empty
/// text when no label column is given or its cell is NULL) and the key.
class GeoPointRows
{
public:
    /// Forms the group of `outputs` and opens the read of the columns `lat`, `lon` and `label`
    /// (empty: no label column) of its rows.
    GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QString &lat, const QString &lon,
                 const QString &label);

    /// Reads the next point; false at the end and on an error.
    bool next(GeoPoint &point);
    bool hasError() const { return m_rows.hasError(); }
    QString errorString() const { return m_rows.errorString(); }

private:
    static QStringList columns(const QString &lat, const QString &lon, const QString &label);

    bool m_hasLabel;
    FilterGroupRows m_rows;
    CellRow m_row;
};
