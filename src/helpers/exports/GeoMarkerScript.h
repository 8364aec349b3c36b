// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/GeoPoint.h"

#include <QString>

#include <functional>
#include <string>

/// The map page's calls as script text: "addMarker(" with a point's JSON object and ");" once per
/// point, "fitBounds();" after each filter's points. The calls are gathered, in order, into runs of
/// about runBytes bytes that are handed to a sink (the web view's runJavaScript), so that 100,000
/// points take a few dozen runs instead of 100,000 round trips.
///
/// The point object holds exactly "lat", "lng", "name" and "show", in this order, with ", " between
/// members and ": " after keys: lat and lng as stored (numbers as JSON numbers, text as JSON
/// strings), the label's text form as name, and show. Characters outside ASCII are \u escapes,
/// so a run is plain ASCII. Points that the map cannot place are left off and counted.
///
/// The page holds every marker it is given, so a map takes at most maxPoints() of them: past that
/// it is full() and the caller stops reading.
class GeoMarkerScript
{
public:
    using RunSink = std::function<void(const QString &script)>;
    static constexpr size_t kRunBytes = size_t(1) << 16;
    /// The markers a map page takes.
    static constexpr qint64 kMaxPoints = 1000000;

    explicit GeoMarkerScript(RunSink sink, size_t runBytes = kRunBytes, qint64 maxPoints = kMaxPoints);

    /// Adds the call for one point; false, and nothing added, when its latitude or longitude is not
    /// a number in range (counted as left off) or the map is full() (not counted).
    bool addMarker(const GeoPoint &point, bool show);
    /// True once maxPoints() markers are placed.
    bool full() const { return m_placed >= m_maxPoints; }
    qint64 maxPoints() const { return m_maxPoints; }
    /// Adds "fitBounds();", which frames every point added so far.
    void fitBounds();
    /// Hands what is gathered to the sink.
    void flush();

    qint64 placed() const { return m_placed; }
    qint64 leftOff() const { return m_leftOff; }
    /// One line for standard output: how many points were placed and how many left off.
    QString summary() const;

    /// The JSON object of a point, as addMarker receives it.
    static std::string pointJson(const GeoPoint &point, bool show);

private:
    void endStatement();

    RunSink m_sink;
    size_t m_runBytes;
    qint64 m_maxPoints;
    std::string m_run;
    qint64 m_placed = 0;
    qint64 m_leftOff = 0;
};
