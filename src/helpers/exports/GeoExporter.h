// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exports/ExportResult.h"
#include "exports/Pseudonymiser.h"
#include "ReadableListText.h"
#include "database/groups/GeoPoint.h"

#include "database/groups/PanelOutput.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class DBHelper;
class GeoJsonWriter;
class JobContext;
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
    /// One filter group of a map export: the filter's name and its panels' kept keys.
    struct Group {
        std::string name;
        std::vector<PanelOutput> outputs;
    };
    /// What a whole map export did: the file's result, the rows read and those without a usable point.
    struct Written {
        ExportResult result;
        qint64 rows = 0;
        qint64 withoutPoint = 0;
    };
    /// Forms each group's rows, reads their points as `columns` says and writes them to `path` in
    /// the form of `extension`, through the job's connection and counting rows read into its
    /// progress. Once the job's stop flag is raised the file beside the target is dropped and the
    /// result says cancelled: nothing is left at the target's path.
    /// How the labels and list cells are written: as setListText() and setPseudonyms() say.
    struct Style {
        ListText listText = ListText::Readable;
        std::shared_ptr<const Pseudonymiser> pseudonyms;
        Pseudonymiser::Role labelRole = Pseudonymiser::Role::None;
    };
    static Written exportGroups(DBHelper &db, const QList<Group> &groups, const GeoPointColumns &columns,
                                const QString &path, const QString &extension, const Style &style, JobContext &job);

    /// Creates the file; false when it cannot be created (finish() then gives the failure).
    bool open();
    /// Writes one point of the filter named `filter` (UTF-8); false once the file has failed.
    bool addPoint(const std::string &filter, const GeoPoint &point);
    /// Finishes the file. For GeoJSON the count of points written and left out goes to standard output.
    ExportResult finish();

private:
    ListText m_listText = ListText::Readable;
    const Pseudonymiser *m_pseudonyms = nullptr;
    Pseudonymiser::Role m_labelRole = Pseudonymiser::Role::None;
    ReadableListText m_readableLists;
    GeoPoint m_point;
    CellRow m_row;
    std::unique_ptr<TableFileWriter> m_table;
    std::unique_ptr<GeoJsonWriter> m_geoJson;
};
