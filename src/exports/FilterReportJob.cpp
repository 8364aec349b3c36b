// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterReportJob.h"

#include "exports/Pseudonymiser.h"

#include <QDir>
#include <QPointer>

#include "database/DBHelper.h"
#include "FilterReportPanels.h"

// The runner is built on the same DBHelper, so the counts run through a connection of its own
// rather than the window's.
FilterReportJob::FilterReportJob(DBHelper *dBHelper, QObject *parent)
    : QObject(parent)
    , m_dBHelper(dBHelper)
    , m_runner(dBHelper)
{
}

FilterReportJob::~FilterReportJob() = default;

bool FilterReportJob::gather(const QToolBox *toolBox, Ready ready)
{
    // One gathering per job at a time: a second call returns false and neither reads the panels
    // nor calls `ready`.
    if (m_runner.isRunning())
        return false;
    // The panels are read here, on the calling thread, from the tool box's widgets; the job's work
    // lambda gets only the copied list and the two table names.
    QList<FilterReport::Panel> panels = FilterReportPanels::fromToolBox(toolBox);
    // Where the exports pseudonymise, the report names no one either.
    FilterReport::pseudonymise(panels, Pseudonymiser::fromDatabase(m_dBHelper->database()));
    const QString input = m_dBHelper->inputTable();
    const QString filtered = m_dBHelper->filteredTable();
    // The work lambda fills this and the done lambda reads it; the shared_ptr keeps the slot alive
    // until both lambdas are gone, whichever goes last.
    auto result = std::make_shared<std::optional<FilterReport>>();
    return m_runner.start(
        QStringLiteral("Writing the filter report..."),
        [panels, input, filtered, result](JobContext &context) {
            *result = FilterReport::gather(panels, input, filtered, context.connection(), context.stopFlag());
        },
        [ready = std::move(ready), result](bool cancelled) {
            // A cancelled run hands on nullopt even if the work had already filled `result`.
            if (ready)
                ready(cancelled ? std::nullopt : *result);
        });
}

void FilterReportJob::cancel()
{
    m_runner.cancel();
}

void FilterReportJob::writeInBackground(DBHelper *dBHelper, const QToolBox *toolBox, const QString &path,
                                        QObject *parent, std::function<void(const QString &message)> failed)
{
    // The job hangs on `parent`, so it also goes when `parent` is deleted.
    auto *job = new FilterReportJob(dBHelper, parent);
    // If `parent` deleted the job before the report came in, `self` is null and no deleteLater is
    // asked of a deleted object.
    QPointer<FilterReportJob> self(job);
    const bool started = job->gather(toolBox, [self, path, failed](const std::optional<FilterReport> &report) {
        QString error;
        // A cancelled run (null report) writes nothing and tells `failed` nothing; `failed` may be
        // empty.
        if (report && !report->save(path, FilterReport::Format::Markdown, &error) && failed)
            failed(QStringLiteral("The filter report could not be written to %1 (%2).").arg(QDir::toNativeSeparators(path), error));
        if (self)
            self->deleteLater();
    });
    // A refused gathering never calls its Ready, so nothing else would delete the job.
    if (!started)
        job->deleteLater();
}
