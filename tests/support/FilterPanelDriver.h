// SPDX-License-Identifier: GPL-3.0-or-later
// Sets up a filter panel of the main window's chain as a user would: its name, its column and a
// text search, waiting for the search to end.
#pragma once

#include "FilterMain.h"
#include "TwitterDefault.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBox>

// Names the panel at `index`, chooses the column in row `column` of its list and searches it for
// `text`; false when the panel has no text filter for that column.
inline bool searchPanel(QToolBox *toolBox, int index, const QString &name, int column, const QString &text)
{
    toolBox->setCurrentIndex(index);
    auto *panel = qobject_cast<FilterMain *>(toolBox->widget(index));
    panel->findChild<QLineEdit *>(QStringLiteral("lineEditName"))->setText(name);
    panel->listWidgetDataType()->setCurrentRow(column);
    panel->setFilterSet();
    auto *widget = qobject_cast<TwitterDefault *>(panel->currentFilterWidget());
    if (!widget)
        return false;
    widget->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"))->setText(text);
    widget->findChild<QPushButton *>(QStringLiteral("pushButtonFind"))->click();
    widget->waitForSearch();
    return true;
}
