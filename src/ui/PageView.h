// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QSqlQueryModel;
class QTableView;

/// Where a paged model of the core meets its table view: the view shows the page through a sort
/// proxy of its own (sorting one page never asks the database), and a new page keeps the column the
/// user sorted by.
class PageView
{
public:
    /// Shows `model` in `view` behind a new sort proxy, read-only; a proxy the view made earlier goes.
    static void attach(QTableView *view, QSqlQueryModel *model);
    /// Runs `load` (which fills the view's model with a page and returns its label) with the view's
    /// sorting off, then sorts the new page as the user last chose.
    static QString show(QTableView *view, const std::function<QString()> &load);
};
