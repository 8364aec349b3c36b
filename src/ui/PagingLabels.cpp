// SPDX-License-Identifier: GPL-3.0-or-later
#include "PagingLabels.h"

#include <QLabel>

namespace PagingLabels {

void keepWidth(QLabel *label, int digits, Qt::Alignment alignment)
{
    const int width = label->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * label->margin();
    label->setMinimumWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
}

} // namespace PagingLabels
