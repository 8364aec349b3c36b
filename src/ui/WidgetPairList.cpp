// SPDX-License-Identifier: GPL-3.0-or-later
#include "WidgetPairList.h"

#include "ui_WidgetPairList.h"

#include <QSet>
#include <QStyle>

namespace {

// Returned in selectedItems' order, which may not be row order; callers here use the texts only as
// a set.
QStringList texts(const QList<QListWidgetItem *> &items)
{
    QStringList out;
    out.reserve(items.size());
    for (const QListWidgetItem *item : items)
        out << item->text();
    return out;
}

QStringList allTexts(const QListWidget *list)
{
    QStringList out;
    out.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        out << list->item(row)->text();
    return out;
}

} // namespace

WidgetPairList::WidgetPairList(QWidget *parent, bool singleSelection)
    : QWidget(parent), ui(std::make_unique<Ui::WidgetPairList>()), m_singleSelection(singleSelection)
{
    ui->setupUi(this);
    // Both lists get the same mode, so each can hold at most one selected entry in single mode.
    const auto mode = singleSelection ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    ui->listWidgetIn->setSelectionMode(mode);
    ui->listWidgetOut->setSelectionMode(mode);
    // The text is cleared so each button shows only its arrow icon.
    ui->pushButtonAdd->setText(QString());
    ui->pushButtonAdd->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ui->pushButtonRemove->setText(QString());
    ui->pushButtonRemove->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    connect(ui->pushButtonAdd, &QPushButton::clicked, this, &WidgetPairList::addValues);
    connect(ui->pushButtonRemove, &QPushButton::clicked, this, &WidgetPairList::removeValues);
}

WidgetPairList::~WidgetPairList() = default;

void WidgetPairList::populate(const QStringList &values)
{
    // Only the left list is replaced; a right entry missing from the new values is dropped at the
    // next add, because the right list is rebuilt from the left.
    ui->listWidgetIn->clear();
    ui->listWidgetIn->addItems(values);
}

void WidgetPairList::clearIn()
{
    ui->listWidgetIn->clear();
}

void WidgetPairList::clearOut()
{
    ui->listWidgetOut->clear();
}

QStringList WidgetPairList::getInValues() const
{
    return allTexts(ui->listWidgetIn);
}

QStringList WidgetPairList::getOutValues() const
{
    return allTexts(ui->listWidgetOut);
}

QLabel *WidgetPairList::labelIn() const
{
    return ui->labelIn;
}

QLabel *WidgetPairList::labelOut() const
{
    return ui->labelOut;
}

void WidgetPairList::addValues()
{
    const QList<QListWidgetItem *> selected = ui->listWidgetIn->selectedItems();
    // The wanted set is what the right list already holds, plus the selected left entries, or the
    // whole left list when none is selected.
    const QStringList wanted = getOutValues() + (selected.isEmpty() ? getInValues() : texts(selected));
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    // Rebuilt from the left list, so the right one keeps its order whatever the order of choosing.
    ui->listWidgetOut->clear();
    // Example: left [a, b, c], right [c], select a: the right list becomes [a, c].
    for (const QString &text : getInValues()) {
        if (!wantedSet.contains(text))
            continue;
        ui->listWidgetOut->addItem(text);
        // In single mode only the first wanted text in left order is kept, which can be an entry
        // that was already on the right.
        if (m_singleSelection)
            break;
    }
    clearSelections();
}

void WidgetPairList::removeValues()
{
    const QList<QListWidgetItem *> selected = ui->listWidgetOut->selectedItems();
    // With nothing selected the list is emptied and the loop below has nothing to do.
    if (selected.isEmpty())
        ui->listWidgetOut->clear();
    for (QListWidgetItem *item : selected)
        delete ui->listWidgetOut->takeItem(ui->listWidgetOut->row(item));
    clearSelections();
}

void WidgetPairList::clearSelections()
{
    ui->listWidgetIn->clearSelection();
    ui->listWidgetOut->clearSelection();
}
