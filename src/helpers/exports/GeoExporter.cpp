// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GeoExporter.h"

#include "Console.h"
#include "NumberText.h"
#include "database/JobRunner.h"
#include "database/groups/GeoPointRows.h"
#include "exports/GeoJsonWriter.h"
#include "exports/TableFileWriter.h"

// Exactly one of the two writers is created here. Every other method tests m_geoJson and otherwise
// uses m_table.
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
    // The four column titles match the cell order that addPoint fills.
    return m_table->open({QStringLiteral("filter"), QStringLiteral("lat"), QStringLiteral("lon"), QStringLiteral("label")});
}

void GeoExporter::setPseudonyms(const Pseudonymiser *pseudonyms, Pseudonymiser::Role labelRole)
{
    // An inactive pseudonymiser is stored as null, so later checks only test the pointer.
    m_pseudonyms = pseudonyms && pseudonyms->isActive() ? pseudonyms : nullptr;
    m_labelRole = labelRole;
}

bool GeoExporter::addPoint(const std::string &filter, const GeoPoint &point)
{
    // The label is rewritten on the member copy m_point, so the caller's point is left unchanged.
    // Role::None writes the point as given.
    const GeoPoint *written = &point;
    if (m_pseudonyms && m_labelRole != Pseudonymiser::Role::None) {
        m_point = point;
        m_pseudonyms->rewriteCell(m_point.label, m_labelRole);
        written = &m_point;
    }
    if (m_geoJson)
        return m_geoJson->addPoint(filter, *written);
    // The row is a member, resized to four cells on each call and then overwritten cell by cell.
    m_row.resize(4);
    m_row[0] = CellValue::fromText(filter);
    m_row[1] = CellValue::fromText(cellText(written->lat));
    m_row[2] = CellValue::fromText(cellText(written->lon));
    m_row[3] = CellValue::fromText(cellText(written->label));
    // Readable list text is applied to all four cells, the filter name included.
    if (m_listText == ListText::Readable) {
        for (CellValue &cell : m_row)
            m_readableLists.apply(cell);
    }
    return m_table->appendRow(m_row);
}

ExportResult GeoExporter::finish()
{
    // pseudonymised is set only when the file was written and an active pseudonymiser was in use.
    if (!m_geoJson) {
        ExportResult result = m_table->finish();
        result.pseudonymised = result.ok && m_pseudonyms;
        return result;
    }
    ExportResult result = m_geoJson->finish();
    result.pseudonymised = result.ok && m_pseudonyms;
    // The GeoJSON writer's summary is printed only after a successful finish.
    if (result.ok)
        Console::line(m_geoJson->summary());
    return result;
}

GeoExporter::Written GeoExporter::exportGroups(DBHelper &db, const QList<Group> &groups, const GeoPointColumns &columns,
                                               const QString &path, const QString &extension, const Style &style,
                                               JobContext &job)
{
    Written written;
    GeoExporter exporter(path, extension);
    exporter.setListText(style.listText);
    exporter.setPseudonyms(style.pseudonyms.get(), style.labelRole);
    // If open fails, writing is false and no row is read, but each group's reader is still built
    // and finish() still runs.
    bool writing = exporter.open();
    GeoPoint point;
    for (const Group &group : groups) {
        GeoPointRows rows(db, group.outputs, columns, job.connection());
        while (writing && rows.next(point)) {
            ++written.rows;
            // A point that cannot be placed is still written. It is only counted in withoutPoint.
            written.withoutPoint += isPlaceable(point) ? 0 : 1;
            writing = exporter.addPoint(group.name, point);
            // Progress is reported, and a stop is checked, every 1024 rows: (rows & 1023) is 0 at
            // 1024, 2048 and so on.
            if ((written.rows & 1023) == 0) {
                job.setDone(written.rows);
                if (job.stopped())
                    break;
            }
        }
        // A failed write or a raised stop ends the outer loop too, so no further groups are read.
        if (!writing || job.stopped())
            break;
    }
    // The final setDone reports the exact count, which the 1024-row steps may have missed.
    job.setDone(written.rows);
    // An exporter left unfinished leaves nothing at the path.
    written.result = job.stopped() ? ExportResult::cancelledExport() : exporter.finish();
    return written;
}
