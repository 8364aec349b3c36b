// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/FileDigester.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <memory>

namespace {

// Shared by every digester; run checks it before each file, so turning it off during a load
// affects only the files not yet begun.
std::atomic<bool> s_enabled{true};

constexpr qint64 BlockSize = qint64(1) << 20;

struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

FileDigester::FileDigester(const QStringList &files, const std::atomic<bool> *stop)
    : m_files(files)
    , m_stop(stop)
{
    // The thread starts in the constructor, so every member run reads must be set up before this
    // point; m_thread is declared last, which ensures it.
    m_thread = std::thread([this] { run(); });
}

FileDigester::~FileDigester()
{
    // Raising the digester's own stop makes run and digest return at the next block boundary, so
    // the join below does not wait for the remaining files.
    m_ownStop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<FileDigester::Digest> FileDigester::results()
{
    // m_results is read only after the join, when run can no longer touch it; a second call finds
    // the thread unjoinable and returns the same vector.
    if (m_thread.joinable())
        m_thread.join();
    return m_results;
}

void FileDigester::setEnabled(bool enabled)
{
    s_enabled.store(enabled);
}

bool FileDigester::enabled()
{
    return s_enabled.load();
}

void FileDigester::run()
{
#ifdef Q_OS_LINUX
    // The load's reader and inserter come first; the digest takes what they leave of the cores.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
    for (const QString &file : m_files) {
        const bool stopped = m_ownStop.load() || (m_stop && m_stop->load());
        // A stopped or disabled file still gets an entry with its directory size and an empty
        // sha256, keeping one digest per file in order.
        if (stopped || !s_enabled.load()) {
            Digest sized;
            sized.path = file;
            const QFileInfo info(file);
            sized.size = info.exists() ? info.size() : -1;
            m_results.push_back(sized);
            continue;
        }
        m_results.push_back(digest(file, [this] { return m_ownStop.load() || (m_stop && m_stop->load()); }));
    }
}

FileDigester::Digest FileDigester::digest(const QString &path, const std::function<bool()> &stopped)
{
    Digest result;
    result.path = path;
    const QFileInfo info(path);
    result.size = info.exists() ? info.size() : -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return result;
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 size = 0;
    for (;;) {
        if (stopped && stopped())
            return result;
        const qint64 got = file.read(block.data(), BlockSize);
        // On a read error the digest stays empty and the size stays the directory's value.
        if (got < 0)
            return result;
        if (got == 0)
            break;
        size += got;
        if (EVP_DigestUpdate(context.get(), block.constData(), size_t(got)) != 1)
            return result;
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &length) != 1)
        return result;
    // The size read is the size digested, whatever the directory said a moment earlier.
    result.size = size;
    // SHA-256 yields 32 bytes, so this is 64 hex characters.
    result.sha256 = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(value), int(length)).toHex());
    return result;
}
