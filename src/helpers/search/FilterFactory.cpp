// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterFactory.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "CellValue.h"
#include "Console.h"
#include "search/CountValue.h"
#include "database/DBHelper.h"
#include "database/WriteTransaction.h"
#include "database/PagedQueryModel.h"
#include "dates/DateTimeExtremes.h"
#include "search/FilterTableName.h"
#include "search/FilterTablePopulation.h"
#include "search/IncludeList.h"
#include "ListCellDecoder.h"
#include "search/RunningTally.h"
#include "NumberText.h"
#include "database/SqlConnection.h"
#include "database/StopInterrupt.h"

namespace {

// The text form a value is tested by: text as stored, an integer in decimal, a real in its shortest
// round-trip form. A blob is tested by its bytes.
std::string_view columnText(sqlite3_stmt *row, int column, std::string &buffer)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER:
        buffer.clear();
        appendIntegerText(buffer, sqlite3_column_int64(row, column));
        return buffer;
    case SQLITE_FLOAT:
        buffer.clear();
        appendRealText(buffer, sqlite3_column_double(row, column));
        return buffer;
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(row, column));
        return {bytes, size_t(sqlite3_column_bytes(row, column))};
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
        return {text, size_t(sqlite3_column_bytes(row, column))};
    }
    }
}

sqlite3 *connectionHandle(const SqlConnection &connection)
{
    return connection.isOpen() ? SqlConnection::handle(connection.database()) : nullptr;
}

} // namespace

// What the date search keeps between rows.
struct FilterFactory::DateScratch {
    int column = -1;
    bool offsetChecked = false;
    std::string numberText;
};

// What the text search keeps between rows, so that testing a row allocates nothing in the common case.
struct FilterFactory::TextScratch {
    int column = -1;
    ListCellDecoder decoder;
    CellRow items;
    std::vector<char> itemPasses;
    std::string numberText;
};

FilterFactory::FilterFactory(DBHelper *dBHelper, const QString &dataType, const QString &parentTableName,
                             QObject *parent)
    : QObject(parent)
    , m_dBHelper(dBHelper)
    , m_databasePath(dBHelper->databasePath())
    , m_dataType(dataType)
    , m_parentTableName(parentTableName)
    , m_inputTable(dBHelper->inputTable())
    , m_inputDataRowsTotal(dBHelper->inputRowsTotal())
    , m_writeGate(&dBHelper->writeGate())
    , m_runningTally(std::make_unique<RunningTally>())
    , m_includeList(std::make_unique<IncludeList>(dBHelper, dataType))
{
    set_input_col_names();
}

FilterFactory::~FilterFactory() = default;

void FilterFactory::setTallyBudget(size_t values)
{
    m_runningTally->setBudget(values);
}

QString FilterFactory::newTableName(char prefix)
{
    return FilterTableName::make(prefix);
}

QString FilterFactory::frequencyTableName() const
{
    return m_uniqMainTableName + QStringLiteral("_freq");
}

QString FilterFactory::keysTableName() const
{
    return m_uniqMainTableName + QStringLiteral("_keys");
}


QSqlQueryModel *FilterFactory::mainTableSQLModel() const
{
    return m_mainPager.model();
}

void FilterFactory::set_input_col_names()
{
    m_inputColNames.clear();
    QSqlQuery query = m_dBHelper->executeQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                               {m_inputTable});
    while (query.next())
        m_inputColNames << query.value(0).toString();
}

bool FilterFactory::create_unique_table(bool temp)
{
    m_uniqMainTableName = newTableName('a');
    m_mainPager.setOffset(0);
    m_uniqMainTableNamePageRows = 0;
    const QString create = temp ? QStringLiteral("CREATE TEMP TABLE") : QStringLiteral("CREATE TABLE");
    QStringList columns;
    for (const QString &column : std::as_const(m_inputColNames))
        columns << SqlConnection::quote(column);
    // The filter table and its ranked frequency list.
    const std::pair<QString, QString> tables[] = {
        {m_uniqMainTableName, columns.join(QLatin1String(", "))},
        {frequencyTableName(), QStringLiteral("\"rank\" INTEGER PRIMARY KEY, \"value\", \"Freq\" INTEGER")},
        {keysTableName(), QStringLiteral("\"key\" INTEGER PRIMARY KEY")},
    };
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return false;
    bool made = true;
    for (const auto &[name, declared] : tables) {
        const QString table = SqlConnection::quote(name);
        m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        made = m_dBHelper->executeQuery(QStringLiteral("%1 %2 (%3)").arg(create, table, declared)).isActive() && made;
    }
    m_hasKeysTable = made && transaction.commit();
    return m_hasKeysTable.load();
}

