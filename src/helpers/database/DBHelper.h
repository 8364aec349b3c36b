// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "dates/ParsedDateTime.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "database/Pager.h"
#include "database/WriteGate.h"
#include "database/groups/GraphTables.h"
#include "database/groups/PanelOutput.h"

#include "LoadReport.h"
#include "database/FileDigester.h"

class WalCheckpointer;

class QSqlQueryModel;
class QSqlDatabase;

/// Owns the GUI thread's connection to the working database and every operation on its three data
/// tables: creation, paging into the two views, counts, the group rule, cleaning, removal of all
/// tables and replacement of the file by a saved database.
///
/// Workers never use this connection: the operations that a worker calls take the name of the
/// worker's own connection (empty means the helper's).
///
/// Every write to the working database passes the helper's write gate (WriteGate): executeQuery
/// takes it for each statement that writes, WriteTransaction for a write of several statements,
/// and the long writers (loads, searches, cleaning) give it back between time-sized batches. A write
/// that cannot be made is reported once through signalWarning and leaves its tables as they were.
class DBHelper : public QObject
{
    Q_OBJECT

public:
    /// The sentence a refused write shows, titled "Warning".
    static QString busyWarningText();

    DBHelper(const QString &databasePath, const QString &displayName, QObject *parent = nullptr);
    ~DBHelper() override;

    QString databasePath() const { return m_databasePath; }
    QString connectionName() const { return m_connectionName; }
    QSqlDatabase database() const;
    /// The connection named `connection`, or the helper's own when it is empty.
    QSqlDatabase connectionFor(const QString &connection) const;

    void setInputTable(const QString &name) { m_inputTable = name; }
    void setFilteredTable(const QString &name) { m_filteredTable = name; }
    void setTempResults(const QString &name) { m_tempResults = name; }
    QString inputTable() const { return m_inputTable; }
    QString filteredTable() const { return m_filteredTable; }
    QString tempResults() const { return m_tempResults; }

    /// The models of the input and filtered pages; views attach to them in the widget layer.
    QSqlQueryModel *inputModel() const;
    QSqlQueryModel *filteredModel() const;

    /// Sets the input columns from a load's headers ("~" becomes "_").
    void setInputHeaders(const QStringList &headers);
    /// The column names a load's headers give: "~" becomes "_", and a name taken (`key`, or one
    /// equal but for letter case) gets "_1", "_2" ... appended.
    static QStringList columnsForHeaders(const QStringList &headers);
    struct Load;
    /// Takes over the headers, columns and report of a load that has ended (the load thread keeps
    /// its own while it runs).
    void adoptLoad(const Load &load);
    QStringList inputColumns() const { return m_inputColumns; }
    /// The headers the input columns were made from, in column order.
    QStringList inputHeaders() const { return m_inputHeaders; }
    /// The quoted, comma-separated input columns, as the create and insert statements use them.
    QString inputColumnList() const;
    /// One "?" per input column, comma-separated.
    QString inputPlaceholders() const;

    bool createInputTable(const QString &connection = QString());
    bool createFilteredTable(const QString &connection = QString());
    bool createTempResults(const QString &connection = QString());
    /// Creates `input`, `filtered` and `tempResults` (in this order, each dropped first) with
    /// `columns`, through `connection`: what a load thread does with the columns it keeps.
    bool createDataTables(const QStringList &columns, const QString &connection);

    /// Column names of `input` in table order without `key`, read through `connection` (empty:
    /// the helper's); empty when there is no `input`.
    QStringList getInputTableColumns(const QString &connection = QString());

    /// Loads a page of `input` ("first", "previous" or "next") and returns its label.
    QString showInputTableView(const QString &nav, int limit);
    /// Loads a page of `filtered` and returns its label.
    QString showFilteredTableView(const QString &nav, int limit);
    /// Pages `filtered` in the random order that `seed` fixes (the same order on every page, every
    /// row once), or in stored order without a seed.
    void setFilteredRandomOrder(std::optional<quint64> seed) { m_filteredSeed = seed; }
    std::optional<quint64> filteredRandomOrder() const { return m_filteredSeed; }

    qint64 getTotalInputRows();
    qint64 getTotalFilteredRows();
    qint64 inputRowsTotal() const { return m_inputRowsTotal.load(); }
    void setInputRowsTotal(qint64 total) { m_inputRowsTotal.store(total); }
    qint64 filteredRowsTotal() const { return m_filteredRowsTotal; }
    /// Takes over a filtered total that a job counted on its own connection.
    void setFilteredRowsTotal(qint64 total) { m_filteredRowsTotal = total; }

    void clearTempResults();
    /// Empties `filtered`, resets its paging and total, returns 0.
    int clearFilteredTable();
    /// A panel's output: appends to `tempResults` the `input` row, as loaded, of every key that
    /// `keySelect` (a select of one column, `values` bound in order) yields, each key once however
    /// often the select yields it, then commits.
    void appendToTempResults(const QString &keySelect, const QVariantList &values = {});
    /// The group rule's keys: a select with one value to bind, n, the number of panels of a filter
    /// group. Every panel appends a key at most once (appendToTempResults), so once the n panels of
    /// one group have filled `tempResults`, it yields the keys that every one of them kept.
    QString groupKeysSelect() const;
    /// The group rule: the `input` row, as loaded, of every key of groupKeysSelect goes into
    /// `filtered`, replacing a row of the same key.
    void addToFilteredResults(int n);
    /// Commits a transaction left open on the helper's connection; one of a WriteTransaction ends
    /// where its owner says.
    void commitOpenTransaction();
    /// The value of `column` in the `input` row with the smallest key, read as a date-time (text
    /// through the parser, a number as nanoseconds after 1970); none when it is empty or unreadable.
    std::optional<ParsedDateTime> getDateTimeStartValue(const QString &column);
    /// The same for the `input` row with the greatest key.
    std::optional<ParsedDateTime> getDateTimeEndValue(const QString &column);

