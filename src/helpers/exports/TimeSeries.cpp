// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/TimeSeries.h"

#include "Console.h"
#include "NumberText.h"
#include "dates/DateTimeCell.h"
#include "dates/DateTimeParser.h"
#include "database/DBHelper.h"
#include "database/JobRunner.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <string>

using namespace std::chrono;

namespace {

// A value as read: its calendar fields on the offset-free timeline, and its offset if any.
struct Stamp {
    qint64 fieldsMs;
    qint32 offsetSeconds;
    bool hasOffset;

    qint64 utcMs() const { return hasOffset ? fieldsMs - qint64(offsetSeconds) * 1000 : fieldsMs; }
};

// How the values of all groups go onto one timeline, learnt in a first pass over them: the values
// themselves are not kept, so memory does not grow with the group.
struct Timeline {
    bool toUtc = false;               ///< offsets differ, or some values have none
    std::optional<int> labelOffset;
    qint64 withoutOffset = 0;         ///< values counted as UTC though they had no offset
    qint64 total = 0;
    std::optional<int> firstOffset;
    bool offsetsDiffer = false;
    qint64 fieldsMin = std::numeric_limits<qint64>::max();
    qint64 fieldsMax = std::numeric_limits<qint64>::min();
    qint64 utcMin = std::numeric_limits<qint64>::max();
    qint64 utcMax = std::numeric_limits<qint64>::min();

    void add(const Stamp &stamp)
    {
        ++total;
        fieldsMin = std::min(fieldsMin, stamp.fieldsMs);
        fieldsMax = std::max(fieldsMax, stamp.fieldsMs);
        utcMin = std::min(utcMin, stamp.utcMs());
        utcMax = std::max(utcMax, stamp.utcMs());
        if (!stamp.hasOffset)
            ++withoutOffset;
        else if (!firstOffset)
            firstOffset = stamp.offsetSeconds;
        else if (*firstOffset != stamp.offsetSeconds)
            offsetsDiffer = true;
    }

    // Once every value has been seen.
    void settle()
    {
        if (!firstOffset) {
            withoutOffset = 0; // no offset anywhere: plain fields, nothing counted as UTC
            return;
        }
        toUtc = offsetsDiffer || withoutOffset > 0;
        labelOffset = toUtc ? 0 : *firstOffset;
    }

    TimePoint earliest() const { return TimePoint{milliseconds{toUtc ? utcMin : fieldsMin}}; }
    TimePoint latest() const { return TimePoint{milliseconds{toUtc ? utcMax : fieldsMax}}; }

