// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>

/// The table view of every data and frequency table: shows list cells readable (ListCellDelegate),
/// copies its selection to the clipboard as tab-separated text with a header line, and can clear its
/// column titles on a reset.
class WidgetTableViewCopySort : public QTableView
{
    Q_OBJECT

public:
    explicit WidgetTableViewCopySort(QWidget *parent = nullptr);

    /// Puts the selected block on the clipboard; with nothing selected the clipboard stays as it was.
    void copyTableItems();
    /// The text copyTableItems() would put on the clipboard ("" with nothing selected).
    QString selectionText() const;
    /// Clears the model behind the horizontal header, so neither rows nor titles show.
    void clearTableHeader();
    /// Sizes the columns to their contents, then narrows the wide ones before the last shown column
    /// so that it stays in view without scrolling (a hits list's "Freq"); kept so on every resize.
    void resizeColumnsKeepingLastInView();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bringLastColumnIntoView();

    bool m_keepLastInView = false;
};