    /// Cleans the text columns of `filtered` ("text" or "tweet" in the name) through `connection`
    /// (empty: the helper's).
    void cleanFilteredTable(bool hashtags, bool urls, bool handles, const QString &connection = QString());

    /// Removes every table, index and trigger, then compacts the file. With no other connection to
    /// the file open (every worker stopped), a new empty file replaces it at once instead.
    void dropTables();
    /// What one load needs and gives back; a load thread keeps its own, so that nothing of a running
    /// load is shared with the GUI thread.
    struct Load {
        QString format;              ///< "json", "bson", "excel", "csv" or "tsv"
        QStringList files;
        QStringList headers;         ///< the chosen fields, or the header names columns bind by
        QStringList columns;         ///< columnsForHeaders(headers)
        QString connection;          ///< the load thread's own connection
        const std::atomic<bool> *stop = nullptr; ///< ends the load early, keeping the rows written
        LoadReport report;           ///< may name files left out beforehand; filled: what the load stored and left out
        QString onceColumn;          ///< a column whose value a record may not repeat (the first one stays); empty: none
    };
    /// Fills `input` by the loader of `load.format`, then sends its report and row total.
    void populate(Load &load);
    /// "file (reason)" for each file that the last load could not read; read after the load ended.
    QStringList lastLoadFailures() const { return m_lastLoadReport.failures(); }
    /// What the last load stored and left out; read after the load ended.
    LoadReport lastLoadReport() const { return m_lastLoadReport; }

    /// The gate every write to the working database passes, from any thread.
    WriteGate &writeGate() { return m_writeGate; }
    /// Tells the user, once per turn of the event loop however many writes were refused, that a
    /// write could not be made (signalWarning). Any thread may call it.
    void reportRefusedWrite();
    /// The graph tables that the filters' graph outputs append to (GraphTables::create makes them).
    GraphTables &graphTables() { return m_graphTables; }
    const GraphTables &graphTables() const { return m_graphTables; }

    /// Empties both page models.
    void clearModels();

    /// Runs a statement on this helper's connection (or `connection`); a failure prints the two
    /// console lines and gives a cursor without rows. Values are bound in order.
    QSqlQuery executeQuery(const QString &statement, const QVariantList &values = {},
                           const QString &connection = QString());
    /// Loads a statement's whole result into `model` and returns its row count.
    int executeSQLModelQuery(const QString &statement, QSqlQueryModel *model);

signals:
    void signalProgress(double percent);
    void signalTotalRows(qint64 total);
    /// A sentence for a warning box: a write the user asked for could not be made.
    void signalWarning(const QString &text);
    /// Sent once at the end of a load, before signalTotalRows: what it stored and left out.
    void signalLoadReport(const LoadReport &report);

private:
    // The file-level work and the transactions close, reopen and count on the helper's connection.
    friend class DatabaseFile;
    friend class WriteTransaction;

    /// Replaces the tables describing the load (its files with their digests, its settings).
    void writeLoadDescription(const Load &load, const std::vector<FileDigester::Digest> &digests);
    bool openConnection();
    void closeConnection();
    bool createTable(const QString &table, const QString &keyDeclaration, const QStringList &columns,
                     const QString &connection);
    QString showTablePage(Pager &pager, const QString &table, qint64 total, const QString &nav, int limit,
                          std::optional<quint64> seed = std::nullopt);
    bool tableExists(const QString &table);
    std::optional<ParsedDateTime> dateTimeAtEnd(const QString &column, bool last);
    qint64 countRows(const QString &table, qint64 storedTotal);
    bool refusedForBusy(const QSqlQuery &query);
    void checkpointOutsideGate();

    QString m_databasePath;
    QString m_displayName;
    QString m_connectionName;
    QString m_inputTable;
    QString m_filteredTable;
    QString m_tempResults;
    QStringList m_inputColumns;
    Pager m_inputPager;
    Pager m_filteredPager;
    std::atomic<qint64> m_inputRowsTotal{0};
    qint64 m_filteredRowsTotal = 0;
    std::optional<quint64> m_filteredSeed; ///< the random order of the filtered pages, if any
    QStringList m_inputHeaders; // the headers of the input columns, as a load named them
    LoadReport m_lastLoadReport;
    WriteGate m_writeGate;
    std::unique_ptr<WalCheckpointer> m_checkpointer; ///< the helper's connection's checkpoints
    std::atomic<bool> m_refusalPending{false};
    int m_writeTransactions = 0; ///< open WriteTransactions on the helper's connection
    quint64 m_failedStatements = 0; ///< statements on the helper's connection that failed
    GraphTables m_graphTables;
};
