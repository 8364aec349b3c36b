// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBox>

#include "search/FilterChain.h"
#include "search/PanelSettings.h"

class DBHelper;
class FilterMain;
class QMainWindow;
class QProgressBar;

/// The filter chain as the window shows it: one page per filter panel, in chain order. It owns the
/// panels (adding, removing, moving, promoting to "Filter", their page titles) and hands out the
/// chain's steps and groups, so that Apply and the exports read the same chain the same way.
class FilterToolBox : public QToolBox
{
    Q_OBJECT

public:
    explicit FilterToolBox(QWidget *parent = nullptr);
    ~FilterToolBox() override;

    /// What new panels are built over: the working database, the progress bar and the window in
    /// whose status bar their searches report.
    void setUp(DBHelper *dBHelper, QProgressBar *progressBar, QMainWindow *window);

    /// Appends a "Filter" or "SubFilter" panel on `column` (empty: the first column) and makes it
    /// current; null when `input` has no such column.
    FilterMain *addPanel(const QString &type, const QString &column = QString());
    /// Removes the current panel; the panel after it opens a group of its own.
    void removeCurrentPanel();
    /// Moves the current panel "up" or "down"; a panel reaching the first place becomes a "Filter".
    void moveCurrentPanel(const QString &direction);
    /// Removes every panel, the last first.
    void removeAllPanels();
    /// Titles the current page after its panel's report: "Filter: {text} {search}".
    void setCurrentTitle(const QString &text, const QString &filterType, const QString &search);

    /// The panel at `index`, or null.
    FilterMain *panel(int index) const;
    /// The chain's steps in order: each panel's place in a group and its current output.
    QList<FilterChainStep> steps() const;
    /// The group at `position`: the panel there and each "SubFilter" after it up to the next
    /// "Filter"; empty for a position outside the chain.
    QList<FilterMain *> groupAt(int position) const;
    /// The positions of the panels that open a group of kind "Filter", in chain order.
    QList<int> filterPositions() const;

    /// Every panel's settings in chain order.
    QList<PanelSettings> settings() const;
    /// Appends panels built from `panels`, in order, with their settings. With `savedTables` a panel
    /// takes the result its tables in the working database hold (a saved database); any other panel
    /// that had searched searches again. Returns the panels that could not be built because `input`
    /// lacks their column, as "Name [column]".
    QStringList restore(const QList<PanelSettings> &panels, bool savedTables);

    /// The first panel whose result is not current, as the sentence Apply shows; empty when all are.
    QString stalePanelText() const;
    /// True when a panel holds a search.
    bool holdsSearches() const;
    /// Stops every running search and waits for it, before the tables may go.
    void stopSearches();
    /// Asks every running search to stop at its next check.
    void requestStopSearches();

signals:
    /// The number of panels changed.
    void panelCountChanged(int count);

private:
    void promoteToFilter(int index);
    void titleFromPanel(int index);

    DBHelper *m_dBHelper = nullptr;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QMainWindow> m_window;
    QIcon m_filterIcon;
    QIcon m_subFilterIcon;
};
