// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exports/ExportResult.h"
#include "database/groups/GeoPoint.h"

#include <QString>

#include <memory>
#include <string>

class GeoJsonWriter;
class TableFileWriter;

/// Writes the points of the chosen filters into one file whose extension picks the form:
/// ".geojson" a GeoJSON FeatureCollection of the points that a map can place; any other a table
/// (".tsv", ".csv", ".xlsx", ".xls", else tab-joined text) with the header filter, lat, lon, label
/// and one row per point, every cell the text form of the value as stored (NULL as empty text),
/// whatever its coordinates hold.
class GeoExporter
{
public:
    /// An exporter to `path` in the form of `extension` (compared case-sensitively), normally the
    /// path's own (DataExporter::extensionOf).
    GeoExporter(const QString &path, const QString &extension);
    ~GeoExporter();
    GeoExporter(const GeoExporter &) = delete;
    GeoExporter &operator=(const GeoExporter &) = delete;

    static bool isGeoJson(const QString &extension) { return extension == QLatin1String(".geojson"); }

    /// Creates the file; false when it cannot be created (finish() then gives the failure).
    bool open();
    /// Writes one point of the filter named `filter` (UTF-8); false once the file has failed.
    bool addPoint(const std::string &filter, const GeoPoint &point);
    /// Finishes the file. For GeoJSON the count of points written and left out goes to standard output.
    ExportResult finish();

private:
    std::unique_ptr<TableFileWriter> m_table;
    std::unique_ptr<GeoJsonWriter> m_geoJson;
};
