// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "search/RegexSearches.h"
#include "SearchFilterWidget.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// A filter widget whose search is a text search: terms or one regular expression with their options
/// and logic, built into patterns and run on the worker thread.
class TextSearchFilterWidget : public SearchFilterWidget
{
    Q_OBJECT

public:
    /// The form's controls of the text search.
    struct TextSearchControls
    {
        QCheckBox *checkBoxWords;
        QCheckBox *checkBoxCase;
        QCheckBox *checkBoxRegex;
        QRadioButton *radioButtonLogicAND;
        QRadioButton *radioButtonLogicNOT;
        QLineEdit *lineEditSearch;
        QPushButton *pushButtonFind;
        QPushButton *pushButtonReset;
        QCheckBox *checkBoxAccents; ///< "Ignore accents", where the form has it (null otherwise)
    };

    void readSettings(PanelSettings &settings) const override;
    void applySettings(const PanelSettings &settings) override;

protected:
    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TextSearchFilterWidget(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                           QProgressBar *progressBar, QWidget *parent);

    /// Searches with `controls`: Enter and Find search, Reset lists every value, Regex greys out the
    /// options it ignores.
    void setUpTextSearch(const TextSearchControls &controls);
    /// Starts a search (`reset` false) or lists every value (`reset` true), after the running one; an
    /// invalid expression only warns.
    void findText(bool reset);
    void startSearch(bool listAll) override { findText(listAll); }

private:
    QString searchLogic() const;
    void setRegexMode(bool regex);
    void makeTextSearchConnections();

    TextSearchControls m_text{};
    RegexSearches m_regexSearches;
};