int FilterFactory::filterColumnIndex() const
{
    return int(m_inputColNames.indexOf(m_dataType));
}

void FilterFactory::setSearch(const QList<SearchPattern> &regexSearchPatterns, const QString &regexSearchType,
                              const QString &searchLogic)
{
    m_regexSearchPatterns = regexSearchPatterns;
    m_regexSearchType = regexSearchType;
    m_searchLogic = searchLogic;
    m_matcher = SearchMatcher(regexSearchPatterns, regexSearchType, searchLogic, m_accentFolding);
}

bool FilterFactory::parseValue(const QVariant &value, bool reset) const
{
    if (reset)
        return true;
    const QByteArray text = variantText(value);
    return m_matcher.passes(std::string_view(text.constData(), size_t(text.size())));
}

bool FilterFactory::test_for_NOT(const QVariantList &items, bool reset) const
{
    if (!m_matcher.judgesWholeList())
        return true;
    for (const QVariant &item : items) {
        if (!parseValue(item, reset))
            return false;
    }
    return true;
}

void FilterFactory::populate_filter_table(const QList<SearchPattern> &regexSearchPatterns,
                                          const QString &regexSearchType, const QString &searchLogic, bool reset,
                                          const std::atomic<bool> *stop)
{
    setSearch(regexSearchPatterns, regexSearchType, searchLogic);
    TextScratch scratch;
    scratch.column = FilterTablePopulation::FilterValueColumn;
    populate([&](FilterTablePopulation &population, sqlite3_stmt *row) { textRowStep(population, row, reset, scratch); },
             stop);
}

bool FilterFactory::populate(const PopulationStep &step, const std::atomic<bool> *stop)
{
    SqlConnection connection(m_databasePath, QStringLiteral("filter"));
    sqlite3 *db = connectionHandle(connection);
    const FilterTablePopulation::Tables tables{m_inputTable, m_uniqMainTableName, {frequencyTableName()},
                                               keysTableName()};
    m_runningTally->setTable(m_uniqMainTableName + QStringLiteral("_tally"));
    FilterTablePopulation population(db, *m_writeGate, tables, m_inputColNames, filterColumnIndex(),
                                     m_inputDataRowsTotal, m_runningTally.get());
    const auto rowStep = [&](sqlite3_stmt *row) { step(population, row); };
    const auto progress = [this](double percent) { emit signalProgress(percent); };
    // Once the tables are empty, pages are read from the running tally: what the batches committed.
    const auto committed = [this] {
        m_uniqMainTableNamePageRows = m_runningTally->distinct();
        m_populating = true;
    };
    const bool read = population.run(rowStep, progress, stop, committed);
    if (population.keysReady())
        m_hasKeysTable = true;
    m_mainTableRowsTotal = population.written();
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    if (population.refused())
        reportRefusedWrite();
    if (!read || stopped() || population.refused()) {
        // Nothing could be read, or the search was stopped or refused: no total is sent. A stopped
        // search's tables are about to go, and a refused one shows what its batches committed.
        m_populating = false;
        if (!read)
            m_uniqMainTableNamePageRows = 0;
        return false;
    }
    return finishPopulation(db, population, stop);
}

void FilterFactory::populate_filter_table_with_count(qint64 countMin, qint64 countMax, bool reset,
                                                     const std::atomic<bool> *stop)
{
    m_countMin = countMin;
    m_countMax = countMax;
    m_maximumCount = 0;
    const int column = FilterTablePopulation::FilterValueColumn;
    const bool read = populate(
        [&](FilterTablePopulation &population, sqlite3_stmt *row) { countRowStep(population, row, column, reset); },
        stop);
    if (read)
        emit signalMaxCount(m_maximumCount.load());
}

