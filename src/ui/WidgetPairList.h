// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class WidgetPairList;
}

/// Picks a subset of a list of texts: the available values in the left list, the chosen ones in
/// the right list, two arrow buttons to move values across. The right list always follows the left
/// list's order; the left list is never changed by moves.
class WidgetPairList : public QWidget
{
    Q_OBJECT

public:
    /// Builds the form; singleSelection also makes both lists single-selection.
    explicit WidgetPairList(QWidget *parent = nullptr, bool singleSelection = false);
    ~WidgetPairList() override;

    /// True while adding keeps at most one entry in the right list.
    bool singleSelection() const { return m_singleSelection; }
    /// Changes the adding rule only; the lists keep their selection modes.
    void setSingleSelection(bool value) { m_singleSelection = value; }

    /// Replaces the left list by `values`, in this order; the right list stays.
    void populate(const QStringList &values);
    /// Empties the left list.
    void clearIn();
    /// Empties the right list.
    void clearOut();
    /// The texts of the left list, top to bottom.
    QStringList getInValues() const;
    /// The texts of the right list, top to bottom.
    QStringList getOutValues() const;

    /// The caption above the left list, for the owner's own text.
    QLabel *labelIn() const;
    /// The caption above the right list, for the owner's own text.
    QLabel *labelOut() const;

public slots:
    /// Adds the selected left entries (all when none is selected) to the right list.
    void addValues();
    /// Removes the selected right entries (all when none is selected).
    void removeValues();

private:
    void clearSelections();

    std::unique_ptr<Ui::WidgetPairList> ui;
    bool m_singleSelection = false;
};
