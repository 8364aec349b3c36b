// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/FilterFactory.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "CellValue.h"
#include "Console.h"
#include "search/CountValue.h"
#include "database/DBHelper.h"
#include "database/PagedQueryModel.h"
#include "dates/DateTimeExtremes.h"
#include "search/FilterTableName.h"
#include "search/FilterTablePopulation.h"
#include "search/IncludeList.h"
#include "search/ListCellDecoder.h"
#include "NumberText.h"
#include "database/SqlConnection.h"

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

std::string_view cellText(const CellValue &cell, std::string &buffer)
{
    switch (cell.kind) {
    case CellValue::Kind::Integer:
        buffer.clear();
        appendIntegerText(buffer, cell.integer);
        return buffer;
    case CellValue::Kind::Real:
        buffer.clear();
        appendRealText(buffer, cell.real);
        return buffer;
    case CellValue::Kind::Text: return cell.text;
    case CellValue::Kind::Null: break;
    }
    return {};
}

QByteArray variantText(const QVariant &value)
{
    std::string text;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        appendIntegerText(text, value.toLongLong());
        return QByteArray::fromStdString(text);
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        appendUnsignedText(text, value.toULongLong());
        return QByteArray::fromStdString(text);
    case QMetaType::Double:
    case QMetaType::Float:
        appendRealText(text, value.toDouble());
        return QByteArray::fromStdString(text);
    case QMetaType::Bool: return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QByteArray: return value.toByteArray();
    default: return value.toString().toUtf8();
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
    , m_includeList(std::make_unique<IncludeList>(dBHelper, dataType))
{
    set_input_col_names();
}

FilterFactory::~FilterFactory() = default;

QString FilterFactory::newTableName(char prefix)
{
    return FilterTableName::make(prefix);
}

QString FilterFactory::frequencyTableName() const
{
    return m_uniqMainTableName + QStringLiteral("_freq");
}

QSqlQueryModel *FilterFactory::mainTableSQLModel() const
{
    return m_mainTableSQLModel;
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
    const QString create = temp ? QStringLiteral("CREATE TEMP TABLE") : QStringLiteral("CREATE TABLE");
    QStringList columns;
    for (const QString &column : std::as_const(m_inputColNames))
        columns << SqlConnection::quote(column);
    const QString table = SqlConnection::quote(m_uniqMainTableName);
    const QString frequencies = SqlConnection::quote(frequencyTableName());
    m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    m_dBHelper->executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(frequencies));
    const bool filterMade =
        m_dBHelper->executeQuery(QStringLiteral("%1 %2 (%3)").arg(create, table, columns.join(QLatin1String(", "))))
            .isActive();
    const bool frequenciesMade =
        m_dBHelper
            ->executeQuery(QStringLiteral("%1 %2 (\"rank\" INTEGER PRIMARY KEY, \"value\", \"Freq\" INTEGER)")
                               .arg(create, frequencies))
            .isActive();
    m_mainTableOffset = 0;
    m_uniqMainTableNamePageRows = 0;
    return filterMade && frequenciesMade;
}

void FilterFactory::attach_sqlmodel_to_table_view(QTableView *tableView)
{
    m_mainTableView = tableView;
    m_mainTableSQLModel = m_dBHelper->attachSQLModelToTableView(tableView);
}

void FilterFactory::attach_sqlmodel_to_table_view_with_date_proxy(QTableView *tableView)
{
    attach_sqlmodel_to_table_view(tableView);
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
    m_matcher = SearchMatcher(regexSearchPatterns, regexSearchType, searchLogic);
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
    scratch.column = filterColumnIndex();
    populate([&](FilterTablePopulation &population, sqlite3_stmt *row) { textRowStep(population, row, reset, scratch); },
             stop);
}

bool FilterFactory::populate(const PopulationStep &step, const std::atomic<bool> *stop)
{
    SqlConnection connection(m_databasePath, QStringLiteral("filter"));
    sqlite3 *db = connectionHandle(connection);
    clearFrequencyTable(db);
    FilterTablePopulation population(db, m_inputTable, m_uniqMainTableName, m_inputColNames, filterColumnIndex(),
                                     m_inputDataRowsTotal);
    const auto rowStep = [&](sqlite3_stmt *row) { step(population, row); };
    const auto progress = [this](double percent) { emit signalProgress(percent); };
    const bool read = population.run(rowStep, progress, stop);
    m_mainTableRowsTotal = population.written();
    if (!read) {
        // Nothing could be read: the table stays empty and no total is sent.
        m_uniqMainTableNamePageRows = 0;
        return false;
    }
    finishPopulation(db);
    return true;
}

void FilterFactory::populate_filter_table_with_count(qint64 countMin, qint64 countMax, bool reset,
                                                     const std::atomic<bool> *stop)
{
    m_countMin = countMin;
    m_countMax = countMax;
    m_maximumCount = 0;
    const int column = filterColumnIndex();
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
    scratch.column = filterColumnIndex();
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

std::pair<std::optional<ParsedDateTime>, std::optional<ParsedDateTime>> FilterFactory::get_min_and_max_datetimes()
{
    DateTimeExtremes extremes;
    sqlite3 *db = SqlConnection::handle(m_dBHelper->database());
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
    while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
        const DateTimeParser::Result parsed = parser.parse(columnText(query, 0, numberText));
        if (parsed.ok())
            extremes.add(parsed.value);
    }
    if (rc != SQLITE_DONE)
        Console::line(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(query);
    return {extremes.earliest(), extremes.latest()};
}

bool FilterFactory::createUniqIncludeTableName(bool temp)
{
    return m_includeList->create(temp);
}

void FilterFactory::attachSQLTableModelToIncludeTableView(QTableView *tableView)
{
    m_includeList->attachView(tableView);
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
        scratch.itemPasses[i] = reset || m_matcher.passes(cellText(scratch.items[i], scratch.numberText));
        allPass = allPass && scratch.itemPasses[i];
    }
    if (m_matcher.judgesWholeList() && !allPass)
        return;
    for (size_t i = 0; i < scratch.items.size(); ++i) {
        if (scratch.itemPasses[i])
            population.insertRowWith(scratch.items[i]);
    }
}

