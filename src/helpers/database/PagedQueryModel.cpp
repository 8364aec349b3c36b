// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/PagedQueryModel.h"

void PagedQueryModel::setFirstRowNumber(QAbstractItemModel *model, qint64 number)
{
    if (auto *paged = qobject_cast<PagedQueryModel *>(model))
        paged->setFirstRowNumber(number);
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount())
        return m_firstRowNumber + section;
    return QSqlQueryModel::headerData(section, orientation, role);
}