void FilterFactory::countRowStep(FilterTablePopulation &population, sqlite3_stmt *row, int column, bool reset)
{
    const std::optional<CountValue> count = CountValue::fromColumn(row, column);
    if (!count)
        return;
    // Every count raises the maximum, kept or not: it bounds the widget's boxes for the next search.
    if (count->whole() > m_maximumCount.load(std::memory_order_relaxed))
        m_maximumCount.store(count->whole(), std::memory_order_relaxed);
    if (reset || count->within(m_countMin, m_countMax))
        population.insertRowWith(CellValue::fromInteger(count->whole()));
}

bool FilterFactory::parseCount(const QVariant &value, bool reset) const
{
    if (reset)
        return true;
    const std::optional<CountValue> count = CountValue::fromVariant(value);
    return count && count->within(m_countMin, m_countMax);
}

void FilterFactory::populate_filter_table_with_date(const QDateTime &dateTimeFrom, const QDateTime &dateTimeTo,
                                                    bool reset, const std::atomic<bool> *stop)
{
    m_dateTimeFrom = ParsedDateTime::fromFields(dateTimeFrom);
    m_dateTimeTo = ParsedDateTime::fromFields(dateTimeTo);
    // One day for the whole search: texts without a date all read as the same day.
    m_dateParser = DateTimeParser();
    DateScratch scratch;
    scratch.column = FilterTablePopulation::FilterValueColumn;
    populate([&](FilterTablePopulation &population, sqlite3_stmt *row) { dateRowStep(population, row, reset, scratch); },
             stop);
}

void FilterFactory::dateRowStep(FilterTablePopulation &population, sqlite3_stmt *row, bool reset,
                                DateScratch &scratch)
{
    const DateTimeParser::Result parsed = m_dateParser.parse(columnText(row, scratch.column, scratch.numberText));
    if (!scratch.offsetChecked) {
        // The first value decides once whether the column's date-times carry an offset; the bounds
        // from the widget have none, so their fields are then taken as UTC.
        scratch.offsetChecked = true;
        if (!parsed.ok()) {
            Console::line(parsed.errorString());
        } else if (parsed.value.hasOffset) {
            m_dateTimeFrom = m_dateTimeFrom.fieldsAsUtc();
            m_dateTimeTo = m_dateTimeTo.fieldsAsUtc();
        }
    }
    if (dateInRange(parsed, reset))
        population.insertRow();
}

bool FilterFactory::dateInRange(const DateTimeParser::Result &parsed, bool reset) const
{
    if (!parsed.ok())
        return false;
    if (reset)
        return true;
    // Unordered across offset and offset-free values: both comparisons are then false.
    return m_dateTimeFrom <= parsed.value && parsed.value <= m_dateTimeTo;
}

bool FilterFactory::parseDate(const QVariant &value, bool reset) const
{
    const QByteArray text = variantText(value);
    return dateInRange(m_dateParser.parse(std::string_view(text.constData(), size_t(text.size()))), reset);
}

std::pair<std::optional<ParsedDateTime>, std::optional<ParsedDateTime>>
FilterFactory::get_min_and_max_datetimes(const QString &connection, const std::atomic<bool> *stop) const
{
    DateTimeExtremes extremes;
    sqlite3 *db = SqlConnection::handle(connection.isEmpty() ? m_dBHelper->database()
                                                             : QSqlDatabase::database(connection, false));
    const QString statement = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                  .arg(SqlConnection::quote(m_dataType), SqlConnection::quote(m_inputTable));
    sqlite3_stmt *query = nullptr;
    if (!db || sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &query, nullptr) != SQLITE_OK) {
        Console::line(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(statement));
        sqlite3_finalize(query);
        return {};
    }
    const DateTimeParser parser;
    std::string numberText;
    int rc = SQLITE_ROW;
    qint64 rows = 0;
    while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
        const DateTimeParser::Result parsed = parser.parse(columnText(query, 0, numberText));
        if (parsed.ok())
            extremes.add(parsed.value);
        if ((++rows & 4095) == 0 && stop && stop->load(std::memory_order_relaxed)) {
            sqlite3_finalize(query);
            return {};
        }
    }
    if (rc != SQLITE_DONE)
        Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(query);
    return {extremes.earliest(), extremes.latest()};
}

