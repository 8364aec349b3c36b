// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetTableViewCopySort.h"

#include "ListCellDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQueryModel>
#include <QSortFilterProxyModel>

#include <algorithm>

// The delegate is parented to the view, which deletes it.
WidgetTableViewCopySort::WidgetTableViewCopySort(QWidget *parent)
    : QTableView(parent)
{
    // List cells are drawn readable; the copy still takes the stored text.
    setItemDelegate(new ListCellDelegate(this));
}

void WidgetTableViewCopySort::resizeColumnsKeepingLastInView()
{
    // The flag is never cleared here, so every later resize fits the columns again.
    m_keepLastInView = true;
    resizeColumnsToContents();
    bringLastColumnIntoView();
}

void WidgetTableViewCopySort::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Without a model there are no columns to fit.
    if (m_keepLastInView && model()) {
        resizeColumnsToContents();
        bringLastColumnIntoView();
    }
}

void WidgetTableViewCopySort::bringLastColumnIntoView()
{
    QHeaderView *header = horizontalHeader();
    QList<int> shown;
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (!isColumnHidden(column)) {
            shown << column;
            total += header->sectionSize(column);
        }
    }
    // Example: visible widths 300, 200 and 150 in a 500-pixel viewport give an excess of 150.
    int excess = total - viewport()->width();
    // With one column, or with columns that already fit, nothing shrinks.
    if (shown.size() < 2 || excess <= 0)
        return;
    // The last visible column keeps its width; only the others give way.
    shown.removeLast();
    // The widest columns give first, none below a few characters.
    std::sort(shown.begin(), shown.end(),
              [header](int a, int b) { return header->sectionSize(a) > header->sectionSize(b); });
    // The floor is the larger of the header's minimum and the width of six "M"s.
    const int narrowest = qMax(header->minimumSectionSize(), fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")));
    for (const int column : std::as_const(shown)) {
        // Example: a 300-pixel column with a 60-pixel floor gives min(150, 240) = 150, which
        // settles the whole excess.
        const int give = qMin(excess, header->sectionSize(column) - narrowest);
        if (give <= 0)
            continue;
        header->resizeSection(column, header->sectionSize(column) - give);
        excess -= give;
        if (excess <= 0)
            break;
    }
}

void WidgetTableViewCopySort::keyPressEvent(QKeyEvent *event)
{
    // Copy is taken over before the base class sees the key.
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString WidgetTableViewCopySort::selectionText() const
{
    if (!selectionModel() || !model())
        return QString();
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return QString();
    // The bounding rectangle of all selected cells is found first.
    int top = indexes.first().row(), bottom = top;
    int left = indexes.first().column(), right = left;
    for (const QModelIndex &index : indexes) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const int columns = right - left + 1;
    QStringList blankRow;
    for (int c = 0; c < columns; ++c)
        blankRow << QString();
    // The grid spans the whole rectangle, so unselected cells inside it stay blank. Example:
    // selecting (0,0) and (2,2) gives a 3×3 grid with seven blanks.
    QVector<QStringList> grid(bottom - top + 1, blankRow);
    QStringList header = blankRow;
    QVector<bool> titled(columns, false);
    for (const QModelIndex &index : indexes) {
        const int c = index.column() - left;
        const QVariant value = index.data(Qt::DisplayRole);
        // Null values, such as SQL NULL, are copied as empty text.
        if (value.isValid() && !value.isNull())
            grid[index.row() - top][c] = value.toString();
        if (!titled[c]) {
            titled[c] = true;
            // Each title is fetched once per column; a column inside the rectangle with no
            // selected cell keeps a blank title.
            header[c] = model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        }
    }
    // Tab between cells and a newline after every line, the last one included.
    QString text = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList &row : std::as_const(grid))
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

void WidgetTableViewCopySort::copyTableItems()
{
    const QString text = selectionText();
    // The text is empty only when nothing is selected; the clipboard is then left untouched.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void WidgetTableViewCopySort::clearTableHeader()
{
    // The header shares the view's model; behind a sort proxy the query model holds the titles.
    QAbstractItemModel *headerModel = horizontalHeader()->model();
    if (auto *proxy = qobject_cast<QSortFilterProxyModel *>(headerModel))
        headerModel = proxy->sourceModel();
    // Clearing the query model removes its rows and its column titles together; other models are
    // left as they are.
    if (auto *queryModel = qobject_cast<QSqlQueryModel *>(headerModel))
        queryModel->clear();
}
