// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GeoMarkerScript.h"

#include "JsonTextWriter.h"
#include "NumberText.h"

#include <utility>

namespace {

// Builds {"lat": …, "lng": …, "name": …, "show": …}. The coordinates go through appendCell, so
// their stored type is kept: a stored 51.5 becomes 51.5, while a stored text "51.5" becomes "51.5"
// in quotes.
void appendPointJson(std::string &out, const GeoPoint &point, bool show)
{
    out.append("{\"lat\": ");
    JsonTextWriter::appendCell(out, point.lat);
    out.append(", \"lng\": ");
    JsonTextWriter::appendCell(out, point.lon);
    out.append(", \"name\": ");
    JsonTextWriter::appendString(out, cellText(point.label));
    out.append(", \"show\": ");
    out.append(show ? "true" : "false");
    out.push_back('}');
}

} // namespace

GeoMarkerScript::GeoMarkerScript(RunSink sink, size_t runBytes, qint64 maxPoints)
    : m_sink(std::move(sink)), m_runBytes(runBytes), m_maxPoints(maxPoints)
{
}

bool GeoMarkerScript::addMarker(const GeoPoint &point, bool show)
{
    // The full() check comes first, so points refused for the limit are not counted as left off.
    if (full())
        return false;
    // A point the map cannot place adds nothing to the run.
    if (!isPlaceable(point)) {
        ++m_leftOff;
        return false;
    }
    m_run.append("addMarker(");
    appendPointJson(m_run, point, show);
    m_run.append(");");
    ++m_placed;
    // Each call ends with a newline and may hand the run to the sink.
    endStatement();
    return true;
}

void GeoMarkerScript::fitBounds()
{
    m_run.append("fitBounds();");
    endStatement();
}

void GeoMarkerScript::endStatement()
{
    m_run.push_back('\n');
    // The run is flushed once it reaches runBytes, so it can exceed that by at most one statement.
    // The caller must call flush() at the end, because a final run below runBytes stays here.
    if (m_run.size() >= m_runBytes)
        flush();
}

void GeoMarkerScript::flush()
{
    // An empty run is never sent, so calling flush() twice gives one sink call.
    if (m_run.empty())
        return;
    // Every character outside ASCII is escaped, so the run is ASCII.
    m_sink(QString::fromLatin1(m_run.data(), int(m_run.size())));
    m_run.clear();
}

QString GeoMarkerScript::summary() const
{
    return QStringLiteral("Map: %1 points placed, %2 left off (latitude or longitude missing, not a number or out of range)")
        .arg(m_placed)
        .arg(m_leftOff);
}

// Uses the same builder as addMarker, so this text matches what the page receives.
std::string GeoMarkerScript::pointJson(const GeoPoint &point, bool show)
{
    std::string out;
    appendPointJson(out, point, show);
    return out;
}
