// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLayout>
#include <QList>

class QBoxLayout;

/// Lays its items out left to right and starts a new line where the next one would not fit, so a
/// row of controls takes the width it is given: one line when there is room, more when there is not.
/// Items of a line are centred on the line's height.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    /// Replaces the horizontal row `row` of a box layout, in place, by a flowing row of its widgets:
    /// each group of `groupSizes` widgets (in row order) stays together on one line; widgets after
    /// the last group form one more group. The row's spacers go. Returns the new row's widget.
    static QWidget *flowRow(QBoxLayout *row, const QList<int> &groupSizes);
    /// The box layout that holds `widget` as one of its own items, or null.
    static QBoxLayout *rowOf(QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem *> m_items;
};
