// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/JobRunner.h"

#include "database/DBHelper.h"
#include "database/SqlConnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <utility>

JobContext::JobContext(QString connection, const std::atomic<bool> &stop, std::atomic<qint64> &done,
                       std::atomic<qint64> &total)
    : m_connection(std::move(connection)), m_stop(stop), m_done(done), m_total(total)
{
}

JobRunner::JobRunner(DBHelper *dBHelper, QObject *parent)
    : QObject(parent), m_dBHelper(dBHelper)
{
    // Often enough for a moving bar, rarely enough to cost the window nothing.
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &JobRunner::pollProgress);
}

JobRunner::~JobRunner()
{
    if (m_thread) {
        m_stop.store(true);
        m_thread->wait();
    }
}

bool JobRunner::start(const QString &title, Work work, Done done)
{
    if (m_running)
        return false;
    if (m_thread)
        m_thread->wait();
    m_title = title;
    m_whenDone = std::move(done);
    m_running = true;
    m_stop.store(false);
    m_done.store(0);
    m_total.store(0);
    const QString path = m_dBHelper->databasePath();
    m_thread.reset(QThread::create([this, path, work = std::move(work)] {
        {
            SqlConnection connection(path, QStringLiteral("job"));
            JobContext context(connection.name(), m_stop, m_done, m_total);
            work(context);
        }
        // Queued to this object: a runner destroyed first takes the report with it.
        QMetaObject::invokeMethod(this, &JobRunner::threadEnded, Qt::QueuedConnection);
    }));
    m_thread->start();
    m_poll.start();
    emit started(title);
    emit progress(0, 0);
    return true;
}

void JobRunner::cancel()
{
    if (m_running)
        m_stop.store(true);
}

void JobRunner::wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void JobRunner::pollProgress()
{
    if (m_running)
        emit progress(m_done.load(std::memory_order_relaxed), m_total.load(std::memory_order_relaxed));
}

void JobRunner::threadEnded()
{
    if (!m_running)
        return;
    m_thread->wait();
    m_poll.stop();
    pollProgress();
    m_running = false;
    const bool cancelled = m_stop.load();
    const Done done = std::exchange(m_whenDone, Done());
    // The window takes down its progress first, so what `done` shows or starts (a message, a
    // question, the next job) meets an idle runner.
    emit finished(cancelled);
    if (done)
        done(cancelled);
}

void JobRunner::runHere(const QString &connection, const Work &work, const Done &done)
{
    const std::atomic<bool> stop{false};
    std::atomic<qint64> rows{0};
    std::atomic<qint64> total{0};
    JobContext context(connection, stop, rows, total);
    work(context);
    if (done)
        done(false);
}