bool FilterFactory::tableHasColumn(const QString &table, const QString &column) const
{
    QSqlQuery query = m_dBHelper->executeQuery(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE ? = '' OR name = ?"), {table, column, column});
    return query.next() && query.value(0).toLongLong() > 0;
}

bool FilterFactory::adoptTables(const QString &filterTable, const QString &includeTable)
{
    if (!tableHasColumn(filterTable, m_dataType) || !tableHasColumn(filterTable + QStringLiteral("_freq"), QStringLiteral("rank"))
        || (!includeTable.isEmpty() && !tableHasColumn(includeTable, m_dataType)))
        return false;
    if (!includeTable.isEmpty() && !m_includeList->adopt(includeTable))
        return false;
    const QString previous = m_uniqMainTableName;
    if (!previous.isEmpty() && previous != filterTable) {
        // The empty tables made when the widget was built: nothing refers to them any more.
        WriteTransaction transaction(*m_dBHelper);
        for (const QString &table : {previous, previous + QStringLiteral("_freq"), previous + QStringLiteral("_keys")})
            m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
        transaction.commit();
    }
    m_uniqMainTableName = filterTable;
    // A database saved before key tables existed has none: the panel's keys then come from its
    // filter table until its next search makes one.
    // Only a table whose primary key is "key" is taken (a saved file may hold anything by that name).
    QSqlQuery keys = m_dBHelper->executeQuery(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = 'key' AND pk = 1"), {keysTableName()});
    m_hasKeysTable = keys.next() && keys.value(0).toLongLong() == 1;
    if (!m_hasKeysTable.load()) {
        // Anything else of that name goes, so that the next search can make the key table.
        WriteTransaction transaction(*m_dBHelper);
        const QString name = SqlConnection::quote(keysTableName());
        m_dBHelper->executeQuery(QStringLiteral("DROP VIEW IF EXISTS %1").arg(name));
        m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        transaction.commit();
    }
    m_mainPager.setOffset(0);
    getTotalMainTablePageRows();
    return true;
}

bool FilterFactory::createUniqIncludeTableName(bool temp)
{
    return m_includeList->create(temp);
}

qint64 FilterFactory::populateTableViewIncludedAll(const QVariantList &selectedRows, bool reset)
{
    Q_UNUSED(selectedRows)
    return m_includeList->addAll(m_uniqMainTableName, reset);
}

qint64 FilterFactory::populateTableViewIncluded(const QVariantList &dataTypes, bool reset)
{
    return m_includeList->add(m_uniqMainTableName, dataTypes, reset);
}

qint64 FilterFactory::removeIncludedValues(const QVariantList &rowIDs)
{
    return m_includeList->remove(rowIDs);
}

QVariantList FilterFactory::includedValues() const
{
    return m_includeList->values();
}

qint64 FilterFactory::getTotalIncludedTableRows()
{
    return m_includeList->countRows();
}

QString FilterFactory::showIncludedTableView(const QString &nav, int limit)
{
    return m_includeList->showPage(nav, limit);
}

void FilterFactory::outputResultsIncluded(bool clearTable)
{
    m_includeList->output(m_uniqMainTableName, clearTable);
}

PanelOutput FilterFactory::panelOutputIncluded() const
{
    return PanelOutput{m_includeList->keySelect(m_uniqMainTableName), {}};
}

QString FilterFactory::uniqIncludeTableName() const
{
    return m_includeList->tableName();
}

qint64 FilterFactory::includeTableOffset() const
{
    return m_includeList->offset();
}

qint64 FilterFactory::includeTableRowsTotal() const
{
    return m_includeList->rowsTotal();
}

QSqlQueryModel *FilterFactory::includeTableSQLModel() const
{
    return m_includeList->model();
}

void FilterFactory::textRowStep(FilterTablePopulation &population, sqlite3_stmt *row, bool reset,
                                TextScratch &scratch)
{
    const int column = scratch.column;
    const std::string_view text = columnText(row, column, scratch.numberText);
    const bool isText = sqlite3_column_type(row, column) == SQLITE_TEXT;
    if (!isText || !ListCellDecoder::mayBeList(text) || !scratch.decoder.decode(text, scratch.items)) {
        if (reset || m_matcher.passes(text))
            population.insertRow();
        return;
    }
    // A list cell: every item is tested by itself; NOT alone judges the list as a whole.
    scratch.itemPasses.assign(scratch.items.size(), 0);
    bool allPass = true;
    for (size_t i = 0; i < scratch.items.size(); ++i) {
        scratch.itemPasses[i] = reset || m_matcher.passes(cellTextView(scratch.items[i], scratch.numberText));
        allPass = allPass && scratch.itemPasses[i];
    }
    if (m_matcher.judgesWholeList() && !allPass)
        return;
    for (size_t i = 0; i < scratch.items.size(); ++i) {
        if (scratch.itemPasses[i])
            population.insertRowWith(scratch.items[i]);
    }
}

bool FilterFactory::finishPopulation(sqlite3 *db, FilterTablePopulation &population, const std::atomic<bool> *stop)
{
    // Counted and ranked once here, so that paging reads a page by rank instead of grouping the
    // table per page. Equal counts are ranked by value, so every page is the same each time it is
    // shown. The counting and sorting run on a connection of its own that only reads, outside the
    // write gate; the ranked rows are written in batches of the gate, their ranks numbered here.
    SqlConnection readerConnection(m_databasePath, QStringLiteral("filter-rank"));
    sqlite3 *reader = connectionHandle(readerConnection);
    const QString column = SqlConnection::quote(m_dataType);
    const QString sorted = QStringLiteral("SELECT %1, COUNT(*) FROM main.%2 GROUP BY %1 ORDER BY COUNT(*) DESC, %1")
                               .arg(column, SqlConnection::quote(m_uniqMainTableName));
    const QString insert = QStringLiteral("INSERT INTO main.%1 (\"rank\", \"value\", \"Freq\") VALUES (?, ?, ?)")
                               .arg(SqlConnection::quote(frequencyTableName()));
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    const auto finish = [&](bool ok) {
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        m_populating = false;
        return ok;
    };
    // A stop raised during the sort interrupts it.
    const StopInterrupt interrupt(reader, stop, 10000);
    if (!reader || sqlite3_prepare_v2(reader, sorted.toUtf8().constData(), -1, &read, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, insert.toUtf8().constData(), -1, &write, nullptr) != SQLITE_OK) {
        Console::line(QStringLiteral("SQL error executeQuery from %1").arg(reader ? sorted : insert));
        return finish(false);
    }
    WriteGate::Batches batches(*m_writeGate, stop);
    qint64 rank = 0;
    bool open = false;
    bool refused = false;
    while (sqlite3_step(read) == SQLITE_ROW) {
        if (!open) {
            if (!batches.next())
                break;
            if (!FilterTablePopulation::execute(db, QStringLiteral("begin immediate"))) {
                refused = true;
                break;
            }
            open = true;
        }
        sqlite3_bind_int64(write, 1, ++rank);
        sqlite3_bind_value(write, 2, sqlite3_column_value(read, 0));
        sqlite3_bind_value(write, 3, sqlite3_column_value(read, 1));
        if (sqlite3_step(write) != SQLITE_DONE)
            Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(write);
        if ((rank & 63) == 0 && batches.due()) {
            FilterTablePopulation::execute(db, QStringLiteral("commit"));
            open = false;
            batches.release();
            population.checkpoint();
        }
    }
    if (open)
        FilterTablePopulation::execute(db, QStringLiteral("commit"));
    batches.release();
    if (refused)
        reportRefusedWrite();
    if (refused || (stop && stop->load(std::memory_order_relaxed)))
        return finish(false);
    m_uniqMainTableNamePageRows = rank;
    finish(true);
    emit signalTotalRows(rank);
    // The ranked list replaces the running tally: its memory and its table go.
    m_runningTally->clear(db, *m_writeGate, stop);
    // The last search's rows, set aside when this one began, go now that the list is shown.
    population.dropSetAside(stop);
    return true;
}

void FilterFactory::reportRefusedWrite()
{
    if (DBHelper *helper = m_dBHelper.data())
        helper->reportRefusedWrite();
}

qint64 FilterFactory::countFrequencyRows() const
{
    if (m_populating.load())
        return m_runningTally->distinct();
    QSqlQuery query = m_dBHelper->executeQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(frequencyTableName())));
    return query.next() ? query.value(0).toLongLong() : 0;
}

