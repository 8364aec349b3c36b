// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dates/TimeBins.h"
#include "database/groups/FilterGroupRows.h"

#include <QString>
#include <QVector>

#include <optional>
#include <vector>

class DBHelper;
class JobContext;

/// Counts per time bin of the rows of one or more filter groups, all on one set of bins: the bins
/// of the rule from the earliest to the latest value of all groups, so that every count sits under
/// its own label (a group counts 0 where it has no rows).
///
/// Values are read with DateTimeCell. Values that share one UTC offset are binned and labelled in
/// it; values with different offsets are binned and labelled in UTC; values without offset beside
/// values with one are counted as UTC, and `note` says how many.
struct TimeSeries {
    enum class Status {
        Ok,          ///< the group has a series
        NoRows,      ///< the group has no rows: no series, and no failure
        Failed,      ///< a value could not be read, or every value of the group is empty
        TooManyBins, ///< the span and the rule would make more bins than the limit
        Cancelled    ///< the job's stop flag was raised: no series
    };

    /// More bins than this are refused before any is made (a year at milliseconds is 31 billion).
    static constexpr qint64 kMaxBins = 5000000;
    /// Unit steps counted while the values are read once, over all groups and both readings of
    /// their offsets (8 bytes each); a wider span reads every group a second time instead.
    static constexpr size_t kDefaultStepBudget = 2000000;
    /// Sets the step budget (tests); 0 always reads twice.
    static void setStepBudget(size_t steps);

    Status status = Status::Ok;     ///< Failed or TooManyBins when the computation stopped
    std::vector<Status> groups;     ///< per group in order, up to the one that failed
    QString message;                ///< why it stopped, for the console or (too many bins) the user
    QString note;                   ///< a warning that did not stop it
    std::optional<TimeBins> bins;   ///< none when no group has a series
    std::optional<int> labelOffset; ///< the offset labels carry, if the values had one
    std::vector<std::vector<qint64>> counts; ///< per group, one count per bin; empty without a series

    /// The number of bins.
    qint64 binCount() const { return bins ? bins->count() : 0; }
    /// The text form of bin `index`'s label.
    QString labelText(qint64 index) const;
    /// The label of bin `index` as seconds after 1970-01-01 of its fields (for a date axis).
    double labelSeconds(qint64 index) const;
    /// True when group `group` has a series.
    bool hasSeries(size_t group) const { return group < groups.size() && groups[group] == Status::Ok; }

    /// Forms each group's rows from the panels' kept keys, reads `column` and bins the values by
    /// `rule`. Stops at the first group whose values fail. With a `job`, it reads through the job's
    /// connection, counts the rows it reads and ends Cancelled once the job's stop flag is raised.
    static TimeSeries compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups,
                              const QString &column, SamplingRule rule, qint64 maxBins = kMaxBins,
                              JobContext *job = nullptr);
    /// The same by the text of a rule ("1D", "5H", ...); an unknown rule fails with a message.
    static TimeSeries compute(DBHelper &db, const std::vector<std::vector<PanelOutput>> &groups,
                              const QString &column, const QString &rule, JobContext *job = nullptr);
};
