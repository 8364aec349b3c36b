// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "database/groups/PanelOutput.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "database/Pager.h"
#include "dates/DateTimeParser.h"
#include "dates/ParsedDateTime.h"
#include "search/SearchMatcher.h"
#include "search/SearchPattern.h"

class DBHelper;
class FilterTablePopulation;
class RunningTally;
class WriteGate;
class IncludeList;
class QDateTime;
class QSqlQueryModel;
struct sqlite3;
struct sqlite3_stmt;

/// The query engine behind one filter panel, bound to one column of `input`. It owns the panel's
/// filter table (the input rows, or list items, that the last search kept), fills it by a search over
/// every input row, shows it as a paged frequency list, and appends its rows to `tempResults` when the
/// filter chain is applied.
///
/// A population runs in whatever thread calls it, on a connection of its own opened there; it never
/// touches the DBHelper connection and talks back only through signals. Every other operation belongs
/// to the GUI thread. Each batch a population commits adds its values to a running tally in memory,
/// from which the pages of a running search are read; once the population ends, its values are
/// counted and ranked into a table of rank, value and count, so that any page is read by rank,
/// however deep. Every write passes the helper's write gate.
class FilterFactory : public QObject
{
    Q_OBJECT

public:
    /// Binds the factory to the column `dataType` of the helper's input table; `parentTableName` is kept only.
    FilterFactory(DBHelper *dBHelper, const QString &dataType, const QString &parentTableName = QString(),
                  QObject *parent = nullptr);
    /// Leaves the tables in the working database; they go with the other tables at a reset.
    ~FilterFactory() override;

    /// Reads the column names of `input` in table order, `key` first.
    void set_input_col_names();
    /// Makes a new filter table (and its frequency table), temporary when `temp` is true; false when
    /// the database refuses it.
    bool create_unique_table(bool temp);
    /// The text search: fills the filter table with the rows (or list items) whose value passes, then
    /// ranks the frequency list and sends its size. A raised `stop` ends the search at once, within
    /// one batch, and nothing is sent: the search's tables are about to go.
    void populate_filter_table(const QList<SearchPattern> &regexSearchPatterns, const QString &regexSearchType,
                               const QString &searchLogic, bool reset, const std::atomic<bool> *stop = nullptr);
    /// How the next text searches fold the values they test (set before the search starts).
    void setAccentFolding(AccentFolding folding) { m_accentFolding = folding; }
    /// Sets the patterns, their type and the logic that parseValue and test_for_NOT apply.
    void setSearch(const QList<SearchPattern> &regexSearchPatterns, const QString &regexSearchType,
                   const QString &searchLogic);
    /// The value test of the text search, on the value's text form.
    bool parseValue(const QVariant &value, bool reset) const;
    /// The whole-list test: under NOT, false when one item fails the value test; true otherwise.
    bool test_for_NOT(const QVariantList &items, bool reset) const;

    /// The count search: keeps the rows whose count lies within the bounds (every count with
    /// `reset`) with its whole number in the filter column; sends the distinct total, then the
    /// largest whole number of a count in the column.
    void populate_filter_table_with_count(qint64 countMin, qint64 countMax, bool reset,
                                          const std::atomic<bool> *stop = nullptr);
    /// The count range test of the last count search's bounds: true with `reset`, false for a value
    /// that is not a count.
    bool parseCount(const QVariant &value, bool reset) const;
    /// The date search: keeps the rows whose date-time lies within the bounds, both included (every
    /// parsable one with `reset`). The bounds' fields are read as UTC when the first value has an offset.
    void populate_filter_table_with_date(const QDateTime &dateTimeFrom, const QDateTime &dateTimeTo, bool reset,
                                         const std::atomic<bool> *stop = nullptr);
    /// The date range test of the last date search's bounds: false for a value that does not parse
    /// or cannot be compared with them, else true with `reset`.
    bool parseDate(const QVariant &value, bool reset) const;
    /// The earliest and latest date-time of the filter column over all of `input`, as parsed; either
    /// is absent when no value parses. Reads through `connection` (a worker's own; empty: the
    /// helper's) and gives neither once `stop` is raised.
    std::pair<std::optional<ParsedDateTime>, std::optional<ParsedDateTime>>
    get_min_and_max_datetimes(const QString &connection = QString(), const std::atomic<bool> *stop = nullptr) const;

