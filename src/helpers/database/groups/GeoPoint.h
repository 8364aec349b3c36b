// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>

#include <optional>

class ListCellDecoder;

/// One point of a filter group for the map export: the latitude, longitude and label cells as
/// stored (the label is the empty text when no label column is chosen or its cell is NULL), and
/// the key of the row.
struct GeoPoint {
    CellValue lat;
    CellValue lon;
    CellValue label;
    qint64 key = 0;
};

constexpr double kMaxLatitude = 90.0;
constexpr double kMaxLongitude = 180.0;

/// A latitude or longitude cell as a number within +-limit degrees: an integer or real cell, or
/// text holding a decimal number (blanks around it and a leading sign allowed, as the map page
/// reads it). No value for NULL, other text, infinities and NaN, or a number beyond the limit.
std::optional<double> geoCoordinate(const CellValue &cell, double limit);

/// True when both coordinates of the point are numbers in range, so that a map can place it.
bool isPlaceable(const GeoPoint &point);

/// How a row's point is stored: a latitude and a longitude column, or one list cell holding a pair
/// ([lon, lat] as GeoJSON and the API's "coordinates" write it, [lat, lon] as "geo" writes it) or a
/// polygon (a bounding box, placed at its centre).
enum class GeoPointForm { Columns, LonLat, LatLon, Polygon };

/// The columns of the map export: the latitude and longitude columns (one and the same list column
/// for the list forms) and the label column (empty: none).
struct GeoPointColumns {
    QString lat;
    QString lon;
    QString label;
    GeoPointForm form = GeoPointForm::Columns;

    /// The one list column of the list forms.
    const QString &pointColumn() const { return lat; }
};

/// The list form a column's name suggests: a bounding box or polygon its centre, "geo" (a name part
/// of its own) [lat, lon], anything else [lon, lat].
GeoPointForm proposedListForm(const QString &column);

/// The latitude and longitude of a list cell read in `form` (not Columns): a pair of numbers (a third
/// item, the altitude, is allowed), or for Polygon a ring or polygon of [lon, lat] pairs, whose
/// bounding box's centre is taken (across the 180th meridian when the box is narrower that way).
/// Numbers stored as text count; limits are not checked here. False for anything else, the empty
/// text and NULL included.
bool listPoint(const CellValue &cell, GeoPointForm form, ListCellDecoder &decoder, double &lat, double &lon);
