// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class DBHelper;
class QThread;

/// What a job sees while it runs on the runner's thread: its own connection to the working file,
/// the stop flag that Cancel raises, and counters for its progress (rows done of a total; a total
/// of 0 means unknown).
class JobContext
{
public:
    JobContext(QString connection, const std::atomic<bool> &stop, std::atomic<qint64> &done,
               std::atomic<qint64> &total);

    /// The job's own connection; valid on the job's thread only.
    QString connection() const { return m_connection; }
    /// The stop flag, for the loops and statements that check it.
    const std::atomic<bool> *stopFlag() const { return &m_stop; }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
    void setTotal(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) { m_done.store(done, std::memory_order_relaxed); }
    /// A counter the job's loop may advance itself.
    std::atomic<qint64> &doneCounter() { return m_done; }

private:
    QString m_connection;
    const std::atomic<bool> &m_stop;
    std::atomic<qint64> &m_done;
    std::atomic<qint64> &m_total;
};

/// Runs one long piece of work at a time (Apply, forming a group's rows, writing an export) on a
/// thread of its own, with a connection of its own to the working file, so the window's thread only
/// gathers the inputs, shows progress and shows the result. Writes go through the helper's write
/// gate as every write does. Progress is polled from the job's counters a few times a second and
/// sent as progress(); the end comes as finished() by the runner's own queue, so a runner that is
/// gone delivers nothing. The work function keeps its result in state it shares with its caller,
/// which reads it on finished().
class JobRunner : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void(JobContext &context)>;
    /// Told on the runner's thread when the job has ended, right after finished(): whether it was
    /// cancelled. It may start the next job.
    using Done = std::function<void(bool cancelled)>;

    explicit JobRunner(DBHelper *dBHelper, QObject *parent = nullptr);
    /// Cancels a running job and waits for it.
    ~JobRunner() override;

    /// Starts `work` under `title`, `done` to be told of its end; false (and nothing started)
    /// while another job runs.
    bool start(const QString &title, Work work, Done done = {});
    /// Raises the running job's stop flag; the job ends at its next check and finished() says
    /// it was cancelled.
    void cancel();
    /// True from start() until finished() has been sent.
    bool isRunning() const { return m_running; }
    /// The title of the running job.
    QString title() const { return m_title; }
    /// Blocks until the running job has ended and sends its finished() now.
    void wait();
    /// Runs `work` at once on the calling thread through `connection` (a connection of that
    /// thread), then tells `done`: for callers without a runner (tests, benchmarks).
    static void runHere(const QString &connection, const Work &work, const Done &done = {});

signals:
    /// A job has started.
    void started(const QString &title);
    /// Rows done of the total (0: unknown), a few times a second while the job runs.
    void progress(qint64 done, qint64 total);
    /// The job has ended; `cancelled` when its stop flag was raised before its end.
    void finished(bool cancelled);

private:
    void pollProgress();
    void threadEnded();

    DBHelper *m_dBHelper;
    std::unique_ptr<QThread> m_thread;
    QTimer m_poll;
    QString m_title;
    Done m_whenDone;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
};
