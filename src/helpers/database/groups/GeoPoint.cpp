// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GeoPoint.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

bool isBlank(char c)
{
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
    size_t i = 0;
    size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            ++digits;
    }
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
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> geoCoordinate(const CellValue &cell, double limit)
{
    std::optional<double> value;
    switch (cell.kind) {
    case CellValue::Kind::Integer: value = double(cell.integer); break;
    case CellValue::Kind::Real: value = cell.real; break;
    case CellValue::Kind::Text: value = textCoordinate(cell.text); break;
    case CellValue::Kind::Null: break;
    }
    if (!value || !std::isfinite(*value) || std::fabs(*value) > limit)
        return std::nullopt;
    return value;
}

bool isPlaceable(const GeoPoint &point)
{
    return geoCoordinate(point.lat, kMaxLatitude) && geoCoordinate(point.lon, kMaxLongitude);
}
