// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GeoExporter.h"

#include "Console.h"
#include "NumberText.h"
#include "database/JobRunner.h"
#include "database/groups/GeoPointRows.h"
#include "exports/GeoJsonWriter.h"
#include "exports/TableFileWriter.h"

GeoExporter::GeoExporter(const QString &path, const QString &extension)
{
    if (isGeoJson(extension))
        m_geoJson = std::make_unique<GeoJsonWriter>(path);
    else
        m_table = std::make_unique<TableFileWriter>(path, TableFileWriter::formatFor(extension));
}

GeoExporter::~GeoExporter() = default;

bool GeoExporter::open()
{
    if (m_geoJson)
        return m_geoJson->open();
    return m_table->open({QStringLiteral("filter"), QStringLiteral("lat"), QStringLiteral("lon"), QStringLiteral("label")});
}

bool GeoExporter::addPoint(const std::string &filter, const GeoPoint &point)
{
    if (m_geoJson)
        return m_geoJson->addPoint(filter, point);
    return m_table->appendRow({CellValue::fromText(filter), CellValue::fromText(cellText(point.lat)),
                               CellValue::fromText(cellText(point.lon)), CellValue::fromText(cellText(point.label))});
}

ExportResult GeoExporter::finish()
{
    if (!m_geoJson)
        return m_table->finish();
    ExportResult result = m_geoJson->finish();
    if (result.ok)
        Console::line(m_geoJson->summary());
    return result;
}

GeoExporter::Written GeoExporter::exportGroups(DBHelper &db, const QList<Group> &groups, const GeoPointColumns &columns,
                                               const QString &path, const QString &extension, JobContext &job)
{
    Written written;
    GeoExporter exporter(path, extension);
    bool writing = exporter.open();
    GeoPoint point;
    for (const Group &group : groups) {
        GeoPointRows rows(db, group.outputs, columns, job.connection());
        while (writing && rows.next(point)) {
            ++written.rows;
            written.withoutPoint += isPlaceable(point) ? 0 : 1;
            writing = exporter.addPoint(group.name, point);
            if ((written.rows & 1023) == 0) {
                job.setDone(written.rows);
                if (job.stopped())
                    break;
            }
        }
        if (!writing || job.stopped())
            break;
    }
    job.setDone(written.rows);
    // An exporter left unfinished leaves nothing at the path.
    written.result = job.stopped() ? ExportResult::cancelledExport() : exporter.finish();
    return written;
}
