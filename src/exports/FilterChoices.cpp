// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterChoices.h"

#include "FilterMain.h"
#include "FilterToolBox.h"
#include "WidgetPairList.h"

// qobject_cast gives null for any tool box that is not a FilterToolBox. Every method then returns
// empty results.
FilterChoices::FilterChoices(QToolBox *toolBox)
    : m_toolBox(qobject_cast<FilterToolBox *>(toolBox))
{
}

QList<FilterChoices::Choice> FilterChoices::getFilterNameIndexes() const
{
    QList<Choice> choices;
    if (!m_toolBox)
        return choices;
    // k is the number of choices so far plus one, not the panel's position. Example: Filter panels
    // at positions 0 and 3 named A and B give "1_A"@0 and "2_B"@3.
    for (const int position : m_toolBox->filterPositions())
        choices.append({QStringLiteral("%1_%2").arg(choices.size() + 1).arg(m_toolBox->panel(position)->getFilterName()),
                        position});
    return choices;
}

QStringList FilterChoices::choiceTexts() const
{
    QStringList texts;
    for (const Choice &choice : getFilterNameIndexes())
        texts << choice.text;
    return texts;
}

void FilterChoices::populateFilterColumns(WidgetPairList *picker) const
{
    picker->populate(choiceTexts());
    updateFiltersOutList(picker);
}

void FilterChoices::updateFiltersOutList(WidgetPairList *picker)
{
    const QStringList choices = picker->getInValues();
    // A single stale entry clears the whole right list, not just that entry.
    for (const QString &entry : picker->getOutValues()) {
        if (!choices.contains(entry)) {
            picker->clearOut();
            return;
        }
    }
}

std::pair<int, QString> FilterChoices::getMainFilterNameIndex(const QString &choice) const
{
    // Resolved against the chain as it is now, so a renamed or moved panel is never mistaken.
    for (const Choice &candidate : getFilterNameIndexes()) {
        // The "k_" prefix makes every text unique, so at most one candidate matches. When
        // m_toolBox is null the list is empty, and the panel lookup below is never reached.
        if (candidate.text == choice)
            return {candidate.position, m_toolBox->panel(candidate.position)->getFilterName()};
    }
    return {-1, QString()};
}

QList<FilterMain *> FilterChoices::getTargetFilters(int position) const
{
    return m_toolBox ? m_toolBox->groupAt(position) : QList<FilterMain *>();
}

std::vector<PanelOutput> FilterChoices::groupOutputs(const QString &choice) const
{
    std::vector<PanelOutput> outputs;
    if (!m_toolBox)
        return outputs;
    // The group as Apply forms it, from the chain's steps.
    const int position = getMainFilterNameIndex(choice).first;
    const QList<FilterChainStep> steps = m_toolBox->steps();
    for (const auto &[begin, end] : FilterChain::groupRanges(steps)) {
        if (begin != position)
            continue;
        // end is exclusive; each panel's output in the range is pushed in chain order.
        for (int i = begin; i < end; ++i)
            outputs.push_back(steps.at(i).output);
    }
    return outputs;
}
