// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GeoPointRows.h"

// Delegates to the general constructor with the Columns form and an empty connection, so this
// reader uses the helper's own connection.
GeoPointRows::GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QString &lat,
                           const QString &lon, const QString &label)
    : GeoPointRows(db, outputs, GeoPointColumns{lat, lon, label, GeoPointForm::Columns})
{
}

GeoPointRows::GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const GeoPointColumns &columns,
                           const QString &connection)
    : m_form(columns.form), m_hasLabel(!columns.label.isEmpty()), m_rows(db, outputs, columnNames(columns), connection)
{
}

// next() reads cells by position, so the order here is part of the contract: the coordinate cell
// or cells first, then the label if one is chosen, and "key" always last. The list forms read only
// `lat`, which is the one list column.
QStringList GeoPointRows::columnNames(const GeoPointColumns &columns)
{
    QStringList names{columns.lat};
    if (columns.form == GeoPointForm::Columns)
        names << columns.lon;
    if (!columns.label.isEmpty())
        names << columns.label;
    return names << QStringLiteral("key");
}

bool GeoPointRows::next(GeoPoint &point)
{
    if (!m_rows.next(m_row))
        return false;
    size_t column = 0;
    if (m_form == GeoPointForm::Columns) {
        point.lat = m_row[column++];
        point.lon = m_row[column++];
    } else {
        double lat = 0.0;
        double lon = 0.0;
        // A list cell that holds no readable point gives NULL for both coordinates, which
        // geoCoordinate, as declared, turns into no value.
        const bool found = listPoint(m_row[column++], m_form, m_decoder, lat, lon);
        point.lat = found ? CellValue::fromReal(lat) : CellValue::null();
        point.lon = found ? CellValue::fromReal(lon) : CellValue::null();
    }
    // Without a label column, `column` already points at "key", so the m_hasLabel test is what
    // keeps the key from being read as the label.
    if (m_hasLabel && !m_row[column].isNull())
        point.label = m_row[column];
    else
        point.label = CellValue::fromText(std::string());
    point.key = m_row.back().integer;
    return true;
}
