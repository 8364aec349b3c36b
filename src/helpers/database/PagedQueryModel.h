// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlQueryModel>

/// The query model behind a paged table view: it knows the place of its page's first row in the whole
/// table, so the view's row header (PagedSortProxy) shows 26 to 50 on the second page of 25.
class PagedQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    using QSqlQueryModel::QSqlQueryModel;

    /// The number the first row of the page shows (its offset plus 1).
    void setFirstRowNumber(qint64 number) { m_firstRowNumber = number; }
    qint64 firstRowNumber() const { return m_firstRowNumber; }
    /// Sets `model`'s first row number when it is a paged model.
    static void setFirstRowNumber(QAbstractItemModel *model, qint64 number);

private:
    qint64 m_firstRowNumber = 1;
};
