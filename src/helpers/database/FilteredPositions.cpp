// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/FilteredPositions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <bit>

#include "database/SplitMix.h"
#include "database/SqlConnection.h"

namespace {

// One pass of a balanced Feistel network over 2 * halfBits bits: a bijection of 0..2^(2*halfBits)-1.
quint64 feistel(quint64 value, int halfBits, quint64 seed)
{
    const quint64 mask = (quint64(1) << halfBits) - 1;
    quint64 left = value >> halfBits;
    quint64 right = value & mask;
    for (quint64 round = 0; round < 4; ++round) {
        const quint64 next = left ^ (splitMix(seed ^ splitMix(right + (round << 56))) & mask);
        left = right;
        right = next;
    }
    return (left << halfBits) | right;
}

qint64 firstValue(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement) || !query.next() || query.value(0).isNull())
        return -1;
    return query.value(0).toLongLong();
}

} // namespace

QString FilteredPositions::tableName(const QString &table)
{
    return table + QStringLiteral("_positions");
}

bool FilteredPositions::write(const QSqlDatabase &db, const QString &table)
{
    const QString positions = SqlConnection::quote(tableName(table));
    QSqlQuery query(db);
    return query.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(positions))
           && query.exec(QStringLiteral("CREATE TABLE %1 (\"position\" INTEGER PRIMARY KEY, \"key\" INTEGER)").arg(positions))
           && query.exec(QStringLiteral("INSERT INTO %1 (\"key\") SELECT \"key\" FROM %2 ORDER BY \"key\"")
                             .arg(positions, SqlConnection::quote(table)));
}

bool FilteredPositions::usable(const QSqlDatabase &db, const QString &table, qint64 total)
{
    const QString positions = SqlConnection::quote(tableName(table));
    const QString rows = SqlConnection::quote(table);
    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    exists.addBindValue(tableName(table));
    if (!exists.exec() || !exists.next())
        return false;
    // Each a look-up at one end of a key: cheap at any size.
    const qint64 last = firstValue(db, QStringLiteral("SELECT MAX(\"position\") FROM %1").arg(positions));
    if (total == 0)
        return last < 0;
    if (last != total)
        return false;
    return firstValue(db, QStringLiteral("SELECT \"key\" FROM %1 WHERE \"position\" = 1").arg(positions))
               == firstValue(db, QStringLiteral("SELECT MIN(\"key\") FROM %1").arg(rows))
           && firstValue(db, QStringLiteral("SELECT \"key\" FROM %1 WHERE \"position\" = %2").arg(positions).arg(total))
                  == firstValue(db, QStringLiteral("SELECT MAX(\"key\") FROM %1").arg(rows));
}

qint64 FilteredPositions::shuffled(qint64 position, qint64 total, quint64 seed)
{
    if (total <= 1)
        return position;
    // The smallest even number of bits that holds every position: the walk back into range then
    // takes fewer than four steps on average.
    int bits = std::bit_width(quint64(total - 1));
    bits += bits % 2;
    quint64 value = quint64(position);
    do
        value = feistel(value, bits / 2, seed);
    while (value >= quint64(total));
    return qint64(value);
}

QString FilteredPositions::pageSelect(const QString &table, qint64 total, qint64 offset, int limit,
                                      std::optional<quint64> seed)
{
    const QString positions = SqlConnection::quote(tableName(table));
    const QString rows = SqlConnection::quote(table);
    const qint64 first = qMax<qint64>(offset, 0);
    const qint64 end = qMin<qint64>(total, first + qMax(limit, 0));
    if (!seed || end <= first)
        return QStringLiteral("SELECT f.* FROM %1 AS p CROSS JOIN %2 AS f ON f.\"key\" = p.\"key\" "
                              "WHERE p.\"position\" > %3 ORDER BY p.\"position\" LIMIT %4")
            .arg(positions, rows)
            .arg(first)
            .arg(qMax(limit, 0));
    // The page's positions in shown order; numbers of our own, written into the statement.
    QStringList values;
    values.reserve(qsizetype(end - first));
    for (qint64 i = first; i < end; ++i)
        values << QStringLiteral("(%1, %2)").arg(shuffled(i, total, *seed) + 1).arg(i);
    // CROSS JOIN keeps the page's few rows as the outer loop: two look-ups each, never a scan.
    return QStringLiteral("SELECT f.* FROM (VALUES %1) AS v CROSS JOIN %2 AS p ON p.\"position\" = v.column1 "
                          "CROSS JOIN %3 AS f ON f.\"key\" = p.\"key\" ORDER BY v.column2")
        .arg(values.join(QLatin1String(", ")), positions, rows);
}
