// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/PagedSortProxy.h"

#include "database/PagedQueryModel.h"

QVariant PagedSortProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto *paged = qobject_cast<const PagedQueryModel *>(sourceModel());
    // The section is a proxy row, so the header counts rows in the order shown. On a page whose
    // first row number is 26, section 0 shows 26, whichever source row was sorted to the top.
    if (paged && orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 && section < rowCount())
        return paged->firstRowNumber() + section;
    // Other orientations and roles, and sections outside the rows, fall back to the proxy's usual
    // header.
    return QSortFilterProxyModel::headerData(section, orientation, role);
}
