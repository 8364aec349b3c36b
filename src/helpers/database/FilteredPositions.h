// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QSqlDatabase;

/// The place of each filtered row, so that any page of the filtered table, in stored or shuffled
/// order, is read by looking up its few rows: a table of positions 1..N holding the keys in stored
/// order, written with the rows it numbers. A shuffled page maps its positions through a bijection
/// of 0..N-1 drawn from the seed (a Feistel network walked back into range), so a new seed needs no
/// new table and every row still shows exactly once over the pages. Paging by OFFSET, or sorting every
/// key by a random rank, reads the whole table for each page instead.
class FilteredPositions
{
public:
    /// The positions table of `table`.
    static QString tableName(const QString &table);
    /// Writes the positions of `table`'s rows, in key order, replacing any earlier ones; the caller
    /// holds the write (and the transaction the rows were written in). False when a statement fails.
    static bool write(const QSqlDatabase &db, const QString &table);
    /// True when `table`'s positions number exactly its `total` rows: the table is there, its last
    /// position is `total`, and its first and last keys are the table's smallest and largest.
    static bool usable(const QSqlDatabase &db, const QString &table, qint64 total);
    /// The statement of the page of `limit` rows from `offset` (0-based) of `total`, every column of
    /// `table` as stored, in stored order or, with `seed`, in that seed's shuffled order.
    static QString pageSelect(const QString &table, qint64 total, qint64 offset, int limit,
                              std::optional<quint64> seed);
    /// Where the row at `position` (0-based, below `total`) shows in the order of `seed`: a bijection
    /// of 0..total-1.
    static qint64 shuffled(qint64 position, qint64 total, quint64 seed);
};
