// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GeoJsonWriter.h"

#include "JsonTextWriter.h"
#include "NumberText.h"

#include <QSaveFile>

namespace {

// Once addPoint has gathered this many bytes (64 KiB), the buffer is written to the file and
// cleared, so memory stays near this size whatever the number of points.
constexpr size_t kFlushSize = size_t(1) << 16;

} // namespace

GeoJsonWriter::GeoJsonWriter(const QString &path)
    : m_path(path)
{
}

GeoJsonWriter::~GeoJsonWriter() = default;

bool GeoJsonWriter::open()
{
    // QSaveFile writes to a temporary file beside the target, and the target is replaced only on
    // commit() in finish(). A failed open sets m_failed, so every later addPoint returns false.
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_failed = true;
        return false;
    }
    // The opening of the collection stays in the buffer until the first flush.
    m_buffer.append("{\"type\": \"FeatureCollection\", \"features\": [\n");
    return true;
}

bool GeoJsonWriter::addPoint(const std::string &filter, const GeoPoint &point)
{
    if (m_failed)
        return false;
    // An empty result means the coordinate is missing, not a number or out of range. Such a point
    // is counted and skipped, and the call still returns true because the file itself has not
    // failed.
    const std::optional<double> lat = geoCoordinate(point.lat, kMaxLatitude);
    const std::optional<double> lon = geoCoordinate(point.lon, kMaxLongitude);
    if (!lat || !lon) {
        ++m_leftOut;
        return true;
    }
    // The comma depends on points written, not points seen. If the first point is left out and the
    // second is kept, the second gets no leading comma, so the array never starts or ends with
    // one.
    if (m_written > 0)
        m_buffer.append(",\n");
    m_buffer.append("{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [");
    // GeoJSON orders coordinates longitude first, then latitude.
    appendRealText(m_buffer, *lon);
    m_buffer.append(", ");
    appendRealText(m_buffer, *lat);
    m_buffer.append("]}, \"properties\": {\"name\": ");
    JsonTextWriter::appendUtf8String(m_buffer, cellText(point.label));
    m_buffer.append(", \"filter\": ");
    JsonTextWriter::appendUtf8String(m_buffer, filter);
    m_buffer.append("}}");
    ++m_written;
    // Below the flush size nothing touches the file and the call returns true; otherwise the
    // result is whether writeOut succeeded.
    return m_buffer.size() < kFlushSize || writeOut();
}

bool GeoJsonWriter::writeOut()
{
    // A short write marks the writer failed. The buffer is cleared either way, so it does not grow
    // after a failure.
    if (!m_buffer.empty() && m_file->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

ExportResult GeoJsonWriter::finish()
{
    // This covers finish() without open() and finish() after a failed open; the second gives
    // QSaveFile's own reason.
    if (!m_file || !m_file->isOpen())
        return ExportResult::noFile(m_file ? m_file->errorString() : QStringLiteral("The file was not opened"));
    m_buffer.append("\n]}\n");
    // The reason is read before cancelWriting(), which drops the temporary file and leaves the
    // target as it was.
    if (!writeOut()) {
        const QString why = m_file->errorString();
        m_file->cancelWriting();
        return ExportResult::noFile(why);
    }
    // If the commit fails, the target keeps its old content.
    if (!m_file->commit())
        return ExportResult::noFile(m_file->errorString());
    ExportResult result;
    result.ok = true;
    // Left-out points are not counted here; they only appear in summary().
    result.rowsWritten = m_written;
    return result;
}

QString GeoJsonWriter::summary() const
{
    return QStringLiteral("GeoJSON: %1 points written, %2 left out (latitude or longitude missing, not a number or out of range)")
        .arg(m_written)
        .arg(m_leftOut);
}
