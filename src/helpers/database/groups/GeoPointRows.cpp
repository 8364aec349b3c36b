// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GeoPointRows.h"

GeoPointRows::GeoPointRows(DBHelper &db, const std::vector<PanelOutput> &outputs, const QString &lat,
                           const QString &lon, const QString &label)
    : m_hasLabel(!label.isEmpty()), m_rows(db, outputs, columns(lat, lon, label))
{
}

QStringList GeoPointRows::columns(const QString &lat, const QString &lon, const QString &label)
{
    QStringList names{lat, lon};
    if (!label.isEmpty())
        names << label;
    return names << QStringLiteral("key");
}

bool GeoPointRows::next(GeoPoint &point)
{
    if (!m_rows.next(m_row))
        return false;
    point.lat = m_row[0];
    point.lon = m_row[1];
    if (m_hasLabel && !m_row[2].isNull())
        point.label = m_row[2];
    else
        point.label = CellValue::fromText(std::string());
    point.key = m_row.back().integer;
    return true;
}
