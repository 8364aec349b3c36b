// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exports/ExportResult.h"
#include "database/groups/GeoPoint.h"

#include <QString>

#include <memory>
#include <string>

class QSaveFile;

/// Writes points as a GeoJSON FeatureCollection (RFC 7946, UTF-8), one Feature per line: a Point
/// geometry with the coordinates [longitude, latitude] as numbers, and the properties "name" (the
/// label's text form) and "filter". Points whose latitude or longitude is not a number in range
/// are left out and counted. The file is written as points come and appears at its path only
/// when finished whole.
class GeoJsonWriter
{
public:
    explicit GeoJsonWriter(const QString &path);
    ~GeoJsonWriter();
    GeoJsonWriter(const GeoJsonWriter &) = delete;
    GeoJsonWriter &operator=(const GeoJsonWriter &) = delete;

    /// Creates the file; false when it cannot be created (finish() then gives the failure).
    bool open();
    /// Writes one point of the filter `filter` (UTF-8); false once the file has failed.
    bool addPoint(const std::string &filter, const GeoPoint &point);
    /// Closes the collection and says what was written; rowsWritten counts the features.
    ExportResult finish();

    qint64 leftOut() const { return m_leftOut; }
    /// One line for standard output: how many points went in and how many were left out.
    QString summary() const;

private:
    bool writeOut();

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    qint64 m_written = 0;
    qint64 m_leftOut = 0;
    bool m_failed = false;
};
