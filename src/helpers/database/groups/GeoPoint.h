// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <optional>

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
