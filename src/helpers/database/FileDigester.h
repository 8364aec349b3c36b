// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/// Size and SHA-256 of a load's input files, computed on a thread of its own while the load reads
/// them, so the description of a load names exactly the bytes it came from. The files are read in
/// large blocks straight from the page cache the load's readers fill; the digest is OpenSSL's, which
/// uses the processor's SHA instructions (Qt's own SHA-256 is several times slower).
class FileDigester
{
public:
    struct Digest {
        QString path;
        qint64 size = -1;  ///< -1 when the file could not be found
        QString sha256;    ///< lower-case hexadecimal; empty when not read to its end
    };

    /// Starts digesting `files` in order; a raised `stop` ends it early (files not finished get no
    /// digest).
    FileDigester(const QStringList &files, const std::atomic<bool> *stop);
    /// Stops and waits.
    ~FileDigester();
    FileDigester(const FileDigester &) = delete;
    FileDigester &operator=(const FileDigester &) = delete;

    /// Waits for the thread and hands over one digest per file, in the given order.
    std::vector<Digest> results();

    /// Size and SHA-256 of one file, read in blocks; gives up (no digest) once `stopped` says so.
    static Digest digest(const QString &path, const std::function<bool()> &stopped = {});

    /// Loads digest their files unless turned off (benchmarks compare loads with and without).
    static void setEnabled(bool enabled);
    static bool enabled();

private:
    void run();

    QStringList m_files;
    const std::atomic<bool> *m_stop;
    std::atomic<bool> m_ownStop{false};
    std::vector<Digest> m_results;
    std::thread m_thread;
};