    /// Takes over the tables of an earlier search found in the working database (a saved database
    /// brings them): `filterTable` with its ranked frequency list and, when not empty, the include
    /// table `includeTable`. The tables made for this factory so far go. False, changing nothing,
    /// when a table is missing or lacks the filter column.
    bool adoptTables(const QString &filterTable, const QString &includeTable = QString());
    /// True when `table` exists in the working database and has the column `column` (any column
    /// when empty).
    bool tableHasColumn(const QString &table, const QString &column) const;

    /// Makes the include table, temporary when `temp` is true; false when the database refuses it.
    bool createUniqIncludeTableName(bool temp);
    /// Puts every value of the frequency list into the include list (replacing it when `reset`);
    /// `selectedRows` is not used. Returns the include total.
    qint64 populateTableViewIncludedAll(const QVariantList &selectedRows = {}, bool reset = true);
    /// Adds the frequency list's values among `dataTypes` that are not yet included, matched by
    /// type, emptying the list first when `reset`. Returns the include total.
    qint64 populateTableViewIncluded(const QVariantList &dataTypes, bool reset);
    /// Removes the include rows with the keys `rowIDs`, or all rows when there are none; returns the total.
    qint64 removeIncludedValues(const QVariantList &rowIDs = {});
    /// The include list's values in the order they were added, with their stored types.
    QVariantList includedValues() const;
    /// Counts the include table's rows, stores the count and returns it.
    qint64 getTotalIncludedTableRows();
    /// Loads a page of the include list ("first", "previous", "next"; anything else keeps the
    /// offset) and returns its label.
    QString showIncludedTableView(const QString &nav, int limit);
    /// Appends once each input row whose kept value, or a kept list item, is included to
    /// `tempResults`, emptying it first when `clearTable`.
    void outputResultsIncluded(bool clearTable = false);
    /// The keys that outputResultsIncluded appends, for the group rule.
    PanelOutput panelOutputIncluded() const;

    /// Counts the values of the frequency list, stores the count as the paging total and returns it.
    qint64 getTotalMainTablePageRows();
    /// Loads a page of the frequency list ("first", "previous", "next"; anything else redisplays)
    /// and returns its label: "0" for an empty page, else the 1-based number of its first row.
    QString show_table_view(const QString &nav, int limit);
    /// The same as show_table_view.
    QString showMainTableView(const QString &nav, int limit);
    /// Appends to `tempResults`, once each and as loaded, the input rows that the filter table holds
    /// (whole lists, stored values), emptying it first when `clearTable`.
    void output_results(bool clearTable = false);
    /// The keys of the input rows that the filter table holds, for the group rule.
    PanelOutput panelOutput() const;

    /// Writes the network of the kept rows (those still in `input`) into the graph tables through
    /// every relationship the helper's graphTables() were last created with, `filterName` as the
    /// filter's label; false when a statement fails. For the text, count and date kinds.
    bool output_graph_results(const QString &filterName);
    /// The same for the include kind: only the kept rows whose value is in the include list.
    bool output_graph_results_included(const QString &filterName);
    /// The SELECT of the kept rows (those still in `input`) that the network reads, for a worker
    /// that builds the graph tables on its own connection.
    QString graphRowsSelect() const { return graphResultRows(QString()); }
    /// The same for the include kind.
    QString graphRowsSelectIncluded() const;

    /// A new table name: `prefix` and the 32 hexadecimal digits of a time-based UUID.
    static QString newTableName(char prefix);

