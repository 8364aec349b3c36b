// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "database/JobRunner.h"
#include "exports/FilterReport.h"

class DBHelper;
class QToolBox;

/// Gathers the filter report of the chain as it stands: the panels' facts on the window's thread,
/// the counts as a job of its own (read only, so it runs beside the window's jobs), the result
/// handed back on the window's thread.
class FilterReportJob : public QObject
{
    Q_OBJECT

public:
    /// Told the report, or nothing when the job was cancelled.
    using Ready = std::function<void(const std::optional<FilterReport> &report)>;

    FilterReportJob(DBHelper *dBHelper, QObject *parent = nullptr);
    ~FilterReportJob() override;

    /// Starts gathering the report of `toolBox`'s chain; false while one is gathered.
    bool gather(const QToolBox *toolBox, Ready ready);
    /// Ends a running gathering; its Ready is told nothing.
    void cancel();
    bool isRunning() const { return m_runner.isRunning(); }
    /// Blocks until a running gathering has ended and its Ready has been told.
    void wait() { m_runner.wait(); }

    /// Gathers the report of `toolBox`'s chain and writes it as Markdown to `path` when done; a
    /// failure is told to `failed` with a sentence for the user. The job object deletes itself.
    static void writeInBackground(DBHelper *dBHelper, const QToolBox *toolBox, const QString &path, QObject *parent,
                                  std::function<void(const QString &message)> failed);

private:
    DBHelper *m_dBHelper;
    JobRunner m_runner;
};
