// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class JobRunner;
class QProgressBar;
class QPushButton;
class QStatusBar;

/// The running job in the status bar: its title, a progress bar of rows done of the total (busy
/// while the total is unknown) and Cancel. While a job runs the controls that change what it reads
/// are disabled through `setInputsEnabled`.
class JobStatus : public QObject
{
    Q_OBJECT

public:
    JobStatus(JobRunner *jobs, QStatusBar *statusBar, std::function<void(bool)> setInputsEnabled);

private:
    void started(const QString &title);
    void progress(qint64 done, qint64 total);
    void finished(bool cancelled);

    JobRunner *m_jobs;
    QStatusBar *m_statusBar;
    std::function<void(bool)> m_setInputsEnabled;
    QProgressBar *m_bar = nullptr;    ///< the status bar's job progress
    QPushButton *m_cancel = nullptr;  ///< the status bar's Cancel of the running job
};
