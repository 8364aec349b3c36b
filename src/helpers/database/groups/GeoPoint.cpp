// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GeoPoint.h"

#include "ListCellDecoder.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

bool isBlank(char c)
{
    // These are the characters that C's isspace treats as blank in the "C" locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with an optional point ("1", "1.", "1.5", ".5"), then an optional exponent: the decimal
// numbers that the map page reads, so that both sides agree on what is a coordinate.
bool isDecimal(std::string_view s)
{
    // Examples: "1e5", ".5" and "1." pass; "e5", ".", "1e" and "1.5x" fail. A sign is the caller's
    // job.
    size_t i = 0;
    size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            ++digits;
    }
    // At least one digit is needed, before or after the point.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const size_t start = i;
        for (; i < s.size() && isDigit(s[i]); ++i) {
        }
        if (i == start)
            return false;
    }
    return i == s.size();
}

std::optional<double> textCoordinate(std::string_view s)
{
    // For example, " -12.5 " becomes -12.5. Only one sign is accepted, so "--1" and "-+1" fail in
    // isDecimal.
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!isDecimal(s))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number that overflows, such as "1e999", gives an error here and is rejected.
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> geoCoordinate(const CellValue &cell, double limit)
{
    std::optional<double> value;
    // Null gives no value. An integer becomes a double, which may round very large values, but
    // those fail the limit anyway.
    switch (cell.kind) {
    case CellValue::Kind::Integer: value = double(cell.integer); break;
    case CellValue::Kind::Real: value = cell.real; break;
    case CellValue::Kind::Text: value = textCoordinate(cell.text); break;
    case CellValue::Kind::Null: break;
    }
    // For example, with a limit of 90, the value 95 is rejected and -90 is kept.
    if (!value || !std::isfinite(*value) || std::fabs(*value) > limit)
        return std::nullopt;
    return value;
}

bool isPlaceable(const GeoPoint &point)
{
    return geoCoordinate(point.lat, kMaxLatitude) && geoCoordinate(point.lon, kMaxLongitude);
}

namespace {

// Used as a limit, this rejects only infinities; NaN is already caught by isfinite.
constexpr double kAnyNumber = std::numeric_limits<double>::max();

// The numbers of a position [a, b] or [a, b, altitude].
bool position(const CellRow &items, double &a, double &b)
{
    // A third item is taken as altitude, and it is neither read nor checked.
    if (items.size() != 2 && items.size() != 3)
        return false;
    const std::optional<double> first = geoCoordinate(items[0], kAnyNumber);
    const std::optional<double> second = geoCoordinate(items[1], kAnyNumber);
    if (!first || !second)
        return false;
    a = *first;
    b = *second;
    return true;
}

bool isListItem(const CellValue &item)
{
    return item.kind == CellValue::Kind::Text && ListCellDecoder::mayBeList(item.text);
}

// The centre of the box around a ring's [lon, lat] positions. A box that spans more than half the
// globe is read as the narrower one across the 180th meridian, as a place's box is never that wide.
bool ringCentre(const CellRow &ring, ListCellDecoder &decoder, double &lat, double &lon)
{
    if (ring.empty())
        return false;
    std::vector<double> lons;
    double south = kAnyNumber;
    double north = -kAnyNumber;
    CellRow items;
    for (const CellValue &item : ring) {
        double x = 0.0;
        double y = 0.0;
        // One item that is not a position rejects the whole ring.
        if (!isListItem(item) || !decoder.decode(item.text, items) || !position(items, x, y))
            return false;
        lons.push_back(x);
        south = std::min(south, y);
        north = std::max(north, y);
    }
    double west = *std::min_element(lons.begin(), lons.end());
    double east = *std::max_element(lons.begin(), lons.end());
    // Example: longitudes 175 and -165 span 340, so -165 becomes 195. The box is then 175 to 195,
    // its centre 185, and the result -175.
    if (east - west > 180.0 && west >= -180.0 && east <= 180.0) {
        for (double &x : lons)
            x = x < 0.0 ? x + 360.0 : x;
        west = *std::min_element(lons.begin(), lons.end());
        east = *std::max_element(lons.begin(), lons.end());
    }
    lon = (west + east) / 2.0;
    if (lon > 180.0)
        lon -= 360.0;
    // Latitude needs no wrap, so it is the plain midpoint.
    lat = (south + north) / 2.0;
    return true;
}

bool polygonCentre(const CellRow &items, ListCellDecoder &decoder, double &lat, double &lon)
{
    if (items.empty())
        return false;
    // The shape is read from the first item: a number gives a single [lon, lat] position, a list
    // of numbers gives a ring, and a list of lists gives a polygon, of which only the outer ring
    // counts.
    if (!isListItem(items[0]))
        return position(items, lon, lat); // a single [lon, lat] position
    CellRow first;
    if (!decoder.decode(items[0].text, first) || first.empty())
        return false;
    if (!isListItem(first[0]))
        return ringCentre(items, decoder, lat, lon); // a ring of positions
    return ringCentre(first, decoder, lat, lon); // a polygon: its outer ring
}

} // namespace

GeoPointForm proposedListForm(const QString &column)
{
    // Lowercasing first makes "BBox" and "GEO" match as well.
    const QString name = column.toLower();
    if (name.contains(QLatin1String("bounding_box")) || name.contains(QLatin1String("bbox"))
        || name.contains(QLatin1String("polygon")))
        return GeoPointForm::Polygon;
    static const QRegularExpression parts(QStringLiteral("[^a-z0-9]+"));
    // "geo" must be a whole word: "place.geo.coords" gives LatLon, while "geometry" falls through
    // to LonLat.
    if (name.split(parts).contains(QLatin1String("geo")))
        return GeoPointForm::LatLon;
    return GeoPointForm::LonLat;
}

bool listPoint(const CellValue &cell, GeoPointForm form, ListCellDecoder &decoder, double &lat, double &lon)
{
    // The Columns form never reads a list cell.
    if (form == GeoPointForm::Columns || !isListItem(cell))
        return false;
    CellRow items;
    if (!decoder.decode(cell.text, items))
        return false;
    if (form == GeoPointForm::Polygon)
        return polygonCentre(items, decoder, lat, lon);
    double a = 0.0;
    double b = 0.0;
    // The list must hold two or three numbers; they are checked only for being finite, not for
    // latitude or longitude range.
    if (!position(items, a, b))
        return false;
    // For [2.35, 48.85], LonLat gives lon 2.35 and lat 48.85, and LatLon swaps them.
    lon = form == GeoPointForm::LonLat ? a : b;
    lat = form == GeoPointForm::LonLat ? b : a;
    return true;
}