QString FilterFactory::runningPageStatement(int limit) const
{
    // The page's rows of the running tally, looked up by row number in the filter table; the
    // numbers are integers of our own, written into the statement.
    const std::vector<RunningTally::PageRow> rows =
        m_runningTally->page(m_mainPager.firstRow(), limit, SqlConnection::handle(m_dBHelper->database()));
    const QString column = SqlConnection::quote(m_dataType);
    if (rows.empty())
        return QStringLiteral("SELECT NULL AS %1, NULL AS \"Freq\" WHERE 0").arg(column);
    QStringList values;
    values.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        values << QStringLiteral("(%1, %2, %3)").arg(rows[i].row).arg(rows[i].count).arg(i);
    // CROSS JOIN keeps the page's few rows as the outer loop: one lookup each, never a scan.
    return QStringLiteral("SELECT f.%1 AS %1, v.column2 AS \"Freq\" FROM (VALUES %2) AS v "
                          "CROSS JOIN main.%3 AS f ON f.rowid = v.column1 ORDER BY v.column3")
        .arg(column, values.join(QLatin1String(", ")), SqlConnection::quote(m_uniqMainTableName));
}

qint64 FilterFactory::getTotalMainTablePageRows()
{
    m_uniqMainTableNamePageRows = countFrequencyRows();
    return m_uniqMainTableNamePageRows.load();
}

