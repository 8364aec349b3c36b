// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageView.h"

#include <QSqlQueryModel>
#include <QTableView>

#include "database/PagedSortProxy.h"

// The proxy is parented to the view. An earlier proxy is deleted only if it is a PagedSortProxy
// owned by this view, and only after setModel, when the view no longer uses it.
void PageView::attach(QTableView *view, QSqlQueryModel *model)
{
    auto *proxy = new PagedSortProxy(view);
    proxy->setSourceModel(model);
    QAbstractItemModel *previous = view->model();
    view->setModel(proxy);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (auto *previousProxy = qobject_cast<PagedSortProxy *>(previous); previousProxy && previousProxy->parent() == view)
        delete previousProxy;
}

QString PageView::show(QTableView *view, const std::function<QString()> &load)
{
    if (!view)
        return load();
    // Sorting stays off while load runs. Turning it back on re-sorts the loaded rows once by the
    // header's current column and order.
    view->setSortingEnabled(false);
    const QString label = load();
    view->setSortingEnabled(true);
    return label;
}
