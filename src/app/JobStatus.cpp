// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobStatus.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

#include "database/JobRunner.h"

// Adds a progress bar and Cancel to the status bar, both hidden until JobRunner signals started.
// Its progress and finished signals then drive them, and Cancel goes straight to
// JobRunner::cancel. The window's inputs stay disabled from started to finished.
JobStatus::JobStatus(JobRunner *jobs, QStatusBar *statusBar, std::function<void(bool)> setInputsEnabled)
    : QObject(statusBar)
    , m_jobs(jobs)
    , m_statusBar(statusBar)
    , m_setInputsEnabled(std::move(setInputsEnabled))
{
    m_bar = new QProgressBar(statusBar);
    m_bar->setObjectName(QStringLiteral("progressBarJob"));
    m_bar->setMaximumWidth(220);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), statusBar);
    m_cancel->setObjectName(QStringLiteral("pushButtonJobCancel"));
    statusBar->addPermanentWidget(m_bar);
    statusBar->addPermanentWidget(m_cancel);
    m_bar->hide();
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, m_jobs, &JobRunner::cancel);
    connect(m_jobs, &JobRunner::started, this, &JobStatus::started);
    connect(m_jobs, &JobRunner::progress, this, &JobStatus::progress);
    connect(m_jobs, &JobRunner::finished, this, &JobStatus::finished);
}

void JobStatus::started(const QString &title)
{
    m_statusBar->showMessage(title);
    // A range of 0 to 0 shows a busy bar until a progress report gives a total.
    m_bar->setRange(0, 0);
    m_bar->show();
    m_cancel->show();
    m_setInputsEnabled(false);
}

void JobStatus::progress(qint64 done, qint64 total)
{
    // Rows done of the total; a job that cannot know its total yet shows a busy bar and the rows so far.
    if (total <= 0) {
        m_bar->setRange(0, 0);
        if (done > 0)
            m_statusBar->showMessage(QStringLiteral("%1 %2 rows").arg(m_jobs->title()).arg(done));
        return;
    }
    m_bar->setRange(0, 1000);
    // Scaled to 1000 steps, so 3 of 8 rows gives 375. The min keeps a count above the total at
    // 1000.
    m_bar->setValue(static_cast<int>(std::min<qint64>(done, total) * 1000 / total));
    m_bar->setFormat(QStringLiteral("%1 of %2").arg(done).arg(total));
}

void JobStatus::finished(bool cancelled)
{
    m_bar->hide();
    m_cancel->hide();
    m_setInputsEnabled(true);
    // Only a message that still starts with the job's title is replaced, so a newer message such
    // as a save confirmation stays.
    if (cancelled && m_statusBar->currentMessage().startsWith(m_jobs->title()))
        m_statusBar->showMessage(QStringLiteral("Cancelled"));
}