QString FilterFactory::show_table_view(const QString &nav, int limit)
{
    m_mainPager.setTotal(m_uniqMainTableNamePageRows.load());
    m_mainPager.turn(nav, limit);
    // While a search runs its ranks do not exist yet: its page comes from the running tally of the
    // batches committed so far.
    const QString statement =
        m_populating.load()
            ? runningPageStatement(qMax(0, limit))
            : QStringLiteral("SELECT \"value\" AS %1, \"Freq\" FROM %2 WHERE \"rank\" > %3 "
                             "ORDER BY \"rank\" LIMIT %4")
                  .arg(SqlConnection::quote(m_dataType), SqlConnection::quote(frequencyTableName()))
                  .arg(m_mainPager.offset())
                  .arg(qMax(0, limit));
    m_mainPager.numberRows();
    return m_mainPager.label(m_dBHelper->executeSQLModelQuery(statement, m_mainPager.model()));
}

QString FilterFactory::showMainTableView(const QString &nav, int limit)
{
    return show_table_view(nav, limit);
}

void FilterFactory::output_results(bool clearTable)
{
    // The emptying and the append as one write: a refused one leaves tempResults as it was. The
    // filter table gives what its search has committed.
    WriteTransaction transaction(*m_dBHelper);
    if (!transaction)
        return;
    if (clearTable)
        m_dBHelper->clearTempResults();
    // Once per kept row, as loaded: a row whose list items were kept counts once for its group.
    m_dBHelper->appendToTempResults(panelOutput().keySelect);
    transaction.commit();
}

PanelOutput FilterFactory::panelOutput() const
{
    if (m_hasKeysTable.load())
        return PanelOutput{QStringLiteral("SELECT \"key\" FROM %1").arg(SqlConnection::quote(keysTableName())), {},
                           keysTableName()};
    return PanelOutput{QStringLiteral("SELECT \"key\" FROM %1").arg(SqlConnection::quote(m_uniqMainTableName)), {}};
}

QString FilterFactory::graphResultRows(const QString &condition) const
{
    return QStringLiteral("SELECT * FROM %1 WHERE \"key\" IN (SELECT \"key\" FROM %2)%3")
        .arg(SqlConnection::quote(m_uniqMainTableName), SqlConnection::quote(m_inputTable), condition);
}

bool FilterFactory::output_graph_results(const QString &filterName)
{
    return m_dBHelper->graphTables().appendResults(*m_dBHelper, graphResultRows(QString()), filterName);
}

bool FilterFactory::output_graph_results_included(const QString &filterName)
{
    return m_dBHelper->graphTables().appendResults(*m_dBHelper, graphRowsSelectIncluded(), filterName);
}

QString FilterFactory::graphRowsSelectIncluded() const
{
    const QString column = SqlConnection::quote(m_dataType);
    return graphResultRows(QStringLiteral(" AND %1 IN (SELECT %1 FROM %2)")
                               .arg(column, SqlConnection::quote(m_includeList->tableName())));
}
