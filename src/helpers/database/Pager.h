// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class PagedQueryModel;
class QSqlDatabase;

/// One paged list over a table: its model, the offset of its page and the total it pages through.
/// The input and filtered tables, the frequency lists and the include lists all page by it, so the
/// rule of the buttons is written once. Views attach to model() in the widget layer.
class Pager
{
public:
    /// Makes the page's model; it lives as long as the pager.
    Pager();
    ~Pager();
    Pager(Pager &&) noexcept;
    Pager &operator=(Pager &&) noexcept;

    PagedQueryModel *model() const { return m_model.get(); }
    qint64 offset() const { return m_offset; }
    void setOffset(qint64 offset) { m_offset = offset; }
    qint64 total() const { return m_total; }
    void setTotal(qint64 total) { m_total = total; }

    /// Moves the offset: "first" to 0; "previous" back by `limit`, not below 0; "next" on by `limit`,
    /// or, at the end, to the last row, so that the last page shows that row alone. Any other `nav`
    /// keeps the offset (Show and the page-size box redisplay the page). With a total of 0, "next"
    /// gives -1, which the database reads as 0.
    static qint64 turned(qint64 offset, qint64 total, const QString &nav, int limit);
    /// Moves this pager's offset by turned().
    void turn(const QString &nav, int limit) { m_offset = turned(m_offset, m_total, nav, limit); }

    /// The offset as the database reads it.
    qint64 firstRow() const { return qMax<qint64>(m_offset, 0); }
    /// The page's label: "0" when `count` is 0, else the number of its first row counted from 1.
    QString label(qint64 count) const;
    /// Empties the page. A model whose connection was removed keeps its page: clearing would ask the
    /// gone driver for a new result.
    void clear();
    /// Points the model at a new connection with an empty page. A model left on a connection that
    /// was removed cannot even be cleared: its query would ask the gone driver for a new result.
    void bind(const QSqlDatabase &db);
    /// Readies the model for the page to come: its row header counts from the page's first row.
    void numberRows();

private:
    std::unique_ptr<PagedQueryModel> m_model;
    qint64 m_offset = 0;
    qint64 m_total = 0;
};
