// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterTokenStore.h"

#include "Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <qt5keychain/keychain.h>

namespace {

// The member names inside the JSON held by the files and the credential store.
const QString KeyName = QStringLiteral("access_token_key");
const QString SecretName = QStringLiteral("access_token_secret");
// The pair and the consumer secret are separate entries under the same service name.
const QString EntryName = QStringLiteral("twitter_access_token");
const QString ConsumerEntryName = QStringLiteral("twitter_consumer_secret");
const QString ConsumerSecretName = QStringLiteral("consumer_secret");

QString serviceName()
{
    const QString application = QCoreApplication::applicationName();
    // The application name is the keychain service. A fixed name is used when none is set, so the
    // entries are still found under one service.
    return application.isEmpty() ? QStringLiteral("Tavrick") : application;
}

} // namespace

TwitterTokenStore::TwitterTokenStore(QString keyFilePath, QString fallbackFilePath, QObject *parent)
    : QObject(parent)
    , m_keyFilePath(std::move(keyFilePath))
    , m_fallbackFilePath(std::move(fallbackFilePath))
{
}

QString TwitterTokenStore::defaultFallbackPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("twitter_access_token.json"));
}

void TwitterTokenStore::read(std::function<void(std::optional<Keys>)> done)
{
    // The job is parented to this store and deletes itself after finished.
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(EntryName);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this, job, done = std::move(done)] {
        std::optional<Keys> keys;
        // Only an error-free read is parsed. An entry that is invalid or incomplete gives no keys,
        // so it also falls back.
        if (job->error() == QKeychain::NoError)
            keys = keysFromJson(job->textData().toUtf8());
        // The fallback is the user-only file first, then the older key file. It is read
        // synchronously inside the handler.
        done(keys ? keys : readFiles());
    });
    job->start();
}

void TwitterTokenStore::write(const Keys &keys, std::function<void(bool stored)> done)
{
    // The pair is kept as compact JSON under EntryName, with the user-only file as the fallback
    // location.
    writeEntry(EntryName, m_fallbackFilePath, keysJson(keys), [done = std::move(done)](bool stored) {
        if (!stored)
            Console::line(QStringLiteral("The access token could not be stored."));
        done(stored);
    });
}

void TwitterTokenStore::forget(std::function<void(bool forgotten)> done)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName(), this);
    job->setKey(EntryName);
    job->setAutoDelete(true);
    // The job's error is not checked. The file is removed either way, and `done` reports only
    // whether it is gone.
    connect(job, &QKeychain::Job::finished, this, [this, done = std::move(done)] {
        QFile::remove(m_fallbackFilePath);
        done(!QFileInfo::exists(m_fallbackFilePath));
    });
    job->start();
}

QString TwitterTokenStore::consumerSecretFilePath() const
{
    // The secret's file sits in the folder of the pair's user-only file, or in the default
    // application-data folder when no path was given.
    const QString folder = m_fallbackFilePath.isEmpty() ? QFileInfo(defaultFallbackPath()).absolutePath()
                                                        : QFileInfo(m_fallbackFilePath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("twitter_consumer_secret.json"));
}

