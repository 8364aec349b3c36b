// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterReportPanels.h"

#include <QToolBox>

#include "FilterMain.h"
#include "SearchFilterWidget.h"
#include "TwitterInclude.h"
#include "search/FilterFactory.h"

namespace {

// Ties a form element's object name to the name the report prints for it.
struct Label {
    const char *objectName;
    const char *text;
    bool isSwitch; ///< a check box: "yes" or "no"
};

// The form elements of the four filter widgets, in the order the report lists them.
constexpr Label kLabels[] = {
    {"lineEditSearch", "terms", false},           {"checkBoxWords", "whole words", true},
    {"checkBoxCase", "case sensitive", true},     {"checkBoxRegex", "regular expression", true},
    {"checkBoxAccents", "ignore accents", true},  {"spinBoxFrom", "from", false},
    {"spinBoxTo", "to", false},                   {"dateTimeEditFrom", "from", false},
    {"dateTimeEditTo", "to", false},
};

// Turns two template names into readable words; any other kind is printed as it is.
QString kindText(const QString &kind)
{
    if (kind == QLatin1String("default"))
        return QStringLiteral("text");
    if (kind == QLatin1String("includeList"))
        return QStringLiteral("include list");
    return kind;
}

} // namespace

QList<QPair<QString, QString>> FilterReportPanels::readableSettings(const QStringList &inputs)
{
    // The key is the text before the first '=' and the value is all after it, so
    // "lineEditSearch=a=b" gives "a=b"; a repeated key keeps its last value.
    QMap<QString, QString> values;
    for (const QString &input : inputs)
        values.insert(input.section(QLatin1Char('='), 0, 0), input.section(QLatin1Char('='), 1));
    QList<QPair<QString, QString>> settings;
    // Each logic radio button whose input is "1" adds a "logic" entry, checked in the order AND,
    // OR, NOT.
    for (const QString &logic : {QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT")}) {
        if (values.value(QStringLiteral("radioButtonLogic") + logic) == QLatin1String("1"))
            settings.append({QStringLiteral("logic"), logic});
    }
    // kLabels fixes the order; elements missing from the inputs are skipped, a switch prints "yes"
    // only for "1" and "no" for anything else, and other values are printed verbatim.
    for (const Label &label : kLabels) {
        const QString name = QLatin1String(label.objectName);
        if (!values.contains(name))
            continue;
        const QString value = values.value(name);
        settings.append({QLatin1String(label.text),
                         label.isSwitch ? (value == QLatin1String("1") ? QStringLiteral("yes") : QStringLiteral("no")) : value});
    }
    // The logic goes after the terms it joins.
    if (!settings.isEmpty() && settings.first().first == QLatin1String("logic") && settings.size() > 1
        && settings.at(1).first == QLatin1String("terms"))
        settings.swapItemsAt(0, 1);
    // Example: [logic AND, terms x, whole words yes] becomes [terms x, logic AND, whole words
    // yes]; the swap happens only when "terms" sits right after a leading "logic".
    return settings;
}

QList<FilterReport::Panel> FilterReportPanels::fromToolBox(const QToolBox *toolBox)
{
    QList<FilterReport::Panel> panels;
    // A null tool box gives an empty list.
    const int count = toolBox ? toolBox->count() : 0;
    for (int i = 0; i < count; ++i) {
        const auto *main = qobject_cast<const FilterMain *>(toolBox->widget(i));
        // Pages that are not a FilterMain add no panel, so a panel's index can differ from its
        // page index.
        if (!main)
            continue;
        FilterReport::Panel panel;
        panel.name = main->getFilterName();
        // Only the filter type "Filter" marks a panel as opening a group.
        panel.opensGroup = main->filterType() == QLatin1String("Filter");
        panel.column = main->dataType();
        panel.kind = kindText(main->dataTypeTemplate());
        panel.output = main->chainStep().output;
        const auto *widget = qobject_cast<const SearchFilterWidget *>(main->currentFilterWidget());
        // A panel without a search widget, or whose widget holds no search, gets only the note: no
        // settings and no hits.
        if (!widget || !widget->holdsSearch()) {
            panel.note = QStringLiteral("no search");
        } else {
            panel.settings = readableSettings(widget->searchedInputs());
            panel.hits = widget->filterFactory()->getTotalMainTablePageRows();
            // An include-list widget also reports how many values its list holds.
            if (qobject_cast<const TwitterInclude *>(widget))
                panel.settings.append({QStringLiteral("included values"),
                                       QString::number(widget->filterFactory()->getTotalIncludedTableRows())});
            // The stale reason replaces the note, and may be empty.
            panel.note = widget->staleReason(panel.name);
        }
        panels.append(panel);
    }
    return panels;
}
