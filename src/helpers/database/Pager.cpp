// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/Pager.h"

#include "database/PagedQueryModel.h"

#include <QSqlQuery>

Pager::Pager()
    : m_model(std::make_unique<PagedQueryModel>())
{
}

Pager::~Pager() = default;
Pager::Pager(Pager &&) noexcept = default;
Pager &Pager::operator=(Pager &&) noexcept = default;

qint64 Pager::turned(qint64 offset, qint64 total, const QString &nav, int limit)
{
    if (nav == QLatin1String("first"))
        return 0;
    if (nav == QLatin1String("previous"))
        return offset - limit <= 0 ? 0 : offset - limit;
    // At the end the offset becomes total - 1. With a total of 60, offset 50 and limit 25, 75 >=
    // 60 gives 59, a page that holds only the last row.
    if (nav == QLatin1String("next"))
        return offset + limit >= total ? total - 1 : offset + limit;
    return offset;
}

QString Pager::label(qint64 count) const
{
    return count == 0 ? QStringLiteral("0") : QString::number(firstRow() + 1);
}

void Pager::numberRows()
{
    // firstRow() raises the -1 that "next" gives on an empty table to 0, so the header still
    // counts from 1.
    m_model->setFirstRowNumber(firstRow() + 1);
}

void Pager::bind(const QSqlDatabase &db)
{
    m_model->setQuery(QSqlQuery(db));
}

void Pager::clear()
{
    // A null driver on the model's query means there is no connection left to ask, so the page is
    // kept as it is.
    if (m_model->query().driver())
        m_model->clear();
}
