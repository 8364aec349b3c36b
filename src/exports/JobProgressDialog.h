// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressDialog>

#include "database/JobRunner.h"

/// A window-modal progress dialog over an export dialog that stays open while its job runs (a
/// preview, or the forming before a save asks for its path): it follows the runner's rows done of
/// the total, its Cancel cancels the job, and it closes itself when the job ends. The main window's
/// own progress bar and Cancel sit behind the modal export dialog, out of reach.
class JobProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    /// Shown over `parent` (after a short delay) while the running job of `runner` lasts.
    JobProgressDialog(JobRunner *runner, const QString &label, QWidget *parent);

    /// Starts `work` as a job of `runner`, with a progress dialog over `over` when it is given (a
    /// modal window that stays open), or runs it here through `connection` under a wait cursor when
    /// there is no runner; false, with nothing run, when the runner has another job.
    static bool run(JobRunner *runner, const QString &connection, const QString &label, JobRunner::Work work,
                    JobRunner::Done done, QWidget *over = nullptr);
};