void TwitterTokenStore::loadConsumerSecret(TwitterApiSettings settings, QSettings *stored,
                                           std::function<void(TwitterApiSettings)> done)
{
    const QString file = consumerSecretFilePath();
    // With no secret in the settings, the stored one is read. A missing entry or JSON without
    // "consumer_secret" leaves it empty.
    if (settings.consumerSecret.isEmpty()) {
        readEntry(ConsumerEntryName, file, [settings, done = std::move(done)](const QByteArray &json) mutable {
            settings.consumerSecret = QJsonDocument::fromJson(json).object().value(ConsumerSecretName).toString();
            done(settings);
        });
        return;
    }
    // A secret that is present is written to the store, or to the user-only file if the store
    // fails.
    const QByteArray json = QJsonDocument(QJsonObject{{ConsumerSecretName, settings.consumerSecret}}).toJson(QJsonDocument::Compact);
    writeEntry(ConsumerEntryName, file, json, [settings, stored, done = std::move(done)](bool kept) {
        // The settings key is removed only once the secret is kept. With no QSettings passed, the
        // settings are left as they are.
        if (kept && stored) {
            // Kept safe now: the world-readable settings file no longer holds it.
            stored->remove(TwitterApiSettings::consumerSecretKey());
            // sync writes the removal to disk at once, rather than waiting for the QSettings
            // object to be destroyed.
            stored->sync();
            Console::line(QStringLiteral("The consumer secret was moved from the settings file %1 to the credential store.")
                              .arg(stored->fileName()));
        } else if (!kept) {
            Console::line(QStringLiteral("The consumer secret could not be stored safely; it stays in the settings file."));
        }
        // In every case `done` gets the settings with the secret from the settings file, whether
        // or not it was kept.
        done(settings);
    });
}

void TwitterTokenStore::readEntry(const QString &entry, const QString &file, std::function<void(QByteArray)> done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(entry);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, file, done = std::move(done)] {
        if (job->error() == QKeychain::NoError) {
            done(job->textData().toUtf8());
            return;
        }
        QFile stored(file);
        // Reading is capped at 64 KiB. A missing or unreadable file gives empty bytes, which
        // callers treat as absent.
        done(stored.open(QIODevice::ReadOnly) ? stored.read(64 * 1024) : QByteArray());
    });
    job->start();
}

void TwitterTokenStore::writeEntry(const QString &entry, const QString &file, const QByteArray &json,
                                   std::function<void(bool)> done)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName(), this);
    job->setKey(entry);
    job->setTextData(QString::fromUtf8(json));
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [job, file, json, done = std::move(done)] {
        if (job->error() == QKeychain::NoError) {
            // The store holds it now; no copy stays on disk.
            QFile::remove(file);
            done(true);
            return;
        }
        QString error;
        // The store failed, so the text goes to a file only its owner can read and write.
        const bool stored = writeUserOnlyText(file, json, &error);
        if (!stored)
            Console::line(QStringLiteral("%1 could not be stored: %2").arg(QFileInfo(file).fileName(), error));
        done(stored);
    });
    job->start();
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::readFiles() const
{
    // The user-only file takes precedence over the older key file.
    if (std::optional<Keys> keys = readKeysFile(m_fallbackFilePath))
        return keys;
    return readKeysFile(m_keyFilePath);
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::readKeysFile(const QString &path)
{
    QFile file(path);
    // An empty path means no file, so no open is attempted.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading is capped at 64 KiB, and keysFromJson refuses incomplete or invalid text.
    return keysFromJson(file.read(64 * 1024));
}

bool TwitterTokenStore::writeUserOnlyFile(const QString &path, const Keys &keys, QString *error)
{
    return writeUserOnlyText(path, keysJson(keys), error);
}

bool TwitterTokenStore::writeUserOnlyText(const QString &path, const QByteArray &json, QString *error)
{
    // Missing parent folders are created first. A failure here surfaces at the open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Emptied first, made private next, and only then given the secret.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return false;
    }
    // A short write or a failed flush removes the file, so no partial secret stays on disk.
    if (file.write(json) != json.size() || !file.flush()) {
        *error = file.errorString();
        file.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

QByteArray TwitterTokenStore::keysJson(const Keys &keys)
{
    // Only the two members are written. Other entries of the map are dropped, and a missing member
    // becomes an empty string.
    const QJsonObject object{{KeyName, keys.value(KeyName)}, {SecretName, keys.value(SecretName)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::keysFromJson(const QByteArray &json)
{
    // Invalid JSON yields an empty object, so both members are empty and the result is none.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QString key = object.value(KeyName).toString();
    const QString secret = object.value(SecretName).toString();
    if (key.isEmpty() || secret.isEmpty())
        return std::nullopt;
    return Keys{{KeyName, key}, {SecretName, secret}};
}
