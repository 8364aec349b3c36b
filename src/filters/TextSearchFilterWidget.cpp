// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextSearchFilterWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "FlowLayout.h"
#include "WorkThreadFilterData.h"
#include "search/FilterFactory.h"

// Until setUpTextSearch runs, m_text holds only null pointers, so no search, settings or
// regex-mode call may come before it.
TextSearchFilterWidget::TextSearchFilterWidget(DBHelper *dBHelper, FilterFactory *filterFactory,
                                               QMainWindow *parentWindow, QProgressBar *progressBar, QWidget *parent)
    : SearchFilterWidget(dBHelper, filterFactory, parentWindow, progressBar, parent)
{
}

void TextSearchFilterWidget::setUpTextSearch(const TextSearchControls &controls)
{
    // Only the control pointers are copied; the widgets stay children of the form that created
    // them.
    m_text = controls;
    // The options wrap between the check boxes and the search logic.
    FlowLayout::flowRow(FlowLayout::rowOf(m_text.checkBoxWords), {m_text.checkBoxAccents ? 4 : 3});
    // Called once per widget: a second call would add each connection again and run every search
    // twice.
    makeTextSearchConnections();
}

void TextSearchFilterWidget::makeTextSearchConnections()
{
    // clicked fires only on a user click, not on setChecked, which is why applySettings calls
    // setRegexMode itself.
    connect(m_text.checkBoxRegex, &QCheckBox::clicked, this, &TextSearchFilterWidget::setRegexMode);
    // Enter and Find run a filtered search (reset false); Reset passes true to list every value.
    connect(m_text.lineEditSearch, &QLineEdit::returnPressed, this, [this] { findText(false); });
    connect(m_text.pushButtonFind, &QPushButton::clicked, this, [this] { findText(false); });
    connect(m_text.pushButtonReset, &QPushButton::clicked, this, [this] { findText(true); });
}

void TextSearchFilterWidget::setRegexMode(bool regex)
{
    // Only the enabled state changes: the boxes keep their check marks, and findText still reads
    // and passes them.
    m_text.checkBoxCase->setEnabled(!regex);
    m_text.checkBoxWords->setEnabled(!regex);
}

QString TextSearchFilterWidget::searchLogic() const
{
    // AND is tested first, then NOT; with neither checked the logic is OR, whichever third button
    // the form has.
    if (m_text.radioButtonLogicAND->isChecked())
        return QStringLiteral("AND");
    if (m_text.radioButtonLogicNOT->isChecked())
        return QStringLiteral("NOT");
    return QStringLiteral("OR");
}

void TextSearchFilterWidget::findText(bool reset)
{
    // A form without an accents box passes a null pointer, as TwitterInclude does, so accent
    // folding counts as off.
    m_regexSearches.setSearchParameters(m_text.checkBoxWords->isChecked(), m_text.checkBoxCase->isChecked(),
                                        m_text.checkBoxRegex->isChecked(), m_text.lineEditSearch->text(),
                                        m_text.checkBoxAccents && m_text.checkBoxAccents->isChecked());
    // On a bad expression no worker starts and the factory's accent folding is left as it was.
    if (!m_regexSearches.createRegexSearchStrings()) {
        // The engine's reason and position go under the sentence, so the user can mend the expression.
        FilterSearchFeedback::warning(RegexSearches::invalidExpressionText() + QLatin1Char('\n')
                                      + m_regexSearches.errorString());
        searchFailed();
        return;
    }
    // Set on the factory before the worker is created, so the search thread already sees the new
    // folding mode.
    filterFactory()->setAccentFolding(m_regexSearches.accentFolding());
    // The worker shares the base widget's stop flag; startWorker is also told whether this is a
    // reset.
    startWorker(std::make_unique<WorkThreadFilterData>(filterFactory(), m_regexSearches.regexSearchPatterns(),
                                                       m_regexSearches.regexSearchType(), searchLogic(), reset,
                                                       stopFlag()),
                reset);
}

void TextSearchFilterWidget::readSettings(PanelSettings &settings) const
{
    // Base fields first; the text fields below overwrite nothing of the base's.
    SearchFilterWidget::readSettings(settings);
    settings.terms = m_text.lineEditSearch->text();
    settings.logic = searchLogic();
    settings.wholeWords = m_text.checkBoxWords->isChecked();
    settings.caseSensitive = m_text.checkBoxCase->isChecked();
    settings.regex = m_text.checkBoxRegex->isChecked();
    // With no accents box, false is saved.
    settings.ignoreAccents = m_text.checkBoxAccents && m_text.checkBoxAccents->isChecked();
}

void TextSearchFilterWidget::applySettings(const PanelSettings &settings)
{
    // None of these setters emits clicked, so no search starts while restoring.
    m_text.lineEditSearch->setText(settings.terms);
    m_text.checkBoxWords->setChecked(settings.wholeWords);
    m_text.checkBoxCase->setChecked(settings.caseSensitive);
    m_text.checkBoxRegex->setChecked(settings.regex);
    if (m_text.checkBoxAccents)
        m_text.checkBoxAccents->setChecked(settings.ignoreAccents);
    // Needed because setChecked on the Regex box does not emit clicked, so the Case and Words
    // boxes would keep their old enabled state.
    setRegexMode(settings.regex);
    // Any logic but AND or NOT selects the OR button, found by object name because the controls
    // struct has no pointer to it; if no child has that name, the checked button is left as it
    // was.
    if (settings.logic == QLatin1String("AND"))
        m_text.radioButtonLogicAND->setChecked(true);
    else if (settings.logic == QLatin1String("NOT"))
        m_text.radioButtonLogicNOT->setChecked(true);
    else if (auto *logicOr = findChild<QRadioButton *>(QStringLiteral("radioButtonLogicOR")))
        logicOr->setChecked(true);
}
