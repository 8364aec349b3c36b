// SPDX-License-Identifier: GPL-3.0-or-later
#include "PagingLabels.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <limits>

namespace PagingLabels {

void keepWidth(QLabel *label, int digits, Qt::Alignment alignment)
{
    const int width = label->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * label->margin();
    label->setMinimumWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
}

void keepWidth(QSpinBox *box, int digits)
{
    // The box's own size hint for its widest value, taken with a maximum of `digits` nines.
    const QSignalBlocker quiet(box);
    const int minimum = box->minimum();
    const int maximum = box->maximum();
    const int value = box->value();
    int widest = 9;
    for (int i = 1; i < digits && widest < std::numeric_limits<int>::max() / 10; ++i)
        widest = widest * 10 + 9;
    box->setRange(minimum, widest);
    const int width = box->sizeHint().width();
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setFixedWidth(width);
}

} // namespace PagingLabels
