// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TimeSeries.h"

#include "Console.h"
#include "NumberText.h"
#include "dates/DateTimeCell.h"
#include "dates/DateTimeParser.h"

#include <QLocale>

#include <algorithm>
#include <string>

using namespace std::chrono;

namespace {

// A value as read: its calendar fields on the offset-free timeline, and its offset if any.
struct Stamp {
    qint64 fieldsMs;
    qint32 offsetSeconds;
    bool hasOffset;
};

struct GroupValues {
    TimeSeries::Status status = TimeSeries::Status::Ok;
    std::vector<Stamp> stamps;
};

// How the values of all groups go onto one timeline.
struct Timeline {
    bool toUtc = false;               ///< offsets differ, or some values have none
    std::optional<int> labelOffset;
    qint64 withoutOffset = 0;         ///< values counted as UTC though they had no offset
    qint64 total = 0;

    TimePoint pointOf(const Stamp &stamp) const
    {
        const qint64 ms = toUtc && stamp.hasOffset ? stamp.fieldsMs - qint64(stamp.offsetSeconds) * 1000 : stamp.fieldsMs;
        return TimePoint{milliseconds{ms}};
    }
};

GroupValues readGroup(DBHelper &db, const std::vector<PanelOutput> &outputs, const QString &column,
                      const DateTimeParser &parser, QString &message)
{
    GroupValues values;
    FilterGroupRows rows(db, outputs, {column});
    CellRow row;
    ParsedDateTime parsed;
    qint64 rowCount = 0;
    QString why;
    while (rows.next(row)) {
        ++rowCount;
        switch (DateTimeCell::read(row[0], parser, parsed, &why)) {
        case DateTimeCell::Kind::Empty: break;
        case DateTimeCell::Kind::Value:
            values.stamps.push_back({parsed.localFields().time_since_epoch().count(), parsed.offsetSeconds, parsed.hasOffset});
            break;
        case DateTimeCell::Kind::Unreadable:
            message = QStringLiteral("The value \"%1\" of column %2 is no date/time: %3")
                          .arg(row[0].kind == CellValue::Kind::Real ? realQText(row[0].real) : QString::fromStdString(row[0].text),
                               column, why);
            values.status = TimeSeries::Status::Failed;
            return values;
        }
    }
    if (rows.hasError()) {
        message = QStringLiteral("Reading column %1 failed: %2").arg(column, rows.errorString());
        values.status = TimeSeries::Status::Failed;
    } else if (rowCount == 0) {
        values.status = TimeSeries::Status::NoRows;
    } else if (values.stamps.empty()) {
        message = QStringLiteral("Every value of column %1 in the group is empty").arg(column);
        values.status = TimeSeries::Status::Failed;
    }
    return values;
}

Timeline timelineOf(const std::vector<GroupValues> &groups)
{
    Timeline timeline;
    std::optional<int> firstOffset;
    bool offsetsDiffer = false;
    for (const GroupValues &group : groups) {
        for (const Stamp &stamp : group.stamps) {
            ++timeline.total;
            if (!stamp.hasOffset) {
                ++timeline.withoutOffset;
                continue;
            }
            if (!firstOffset)
                firstOffset = stamp.offsetSeconds;
            else if (*firstOffset != stamp.offsetSeconds)
                offsetsDiffer = true;
        }
    }
    if (!firstOffset) {
        timeline.withoutOffset = 0; // no offset anywhere: plain fields, nothing counted as UTC
        return timeline;
    }
    timeline.toUtc = offsetsDiffer || timeline.withoutOffset > 0;
    timeline.labelOffset = timeline.toUtc ? 0 : *firstOffset;
    return timeline;
}

QString tooManyBins(const TimeBins &bins, SamplingRule rule, TimePoint earliest, TimePoint latest, qint64 maxBins)
{
    const QLocale locale(QLocale::English);
    return QStringLiteral("The time series from %1 to %2 in bins of %3 x %4 would need %5 bins, more than the %6 "
                          "that can be made. Choose a larger sampling frame.")
        .arg(TimeBins::labelText(earliest, std::nullopt), TimeBins::labelText(latest, std::nullopt))
        .arg(rule.multiple)
        .arg(SamplingRule::unitName(rule.unit), locale.toString(bins.count()), locale.toString(maxBins));
}

} // namespace

QString TimeSeries::labelText(qint64 index) const
{
    return TimeBins::labelText(bins->label(index), labelOffset);
}

double TimeSeries::labelSeconds(qint64 index) const
{
    return double(bins->label(index).time_since_epoch().count()) / 1000.0;
}

TimeSeries TimeSeries::compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups, const QString &column,
                               SamplingRule rule, qint64 maxBins)
{
    TimeSeries series;
    const DateTimeParser parser;
    std::vector<GroupValues> values;
    values.reserve(groups.size());
    for (const std::vector<PanelOutput> &outputs : groups) {
        values.push_back(readGroup(db, outputs, column, parser, series.message));
        series.groups.push_back(values.back().status);
        if (values.back().status == Status::Failed) {
            series.status = Status::Failed;
            Console::line(series.message);
            return series;
        }
    }
    const Timeline timeline = timelineOf(values);
    if (timeline.total == 0)
        return series; // no group has rows
    if (timeline.withoutOffset > 0)
        series.note = QStringLiteral("%1 of the %2 date/time values carry no UTC offset while others do; they were "
                                     "counted as UTC.")
                          .arg(timeline.withoutOffset)
                          .arg(timeline.total);

    TimePoint earliest = TimePoint::max();
    TimePoint latest = TimePoint::min();
    for (const GroupValues &group : values) {
        for (const Stamp &stamp : group.stamps) {
            const TimePoint point = timeline.pointOf(stamp);
            earliest = std::min(earliest, point);
            latest = std::max(latest, point);
        }
    }
    const TimeBins bins(rule, earliest, latest);
    if (bins.count() > maxBins) {
        series.status = Status::TooManyBins;
        series.message = tooManyBins(bins, rule, earliest, latest, maxBins);
        series.groups.assign(groups.size(), Status::TooManyBins);
        return series;
    }
    series.bins = bins;
    series.labelOffset = timeline.labelOffset;
    series.counts.resize(values.size());
    for (size_t g = 0; g < values.size(); ++g) {
        if (values[g].status != Status::Ok)
            continue;
        std::vector<qint64> &counts = series.counts[g];
        counts.assign(size_t(bins.count()), 0);
        for (const Stamp &stamp : values[g].stamps)
            ++counts[size_t(bins.binOf(timeline.pointOf(stamp)))];
    }
    return series;
}

TimeSeries TimeSeries::compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups, const QString &column,
                              const QString &rule)
{
    const std::optional<SamplingRule> sampling = SamplingRule::parse(rule);
    if (!sampling) {
        TimeSeries failed;
        failed.status = TimeSeries::Status::Failed;
        failed.message = QStringLiteral("Unknown sampling rule %1").arg(rule);
        Console::line(failed.message);
        return failed;
    }
    return TimeSeries::compute(db, groups, column, *sampling);
}
