// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobProgressDialog.h"

#include "WaitCursor.h"

#include <algorithm>

JobProgressDialog::JobProgressDialog(JobRunner *runner, const QString &label, QWidget *parent)
    : QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent)
{
    // The dialog deletes itself on close, so run() keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    // Reaching the maximum neither resets nor closes it; only the runner's finished signal does.
    setAutoReset(false);
    setAutoClose(false);
    // Short jobs end before the delay and never show the dialog.
    setMinimumDuration(300);
    setValue(0);
    connect(this, &QProgressDialog::canceled, runner, &JobRunner::cancel);
    connect(runner, &JobRunner::progress, this, [this](qint64 done, qint64 total) {
        // A job that cannot count yet shows a busy bar.
        if (total <= 0) {
            setRange(0, 0);
            return;
        }
        setRange(0, 1000);
        // Scaled to tenths of a percent in 64 bits: 250 of 1000 rows gives 250; a `done` above
        // `total` is clamped to 1000.
        setValue(int(std::min(done, total) * 1000 / total));
    });
    connect(runner, &JobRunner::finished, this, &QWidget::close);
}

bool JobProgressDialog::run(JobRunner *runner, const QString &connection, const QString &label, JobRunner::Work work,
                            JobRunner::Done done, QWidget *over)
{
    // With no runner the work runs here, synchronously, and done is called before returning.
    if (!runner) {
        const WaitCursor wait;
        JobRunner::runHere(connection, work, done);
        return true;
    }
    // A busy runner refuses, and then no dialog is made.
    if (!runner->start(label, std::move(work), std::move(done)))
        return false;
    if (over)
        new JobProgressDialog(runner, label, over);
    return true;
}
