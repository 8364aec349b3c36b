// SPDX-License-Identifier: GPL-3.0-or-later
#include "collector/TwitterTokenStore.h"

#include "Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <qt5keychain/keychain.h>

namespace {

const QString KeyName = QStringLiteral("access_token_key");
const QString SecretName = QStringLiteral("access_token_secret");
const QString EntryName = QStringLiteral("twitter_access_token");

QString serviceName()
{
    const QString application = QCoreApplication::applicationName();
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
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(EntryName);
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this, job, done = std::move(done)] {
        std::optional<Keys> keys;
        if (job->error() == QKeychain::NoError)
            keys = keysFromJson(job->textData().toUtf8());
        done(keys ? keys : readFiles());
    });
    job->start();
}

void TwitterTokenStore::write(const Keys &keys, std::function<void(bool stored)> done)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName(), this);
    job->setKey(EntryName);
    job->setTextData(QString::fromUtf8(keysJson(keys)));
    job->setAutoDelete(true);
    connect(job, &QKeychain::Job::finished, this, [this, job, keys, done = std::move(done)] {
        if (job->error() == QKeychain::NoError) {
            // The store holds the pair now; no copy stays on disk.
            QFile::remove(m_fallbackFilePath);
            done(true);
            return;
        }
        QString error;
        const bool stored = writeUserOnlyFile(m_fallbackFilePath, keys, &error);
        if (!stored)
            Console::line(QStringLiteral("The access token could not be stored: %1").arg(error));
        done(stored);
    });
    job->start();
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::readFiles() const
{
    if (std::optional<Keys> keys = readKeysFile(m_fallbackFilePath))
        return keys;
    return readKeysFile(m_keyFilePath);
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::readKeysFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return keysFromJson(file.read(64 * 1024));
}

bool TwitterTokenStore::writeUserOnlyFile(const QString &path, const Keys &keys, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Emptied first, made private next, and only then given the secret.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray json = keysJson(keys);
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
    const QJsonObject object{{KeyName, keys.value(KeyName)}, {SecretName, keys.value(SecretName)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TwitterTokenStore::Keys> TwitterTokenStore::keysFromJson(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QString key = object.value(KeyName).toString();
    const QString secret = object.value(SecretName).toString();
    if (key.isEmpty() || secret.isEmpty())
        return std::nullopt;
    return Keys{{KeyName, key}, {SecretName, secret}};
}