    TimePoint pointOf(const Stamp &stamp) const
    {
        return TimePoint{milliseconds{toUtc ? stamp.utcMs() : stamp.fieldsMs}};
    }
};

qint64 floorDivide(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The grid on which values are counted in the single pass: the unit's own width below a day (each
// divides a day, so the bins' edges after any midnight lie on it), else whole days (calendar edges
// and day bins depend on the day alone).
qint64 gridMs(SamplingUnit unit)
{
    switch (unit) {
    case SamplingUnit::Hour: return 3600000;
    case SamplingUnit::Minute: return 60000;
    case SamplingUnit::Second: return 1000;
    case SamplingUnit::Millisecond: return 1;
    default: return 86400000;
    }
}

// Counts per grid step of one group on one reading of the offsets, in a window that grows to hold
// every step seen as long as the shared budget allows; past it, the counts are given up.
class StepCounts
{
public:
    bool add(qint64 step, size_t &budgetLeft)
    {
        if (m_counts.empty() || step < m_first || step >= m_first + qint64(m_counts.size())) {
            if (!widen(step, budgetLeft))
                return false;
        }
        ++m_counts[size_t(step - m_first)];
        return true;
    }
    template <typename Visit>
    void forEach(const Visit &visit) const
    {
        for (size_t i = 0; i < m_counts.size(); ++i) {
            if (m_counts[i] != 0)
                visit(m_first + qint64(i), m_counts[i]);
        }
    }
    void release() { std::vector<qint64>().swap(m_counts); }

private:
    bool widen(qint64 step, size_t &budgetLeft)
    {
        const qint64 low = m_counts.empty() ? step : std::min(step, m_first);
        const qint64 high = m_counts.empty() ? step : std::max(step, m_first + qint64(m_counts.size()) - 1);
        const quint64 needed = quint64(high - low) + 1;
        const size_t have = m_counts.size();
        if (needed > quint64(budgetLeft) + have)
            return false;
        // Room to spare on the side that grew, so that values arriving in order widen it rarely.
        const size_t size = size_t(std::min<quint64>(std::max<quint64>(needed, 2 * quint64(have)), quint64(budgetLeft) + have));
        const qint64 first = step < m_first || m_counts.empty() ? high - qint64(size) + 1 : low;
        std::vector<qint64> counts(size, 0);
        for (size_t i = 0; i < have; ++i)
            counts[size_t(m_first + qint64(i) - first)] = m_counts[i];
        budgetLeft -= size - have;
        m_counts.swap(counts);
        m_first = first;
        return true;
    }

    qint64 m_first = 0;
    std::vector<qint64> m_counts;
};

size_t g_stepBudget = TimeSeries::kDefaultStepBudget;

// Reads every value of a group's rows and hands each date/time to `visit`.
// A raised stop flag ends the scan as Cancelled; rows read go to the job's counter now and then.
template <typename Visit>
TimeSeries::Status scanGroup(FilterGroupRows &rows, const QString &column, const DateTimeParser &parser, QString &message,
                             JobContext *job, const Visit &visit)
{
    CellRow row;
    ParsedDateTime parsed;
    qint64 rowCount = 0;
    qint64 valueCount = 0;
    QString why;
    const qint64 doneBefore = job ? job->doneCounter().load(std::memory_order_relaxed) : 0;
    while (rows.next(row)) {
        ++rowCount;
        if (job && (rowCount & 4095) == 0) {
            job->setDone(doneBefore + rowCount);
            if (job->stopped())
                return TimeSeries::Status::Cancelled;
        }
        switch (DateTimeCell::read(row[0], parser, parsed, &why)) {
        case DateTimeCell::Kind::Empty: break;
        case DateTimeCell::Kind::Value:
            ++valueCount;
            visit(Stamp{parsed.localFields().time_since_epoch().count(), parsed.offsetSeconds, parsed.hasOffset});
            break;
        case DateTimeCell::Kind::Unreadable:
            message = QStringLiteral("The value \"%1\" of column %2 is no date/time: %3")
                          .arg(row[0].kind == CellValue::Kind::Real ? realQText(row[0].real) : QString::fromStdString(row[0].text),
                               column, why);
            return TimeSeries::Status::Failed;
        }
    }
    if (job) {
        job->setDone(doneBefore + rowCount);
        if (job->stopped())
            return TimeSeries::Status::Cancelled;
    }
    if (rows.hasError()) {
        message = QStringLiteral("Reading column %1 failed: %2").arg(column, rows.errorString());
        return TimeSeries::Status::Failed;
    }
    if (rowCount == 0)
        return TimeSeries::Status::NoRows;
    if (valueCount == 0) {
        message = QStringLiteral("Every value of column %1 in the group is empty").arg(column);
        return TimeSeries::Status::Failed;
    }
    return TimeSeries::Status::Ok;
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

namespace {

TimeSeries cancelledSeries(size_t groups)
{
    TimeSeries series;
    series.status = TimeSeries::Status::Cancelled;
    series.groups.assign(groups, TimeSeries::Status::Cancelled);
    series.message = QStringLiteral("The time series was cancelled");
    return series;
}

} // namespace

TimeSeries TimeSeries::compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups, const QString &column,
                               SamplingRule rule, qint64 maxBins, JobContext *job)
{
    const QString connection = job ? job->connection() : QString();
    TimeSeries series;
    const DateTimeParser parser;
    // Each group formed and read once for the timeline, keeping no value but counts per step of the
    // grid on both readings of the offsets (which one holds is known only at the end), within a
    // budget; past the budget the counts go and the values are read a second time into their bins.
    Timeline timeline;
    const qint64 grid = gridMs(rule.unit);
    size_t budgetLeft = g_stepBudget;
    bool counted = budgetLeft > 0;
    std::vector<StepCounts> asFields(groups.size());
    std::vector<StepCounts> asUtc(groups.size());
    for (const std::vector<PanelOutput> &outputs : groups) {
        FilterGroupRows rows(db, outputs, {column}, connection);
        const size_t g = series.groups.size();
        const auto visit = [&](const Stamp &stamp) {
            timeline.add(stamp);
            if (counted
                && !(asFields[g].add(floorDivide(stamp.fieldsMs, grid), budgetLeft)
                     && asUtc[g].add(floorDivide(stamp.utcMs(), grid), budgetLeft))) {
                counted = false;
                for (size_t i = 0; i < groups.size(); ++i) {
                    asFields[i].release();
                    asUtc[i].release();
                }
            }
        };
        series.groups.push_back(scanGroup(rows, column, parser, series.message, job, visit));
        if (series.groups.back() == Status::Cancelled)
            return cancelledSeries(groups.size());
        if (series.groups.back() == Status::Failed) {
            series.status = Status::Failed;
            Console::line(series.message);
            return series;
        }
    }
    timeline.settle();
    // A second pass reads the same rows again: now the job knows its total.
    if (job)
        job->setTotal((counted ? 1 : 2) * job->doneCounter().load(std::memory_order_relaxed));
    if (timeline.total == 0)
        return series; // no group has rows
    if (timeline.withoutOffset > 0)
        series.note = QStringLiteral("%1 of the %2 date/time values carry no UTC offset while others do; they were "
                                     "counted as UTC.")
                          .arg(timeline.withoutOffset)
                          .arg(timeline.total);

    const TimeBins bins(rule, timeline.earliest(), timeline.latest());
    if (bins.count() > maxBins) {
        series.status = Status::TooManyBins;
        series.message = tooManyBins(bins, rule, timeline.earliest(), timeline.latest(), maxBins);
        series.groups.assign(groups.size(), Status::TooManyBins);
        return series;
    }
    series.bins = bins;
    series.labelOffset = timeline.labelOffset;
    series.counts.resize(groups.size());
    if (counted) {
        // Every value of a step falls into the bin of the step's start.
        qint64 outside = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (series.groups[g] != Status::Ok)
                continue;
            std::vector<qint64> &counts = series.counts[g];
            counts.assign(size_t(bins.count()), 0);
            (timeline.toUtc ? asUtc : asFields)[g].forEach([&](qint64 step, qint64 count) {
                const qint64 index = bins.binOf(TimePoint{milliseconds{step * grid}});
                if (index >= 0 && index < qint64(counts.size()))
                    counts[size_t(index)] += count;
                else
                    outside += count;
            });
        }
        if (outside == 0)
            return series;
        // Not expected: the values are binned one by one instead.
        if (job)
            job->setTotal(2 * job->doneCounter().load(std::memory_order_relaxed));
    }
    // Second pass: the values binned as they are read; forming a group writes nothing, so each group's
    // keys are simply read again.
    for (size_t g = groups.size(); g-- > 0;) {
        if (series.groups[g] != Status::Ok)
            continue;
        std::vector<qint64> &counts = series.counts[g];
        counts.assign(size_t(bins.count()), 0);
        qint64 outside = 0;
        const auto bin = [&](const Stamp &stamp) {
            const qint64 index = bins.binOf(timeline.pointOf(stamp));
            if (index >= 0 && index < qint64(counts.size()))
                ++counts[size_t(index)];
            else
                ++outside;
        };
        QString message;
        Status status = Status::Ok;
        {
            FilterGroupRows rows(db, groups[g], {column}, connection);
            status = scanGroup(rows, column, parser, message, job, bin);
        }
        if (status == Status::Cancelled)
            return cancelledSeries(groups.size());
        // The rows changed between the passes: the series would not add up.
        if (status != Status::Ok || outside > 0) {
            series.status = Status::Failed;
            series.message = message.isEmpty() ? QStringLiteral("The rows of the group changed while the time series was made")
                                               : message;
            series.groups[g] = Status::Failed;
            series.counts.clear();
            series.bins.reset();
            Console::line(series.message);
            return series;
        }
    }
    return series;
}

void TimeSeries::setStepBudget(size_t steps)
{
    g_stepBudget = steps;
}

TimeSeries TimeSeries::compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups, const QString &column,
                              const QString &rule, JobContext *job)
{
    const std::optional<SamplingRule> sampling = SamplingRule::parse(rule);
    if (!sampling) {
        TimeSeries failed;
        failed.status = TimeSeries::Status::Failed;
        failed.message = QStringLiteral("Unknown sampling rule %1").arg(rule);
        Console::line(failed.message);
        return failed;
    }
    return TimeSeries::compute(db, groups, column, *sampling, kMaxBins, job);
}
