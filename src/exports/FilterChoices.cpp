// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterChoices.h"

#include "FilterMain.h"
#include "FilterWidget.h"
#include "WidgetPairList.h"

namespace {

bool opensGroup(const FilterMain *panel)
{
    return panel->filterType() == QLatin1String("Filter");
}

} // namespace

FilterChoices::FilterChoices(QToolBox *toolBox)
    : m_toolBox(toolBox)
{
}

FilterMain *FilterChoices::panelAt(int position) const
{
    if (!m_toolBox || position < 0 || position >= m_toolBox->count())
        return nullptr;
    return qobject_cast<FilterMain *>(m_toolBox->widget(position));
}

QList<FilterChoices::Choice> FilterChoices::getFilterNameIndexes() const
{
    QList<Choice> choices;
    const int count = m_toolBox ? m_toolBox->count() : 0;
    for (int position = 0; position < count; ++position) {
        const FilterMain *panel = panelAt(position);
        if (panel && opensGroup(panel))
            choices.append({QStringLiteral("%1_%2").arg(choices.size() + 1).arg(panel->getFilterName()), position});
    }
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
        if (candidate.text == choice)
            return {candidate.position, panelAt(candidate.position)->getFilterName()};
    }
    return {-1, QString()};
}

QList<FilterMain *> FilterChoices::getTargetFilters(int position) const
{
    QList<FilterMain *> group;
    FilterMain *first = panelAt(position);
    if (!first)
        return group;
    group << first;
    for (int next = position + 1; FilterMain *panel = panelAt(next); ++next) {
        if (opensGroup(panel))
            break;
        group << panel;
    }
    return group;
}

std::vector<PanelOutput> FilterChoices::groupOutputs(const QString &choice) const
{
    std::vector<PanelOutput> outputs;
    for (FilterMain *panel : getTargetFilters(getMainFilterNameIndex(choice).first)) {
        const FilterWidget *widget = panel->currentFilterWidget();
        outputs.push_back(widget ? widget->panelOutput() : PanelOutput());
    }
    return outputs;
}
