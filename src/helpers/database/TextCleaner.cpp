// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/TextCleaner.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

#include "Console.h"
#include "Global.h"
#include "database/DBHelper.h"
#include "database/SqlConnection.h"
#include "database/WalCheckpointer.h"

TextCleaner::TextCleaner(DBHelper &helper, const QString &connection, bool hashtags, bool urls, bool handles)
    : m_helper(helper)
    , m_connection(connection)
    , m_hashtags(hashtags)
    , m_urls(urls)
    , m_handles(handles)
{
}

void TextCleaner::cleanTable(const QString &table, const QStringList &columns)
{
    for (const QString &column : columns) {
        // The match is case-sensitive: "full_text" and "tweet_body" are cleaned, "Text" is not.
        if (column.contains(QLatin1String("text")) || column.contains(QLatin1String("tweet")))
            cleanColumn(table, column);
    }
}

void TextCleaner::cleanColumn(const QString &table, const QString &column)
{
    // Keyset paging: each read takes the next `batch` rows after the last key seen, so no offset
    // is rescanned.
    const QString select = QStringLiteral("SELECT \"key\", %1 FROM %2 WHERE \"key\" > ? ORDER BY \"key\" LIMIT ?")
                               .arg(SqlConnection::quote(column), SqlConnection::quote(table));
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"key\" = ?")
                               .arg(SqlConnection::quote(table), SqlConnection::quote(column));
    // Keeps the LIMIT at one row or more, so a zero or negative setting still makes progress.
    const int batch = qMax(1, Global::General::TRANSACTION_MAX_SIZE);
    QSqlDatabase db = m_helper.connectionFor(m_connection);
    // Starts below any possible key, so the first read begins at the smallest one.
    qint64 lastKey = std::numeric_limits<qint64>::min();
    // Read in key order, a chunk at a time, each chunk whole before it is written, so that memory
    // stays bounded and no read runs over rows being rewritten. The writes go in batches of the
    // write gate: a search running meanwhile commits between them.
    WriteGate::Batches batches(m_helper.writeGate());
    // From here until the column is done, commits on this connection only count WAL pages, and
    // checkpoint() does the copying.
    WalCheckpointer checkpointer(SqlConnection::handle(db));
    for (;;) {
        QList<QPair<qint64, QVariant>> rows;
        QSqlQuery read = m_helper.executeQuery(select, {lastKey, batch}, m_connection);
        while (read.next())
            rows.append({read.value(0).toLongLong(), read.value(1)});
        // Ends the read statement before any write goes through the same connection.
        read.finish();
        if (rows.isEmpty())
            break;
        // The next chunk starts after this one's last key, whether or not any of its rows changed.
        lastKey = rows.constLast().first;
        QSqlQuery write(db);
        bool open = false;
        for (const auto &[key, value] : std::as_const(rows)) {
            const QVariant clean = cleaned(value, m_hashtags, m_urls, m_handles);
            // An unchanged value costs no write, no transaction and no gate.
            if (clean == value)
                continue;
            // Once the batch has had its time, it commits and gives the gate back so waiting
            // writers go first, then checkpoints outside the gate; the next changed row opens a
            // new batch.
            if (open && batches.due()) {
                write.finish();
                db.commit();
                open = false;
                batches.release();
                checkpointer.checkpoint();
            }
            if (!open) {
                // Failing here leaves the rest of the column untouched, but batches already
                // committed stay cleaned.
                if (!batches.next() || !db.transaction()) {
                    m_helper.reportRefusedWrite();
                    return;
                }
                write.prepare(update);
                open = true;
            }
            write.addBindValue(clean);
            write.addBindValue(key);
            // A failing row is only logged; the rest of the batch is still written and committed.
            if (!write.exec())
                Console::line(write.lastError().text());
        }
        if (open) {
            write.finish();
            db.commit();
        }
        batches.release();
        checkpointer.checkpoint();
        // A short chunk was the last one, which saves a final empty read.
        if (rows.size() < batch)
            break;
    }
}

QVariant TextCleaner::cleaned(const QVariant &value, bool hashtags, bool urls, bool handles)
{
    // Numbers, blobs and nulls come back unchanged, so a mixed column only has its text values
    // rewritten.
    if (value.isNull() || value.userType() != QMetaType::QString)
        return value;
    static const QRegularExpression hashtag(QStringLiteral("#[^\\s]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression url(QStringLiteral(
        "http[s]?://(?:[a-zA-Z]|[0-9]|[$-_@.&+]|[!*\\(\\),]|(?:%[0-9a-fA-F][0-9a-fA-F]))+"));
    static const QRegularExpression handle(QStringLiteral("@[^\\s]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = value.toString();
    // An invalid pattern is logged and removes nothing; its false return stops the chain below.
    const auto strip = [&text](const QRegularExpression &pattern) {
        if (!pattern.isValid()) {
            Console::line(pattern.errorString());
            return false;
        }
        text.remove(pattern);
        return true;
    };
    if ((hashtags && !strip(hashtag)) || (urls && !strip(url)) || (handles && !strip(handle)))
        return text.trimmed();
    return text.trimmed();
}
