// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "database/Pager.h"

class DBHelper;
class QSqlQueryModel;

/// The include list of an include filter: a table of chosen values of the filter column, each with
/// the number of filter-table rows that held it when it was added, shown in pages. The filter passes
/// the input rows of the last search whose value, or one of whose list items, is in the list.
///
/// Every operation runs on the GUI thread through the helper's connection; a search running at the
/// same time is met only through the committed rows of the filter table. Each change is one write
/// through the helper's write gate (WriteTransaction): a refused one changes nothing.
class IncludeList
{
public:
    /// A list for the column `dataType` of the helper's input table.
    IncludeList(DBHelper *dBHelper, const QString &dataType);

    /// Makes a new table name ("b" and a time-based UUID) and creates the table, temporary when `temp`.
    bool create(bool temp);
    /// Takes over the existing table `tableName` (checked by the caller), dropping the one made
    /// before; false when the database refuses the drop.
    bool adopt(const QString &tableName);

    /// Puts every value of `filterTable` with its count into the list, emptying it first when `reset`.
    qint64 addAll(const QString &filterTable, bool reset);
    /// Adds those of `values` that `filterTable` holds and the list does not, each with its count;
    /// empties the list first when `reset`. Values match by their type: 7 is not "7".
    qint64 add(const QString &filterTable, const QVariantList &values, bool reset);
    /// The listed values in the order they were added (by key), with their stored types.
    QVariantList values() const;
    /// Removes the rows with the given keys, or every row when there are none.
    qint64 remove(const QVariantList &keys);
    /// Counts the rows, stores the count and returns it; keeps the stored count when it cannot.
    qint64 countRows();
    /// Loads one page ("first", "previous", "next"; anything else keeps the offset) and returns its
    /// label: "0" for an empty list, else the offset plus 1, even past the last row.
    QString showPage(const QString &nav, int limit);
    /// Appends to `tempResults`, once each and as loaded, the input rows that `filterTable` kept
    /// with a listed value. Empties `tempResults` first when `clearTable`.
    void output(const QString &filterTable, bool clearTable);
    /// A select of the keys of the rows that `filterTable` kept with a listed value.
    QString keySelect(const QString &filterTable) const;

    /// The include table.
    QString tableName() const { return m_tableName; }
    /// Rows after the last change.
    qint64 rowsTotal() const { return m_pager.total(); }
    /// The offset of the current page.
    qint64 offset() const { return m_pager.offset(); }
    /// The model of the include list's page; the include view attaches to it.
    QSqlQueryModel *model() const;

private:
    void clear();
    void insertDistinct(const QString &filterTable, const QString &where);
    QString quotedColumn() const;

    QPointer<DBHelper> m_dBHelper;
    QString m_dataType;
    QString m_tableName;
    Pager m_pager;
};
