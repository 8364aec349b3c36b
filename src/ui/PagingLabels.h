// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QLabel;
class QSpinBox;

/// Counters beside paging buttons ("Row: 26 of 3000") keep one width whatever number they show, so
/// the buttons after them stay where the mouse left them.
namespace PagingLabels {

/// Digits reserved for a row number or total: tables of fewer than a billion rows keep their width.
constexpr int RowDigits = 9;
/// Digits reserved for a percentage.
constexpr int PercentDigits = 3;

/// Gives `label` the width of `digits` digits and the alignment (a page number leans right, towards
/// the "of" after it; a total leans left).
void keepWidth(QLabel *label, int digits, Qt::Alignment alignment);
/// Fixes the width of a page-size box to what it needs for `digits` digits, so a growing maximum
/// never widens it.
void keepWidth(QSpinBox *box, int digits);

} // namespace PagingLabels
