// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct BenchArgs;

/// geo --db PATH --column C (--lat LAT --lon LON | --point P --order lonlat|latlon|polygon) [--label L]
/// [--name F] OUT: the map export of one filter group, a text panel on C with an empty search (every
/// row whose C is not NULL) named F, into OUT in the form of its extension (.tsv, .csv, .xlsx, .xls,
/// .geojson) through the real writers. The point is two columns, or one list column P holding
/// [lon, lat], [lat, lon] or a bounding box. Times the group's rows and the file; prints, last,
/// points=N unplaced=U seconds=S (U: rows without a point a map can place).
int geoCommand(const BenchArgs &args);