bool FilterFactory::clearFrequencyTable(sqlite3 *db)
{
    const QString table = SqlConnection::quote(frequencyTableName());
    return FilterTablePopulation::execute(db, QStringLiteral("DELETE FROM %1").arg(table));
}

void FilterFactory::finishPopulation(sqlite3 *db)
{
    // Counted once here, so that paging reads a page by rank instead of grouping the table per page.
    // Equal counts are ranked by value, so every page is the same each time it is shown.
    const QString column = SqlConnection::quote(m_dataType);
    const bool begun = FilterTablePopulation::execute(db, QStringLiteral("begin immediate"));
    clearFrequencyTable(db);
    FilterTablePopulation::execute(
        db, QStringLiteral("INSERT INTO %1 (\"value\", \"Freq\") SELECT %2, COUNT(*) FROM %3 GROUP BY %2 "
                           "ORDER BY COUNT(*) DESC, %2")
                .arg(SqlConnection::quote(frequencyTableName()), column, SqlConnection::quote(m_uniqMainTableName)));
    if (begun)
        FilterTablePopulation::execute(db, QStringLiteral("commit"));
    m_uniqMainTableNamePageRows = countFrequencyRows(db);
    emit signalTotalRows(m_uniqMainTableNamePageRows.load());
}

qint64 FilterFactory::countFrequencyRows(sqlite3 *db) const
{
    const QByteArray statement =
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(frequencyTableName())).toUtf8();
    sqlite3_stmt *query = nullptr;
    qint64 count = 0;
    if (sqlite3_prepare_v2(db, statement.constData(), -1, &query, nullptr) == SQLITE_OK
        && sqlite3_step(query) == SQLITE_ROW)
        count = sqlite3_column_int64(query, 0);
    else
        Console::line(QStringLiteral("died at SELECT COUNT(*)"));
    sqlite3_finalize(query);
    return count;
}

qint64 FilterFactory::getTotalMainTablePageRows()
{
    QSqlQuery query = m_dBHelper->executeQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlConnection::quote(frequencyTableName())));
    m_uniqMainTableNamePageRows = query.next() ? query.value(0).toLongLong() : 0;
    return m_uniqMainTableNamePageRows.load();
}

QString FilterFactory::show_table_view(const QString &nav, int limit)
{
    const qint64 total = m_uniqMainTableNamePageRows.load();
    if (nav == QLatin1String("first"))
        m_mainTableOffset = 0;
    else if (nav == QLatin1String("previous"))
        m_mainTableOffset = m_mainTableOffset - limit <= 0 ? 0 : m_mainTableOffset - limit;
    else if (nav == QLatin1String("next"))
        // The last page begins at the last value and shows it alone.
        m_mainTableOffset = m_mainTableOffset + limit >= total ? total - 1 : m_mainTableOffset + limit;
    if (!m_mainTableSQLModel)
        return QStringLiteral("0");
    if (m_mainTableView)
        m_mainTableView->setSortingEnabled(false);
    const QString statement = QStringLiteral("SELECT \"value\" AS %1, \"Freq\" FROM %2 WHERE \"rank\" > %3 "
                                             "ORDER BY \"rank\" LIMIT %4")
                                  .arg(SqlConnection::quote(m_dataType), SqlConnection::quote(frequencyTableName()))
                                  .arg(m_mainTableOffset)
                                  .arg(qMax(0, limit));
    PagedQueryModel::setFirstRowNumber(m_mainTableSQLModel, qMax<qint64>(m_mainTableOffset, 0) + 1);
    const int rows = m_dBHelper->executeSQLModelQuery(statement, m_mainTableSQLModel);
    if (m_mainTableView)
        m_mainTableView->setSortingEnabled(true);
    return rows == 0 ? QStringLiteral("0") : QString::number(qMax<qint64>(m_mainTableOffset, 0) + 1);
}

QString FilterFactory::showMainTableView(const QString &nav, int limit)
{
    return show_table_view(nav, limit);
}

void FilterFactory::output_results(bool clearTable)
{
    if (clearTable)
        m_dBHelper->clearTempResults();
    // Once per kept row, as loaded: a row whose list items were kept counts once for its group.
    m_dBHelper->appendToTempResults(
        QStringLiteral("SELECT \"key\" FROM %1").arg(SqlConnection::quote(m_uniqMainTableName)));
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
    const QString column = SqlConnection::quote(m_dataType);
    const QString included = QStringLiteral(" AND %1 IN (SELECT %1 FROM %2)")
                                 .arg(column, SqlConnection::quote(m_includeList->tableName()));
    return m_dBHelper->graphTables().appendResults(*m_dBHelper, graphResultRows(included), filterName);
}