    /// The filter column.
    QString dataType() const { return m_dataType; }
    /// The parent table name given at construction.
    QString parentTableName() const { return m_parentTableName; }
    /// The columns of `input`, `key` first.
    QStringList inputColNames() const { return m_inputColNames; }
    /// The filter table.
    QString uniqMainTableName() const { return m_uniqMainTableName; }
    /// The table of the ranked frequency list of the last finished search: rank, value, count.
    QString frequencyTableName() const;
    /// The narrow table of the kept keys ("key", the rowid, each once), written beside the filter
    /// table so that a group is formed from keys alone. A filter table taken over from an older
    /// saved database has none until its next search.
    QString keysTableName() const;
    /// True from the moment a search has emptied its tables until its list is ranked (or it ends
    /// otherwise): pages then come from the running tally of its committed batches.
    bool isPopulating() const { return m_populating.load(); }
    /// The distinct values a running search counts in memory before it spills counts into the
    /// working database (RunningTally::DefaultBudget unless set). Before a search.
    void setTallyBudget(size_t values);
    /// The input row total when the factory was built: the scale of progress.
    qint64 inputDataRowsTotal() const { return m_inputDataRowsTotal; }
    /// The offset of the frequency list's current page.
    qint64 mainTableOffset() const { return m_mainPager.offset(); }
    /// Moves the frequency list's page to `offset`; the next show_table_view("current") reads it.
    void setMainTableOffset(qint64 offset) { m_mainPager.setOffset(offset); }
    /// Rows the last population wrote.
    qint64 mainTableRowsTotal() const { return m_mainTableRowsTotal.load(); }
    /// Values of the frequency list: the paging total.
    qint64 uniqMainTableNamePageRows() const { return m_uniqMainTableNamePageRows.load(); }
    /// The query model behind the frequency view.
    QSqlQueryModel *mainTableSQLModel() const;
    /// The last search's patterns.
    QList<SearchPattern> regexSearchPatterns() const { return m_regexSearchPatterns; }
    /// The last search's pattern type.
    QString regexSearchType() const { return m_regexSearchType; }
    /// The last search's logic.
    QString searchLogic() const { return m_searchLogic; }
    /// The last count search's lower bound.
    qint64 countMin() const { return m_countMin; }
    /// The last count search's upper bound.
    qint64 countMax() const { return m_countMax; }
    /// The largest whole number of a count that the last count search saw, at least 0.
    qint64 maximumCount() const { return m_maximumCount.load(); }
    /// The last date search's lower bound, made UTC when the column's values carry an offset.
    ParsedDateTime dateTimeFrom() const { return m_dateTimeFrom; }
    /// The last date search's upper bound, made UTC when the column's values carry an offset.
    ParsedDateTime dateTimeTo() const { return m_dateTimeTo; }
    /// The include table; empty before createUniqIncludeTableName.
    QString uniqIncludeTableName() const;
    /// The offset of the include list's current page.
    qint64 includeTableOffset() const;
    /// Include rows after the last change.
    qint64 includeTableRowsTotal() const;
    /// The query model behind the include view.
    QSqlQueryModel *includeTableSQLModel() const;

signals:
    /// Percent of a population done, at most once per input row read.
    void signalProgress(double percent);
    /// Sent once at the end of a population: the number of distinct values kept.
    void signalTotalRows(qint64 total);
    /// Sent once at the end of a count population: the largest whole count seen.
    void signalMaxCount(qint64 maximumCount);

private:
    struct TextScratch;
    struct DateScratch;
    using PopulationStep = std::function<void(FilterTablePopulation &population, sqlite3_stmt *row)>;

    int filterColumnIndex() const;
    bool populate(const PopulationStep &step, const std::atomic<bool> *stop);
    void countRowStep(FilterTablePopulation &population, sqlite3_stmt *row, int column, bool reset);
    void dateRowStep(FilterTablePopulation &population, sqlite3_stmt *row, bool reset, DateScratch &scratch);
    bool dateInRange(const DateTimeParser::Result &parsed, bool reset) const;
    bool finishPopulation(sqlite3 *db, FilterTablePopulation &population, const std::atomic<bool> *stop);
    qint64 countFrequencyRows() const;
    QString runningPageStatement(int limit) const;
    void textRowStep(FilterTablePopulation &population, sqlite3_stmt *row, bool reset, TextScratch &scratch);
    void reportRefusedWrite();
    QString graphResultRows(const QString &condition) const;

    QPointer<DBHelper> m_dBHelper;
    QString m_databasePath;
    QString m_dataType;
    QString m_parentTableName;
    QString m_inputTable;
    qint64 m_inputDataRowsTotal = 0;
    QStringList m_inputColNames;
    QString m_uniqMainTableName;
    std::atomic<qint64> m_mainTableRowsTotal{0};
    std::atomic<qint64> m_uniqMainTableNamePageRows{0};
    std::atomic<bool> m_populating{false};
    std::atomic<bool> m_hasKeysTable{false};
    WriteGate *m_writeGate = nullptr;
    std::unique_ptr<RunningTally> m_runningTally;
    Pager m_mainPager;
    QList<SearchPattern> m_regexSearchPatterns;
    QString m_regexSearchType;
    QString m_searchLogic;
    SearchMatcher m_matcher;
    AccentFolding m_accentFolding;
    qint64 m_countMin = 0;
    qint64 m_countMax = 0;
    std::atomic<qint64> m_maximumCount{0};
    ParsedDateTime m_dateTimeFrom;
    ParsedDateTime m_dateTimeTo;
    DateTimeParser m_dateParser;
    std::unique_ptr<IncludeList> m_includeList;
};
