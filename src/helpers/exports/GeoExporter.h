// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exports/ExportResult.h"
#include "exports/Pseudonymiser.h"
#include "database/groups/GeoPoint.h"

#include <QString>

#include <memory>
#include <string>

class GeoJsonWriter;
class ListCellDecoder;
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

    /// How a table writes list cells: by default their \u escapes become the characters themselves
    /// (the same JSON values); `AsStored` writes the text exactly as stored. GeoJSON keeps its own.
    enum class ListText { Readable, AsStored };
    void setListText(ListText listText) { m_listText = listText; }
    /// Writes each label as `pseudonyms` say for a label column of `labelRole` (Account: replaced
    /// whole, Text: each "@name"); `pseudonyms` must outlive the exporter.
    void setPseudonyms(const Pseudonymiser *pseudonyms, Pseudonymiser::Role labelRole);

    /// Creates the file; false when it cannot be created (finish() then gives the failure).
    bool open();
    /// Writes one point of the filter named `filter` (UTF-8); false once the file has failed.
    bool addPoint(const std::string &filter, const GeoPoint &point);
    /// Finishes the file. For GeoJSON the count of points written and left out goes to standard output.
    ExportResult finish();

private:
    void makeReadable(CellValue &cell);

    ListText m_listText = ListText::Readable;
    const Pseudonymiser *m_pseudonyms = nullptr;
    Pseudonymiser::Role m_labelRole = Pseudonymiser::Role::None;
    std::unique_ptr<ListCellDecoder> m_listDecoder;
    CellRow m_listItems;
    GeoPoint m_point;
    CellRow m_row;
    std::unique_ptr<TableFileWriter> m_table;
    std::unique_ptr<GeoJsonWriter> m_geoJson;
};
