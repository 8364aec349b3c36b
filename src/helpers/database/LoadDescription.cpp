// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/LoadDescription.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "Console.h"

namespace {

// An empty name stands for Qt's default connection. The second argument, false, asks Qt not to
// open it, so the connection must already be open.
QSqlDatabase databaseFor(const QString &connection)
{
    return QSqlDatabase::database(connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection,
                                  false);
}

// Prepares `statement`, binds `values` to its ? marks in order, and runs it. A failed exec writes
// the database's error to the console. A failed prepare returns false without a line.
bool run(QSqlQuery &query, const QString &statement, const QVariantList &values = {})
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    Console::line(QStringLiteral("The load's description could not be written: %1").arg(query.lastError().text()));
    return false;
}

} // namespace

// The load's files come first, in their order, then each path the report left out that is not
// already among them. That way a file skipped before loading still gets a row. For example, files
// [a, b] with [b, c] left out give [a, b, c].
QStringList LoadDescription::filesOf(const DBHelper::Load &load)
{
    QStringList files = load.files;
    for (const QString &left : load.report.pathsLeftOut()) {
        if (!files.contains(left))
            files << left;
    }
    return files;
}

// A "json" load is named "jsonl". An excel load takes the lowercased suffix of its first file, so
// "Book.XLSX" gives "xlsx". Any other format, or excel with no files, keeps the loader's name.
QString LoadDescription::formatName(const QString &loaderFormat, const QStringList &files)
{
    if (loaderFormat == QLatin1String("json"))
        return QStringLiteral("jsonl");
    if (loaderFormat == QLatin1String("excel") && !files.isEmpty())
        return QFileInfo(files.constFirst()).suffix().toLower();
    return loaderFormat;
}

// Builds one File for each path of filesOf(), numbered from 1 in that order. loadedAt is the time
// of this call, in UTC.
LoadDescription LoadDescription::of(const DBHelper::Load &load, const std::vector<FileDigester::Digest> &digests)
{
    LoadDescription description;
    const QStringList paths = filesOf(load);
    description.format = formatName(load.format, paths);
    description.fields = load.headers;
    description.loadedAt = QDateTime::currentDateTimeUtc();
    for (const QString &path : paths) {
        File file;
        file.position = int(description.files.size()) + 1;
        file.path = path;
        file.name = QFileInfo(path).fileName();
        // The first digest whose path matches gives the file's size and hash.
        for (const FileDigester::Digest &digest : digests) {
            if (digest.path == path) {
                file.size = digest.size;
                file.sha256 = digest.sha256;
                break;
            }
        }
        // With no matching digest, the size is read from disk if the file is still there.
        // Otherwise it stays negative, and write() stores it as NULL.
        if (file.size < 0 && QFileInfo::exists(path))
            file.size = QFileInfo(path).size();
        file.rowsLoaded = load.report.rowsLoaded(path);
        file.rowsLeftOut = load.report.leftOutCount(path);
        file.leftOutReasons = load.report.reasonsFor(path);
        description.files.append(file);
    }
    return description;
}

bool LoadDescription::write(const QString &connection) const
{
    QSqlDatabase db = databaseFor(connection);
    QSqlQuery query(db);
    // A savepoint can sit inside a transaction the caller already holds. fail() rolls back to it
    // and releases it, so a failed write leaves both tables as they were before this call.
    if (!run(query, QStringLiteral("SAVEPOINT load_description")))
        return false;
    const auto fail = [&query] {
        run(query, QStringLiteral("ROLLBACK TO load_description"));
        run(query, QStringLiteral("RELEASE load_description"));
        return false;
    };
    // Both tables are dropped and created again, so each write replaces the whole earlier
    // description rather than adding to it.
    if (!run(query, QStringLiteral("DROP TABLE IF EXISTS load_files"))
        || !run(query, QStringLiteral("DROP TABLE IF EXISTS load_settings"))
        || !run(query, QStringLiteral("CREATE TABLE load_files (position INTEGER, name TEXT, path TEXT, size INTEGER, "
                                      "sha256 TEXT, rows_loaded INTEGER, rows_left_out INTEGER, left_out_reasons TEXT)"))
        || !run(query, QStringLiteral("CREATE TABLE load_settings (key TEXT PRIMARY KEY, value TEXT)")))
        return fail();
    for (const File &file : files) {
        // An unknown size or hash is bound as SQL NULL. Reasons are always bound as text, an empty
        // string when there are none.
        const QVariantList values{file.position,
                                  file.name,
                                  file.path,
                                  file.size >= 0 ? QVariant(file.size) : QVariant(),
                                  file.sha256.isEmpty() ? QVariant() : QVariant(file.sha256),
                                  file.rowsLoaded,
                                  file.rowsLeftOut,
                                  file.leftOutReasons.isEmpty() ? QStringLiteral("") : file.leftOutReasons};
        if (!run(query, QStringLiteral("INSERT INTO load_files VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), values))
            return fail();
    }
    // The field names are kept as one compact JSON array, for example ["id","name"]; read() parses
    // it back.
    const QString fieldsText =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(fields)).toJson(QJsonDocument::Compact));
    const QList<QPair<QString, QString>> settings{
        {QStringLiteral("format"), format},
        {QStringLiteral("fields"), fieldsText},
        {QStringLiteral("loaded_at"), loadedAt.toString(Qt::ISODate)}};
    for (const auto &setting : settings) {
        if (!run(query, QStringLiteral("INSERT INTO load_settings (key, value) VALUES (?, ?)"),
                 {setting.first, setting.second}))
            return fail();
    }
    // RELEASE ends the savepoint and keeps its writes. If RELEASE fails, fail() rolls back and the
    // call returns false.
    return run(query, QStringLiteral("RELEASE load_description")) || fail();
}

// Reads back what write() stored, files in position order. If a table is missing or its query
// fails, that part keeps its defaults. A NULL size reads as -1, and unknown setting keys are
// ignored.
LoadDescription LoadDescription::read(const QString &connection)
{
    LoadDescription description;
    QSqlDatabase db = databaseFor(connection);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("SELECT position, name, path, size, sha256, rows_loaded, rows_left_out, "
                                  "left_out_reasons FROM load_files ORDER BY position"))) {
        while (query.next()) {
            File file;
            file.position = query.value(0).toInt();
            file.name = query.value(1).toString();
            file.path = query.value(2).toString();
            file.size = query.value(3).isNull() ? -1 : query.value(3).toLongLong();
            file.sha256 = query.value(4).toString();
            file.rowsLoaded = query.value(5).toLongLong();
            file.rowsLeftOut = query.value(6).toLongLong();
            file.leftOutReasons = query.value(7).toString();
            description.files.append(file);
        }
    }
    if (query.exec(QStringLiteral("SELECT key, value FROM load_settings"))) {
        while (query.next()) {
            const QString key = query.value(0).toString();
            const QString value = query.value(1).toString();
            if (key == QLatin1String("format")) {
                description.format = value;
            } else if (key == QLatin1String("loaded_at")) {
                description.loadedAt = QDateTime::fromString(value, Qt::ISODate);
            } else if (key == QLatin1String("fields")) {
                // A value that does not parse as a JSON array gives an empty array, so no fields
                // are added.
                for (const QJsonValue &field : QJsonDocument::fromJson(value.toUtf8()).array())
                    description.fields << field.toString();
            }
        }
    }
    return description;
}
