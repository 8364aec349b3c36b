// SPDX-License-Identifier: GPL-3.0-or-later
// tavrick-bench-page: the frequency list's "Next" after a large search, through the text filter
// widget on a real view (hence a program of its own: the view needs a GUI application).
//
//   tavrick-bench-page --db PATH --column C [--next N]
//
// Lists every value of the column (Reset), then presses Next N times (default 100) and prints the
// median and the slowest of those, then kept=N distinct=D seconds=S rows_per_s=R for the search.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/DBHelper.h"
#include "search/FilterFactory.h"
#include "database/SqlConnection.h"
#include "TwitterDefault.h"

namespace {

QString optionOf(const QStringList &arguments, const QString &name, const QString &fallback = QString())
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString database = optionOf(arguments, QStringLiteral("--db"));
    const QString column = optionOf(arguments, QStringLiteral("--column"));
    const int presses = qMax(1, optionOf(arguments, QStringLiteral("--next"), QStringLiteral("100")).toInt());
    if (database.isEmpty() || column.isEmpty()) {
        std::fprintf(stderr, "usage: tavrick-bench-page --db PATH --column C [--next N]\n");
        return 2;
    }

    DBHelper helper(database, QStringLiteral("Tavrick"));
    helper.setInputTable(QStringLiteral("input"));
    helper.setFilteredTable(QStringLiteral("filtered"));
    helper.setTempResults(QStringLiteral("tempResults"));
    const qint64 rows = helper.getTotalInputRows();
    auto *factory = new FilterFactory(&helper, column);
    QString filterTable;
    QString frequencyTable;
    {
        TwitterDefault widget(&helper, factory, nullptr, nullptr);
        filterTable = factory->uniqMainTableName();
        frequencyTable = factory->frequencyTableName();
        QElapsedTimer timer;
        timer.start();
        widget.findTwitterDefault(true);
        widget.waitForSearch();
        const double searchSeconds = double(timer.nsecsElapsed()) / 1e9;

        std::vector<double> milliseconds;
        for (int i = 0; i < presses; ++i) {
            timer.restart();
            widget.showMainTableViewNext();
            milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const QString label = widget.findChild<QLabel *>(QStringLiteral("labelPage"))->text();
        std::sort(milliseconds.begin(), milliseconds.end());
        std::printf("next_presses=%d next_ms_median=%.2f next_ms_max=%.2f last_page_label=%s\n", presses,
                    milliseconds[milliseconds.size() / 2], milliseconds.back(), qPrintable(label));
        std::printf("kept=%lld distinct=%lld seconds=%.4f rows_per_s=%.0f\n",
                    static_cast<long long>(factory->mainTableRowsTotal()),
                    static_cast<long long>(factory->uniqMainTableNamePageRows()), searchSeconds,
                    searchSeconds > 0 ? double(rows) / searchSeconds : 0.0);
    }
    for (const QString &table : {filterTable, frequencyTable})
        helper.executeQuery(QStringLiteral("DROP TABLE IF EXISTS %1").arg(SqlConnection::quote(table)));
    return 0;
}
