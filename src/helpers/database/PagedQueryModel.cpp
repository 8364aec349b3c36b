// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/PagedQueryModel.h"

// The static overload lets callers that hold only a QAbstractItemModel set the number without
// casting it themselves.
void PagedQueryModel::setFirstRowNumber(QAbstractItemModel *model, qint64 number)
{
    // qobject_cast gives null both for a null model and for a model of another class, so either
    // one is left unchanged.
    if (auto *paged = qobject_cast<PagedQueryModel *>(model))
        paged->setFirstRowNumber(number);
}
