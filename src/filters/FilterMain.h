// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "search/FilterChain.h"
#include "search/PanelSettings.h"

class DBHelper;
class FilterFactory;
class FilterWidget;
class QListWidget;
class QMainWindow;
class QProgressBar;

namespace Ui {
class FilterMain;
}

/// One panel of the filter chain: a name, the columns of `input`, and beside them the filter widget
/// of the chosen column, whose kind follows from the column's name. Each column's widget is built
/// once and kept, with its search, while the panel lives.
class FilterMain : public QWidget
{
    Q_OBJECT

public:
    /// A panel without a Qt parent (the tool box takes it) over the columns of `input`; its widgets
    /// report in `parentWindow`'s status bar and on `progressBar`.
    FilterMain(DBHelper *dBHelper, const QString &filterType, QProgressBar *progressBar, QMainWindow *parentWindow);
    /// Deletes the kept widgets that are not shown.
    ~FilterMain() override;

    /// The filter kind a column's name calls for: "count", "date", "include", "includeList" or "default".
    static QString filterKind(const QString &column);

    /// "Filter" (opens a filter group) or "SubFilter" (narrows it).
    QString filterType() const { return m_filterType; }
    /// Changes the panel's kind in the chain.
    void setFilterType(const QString &filterType) { m_filterType = filterType; }
    /// The current column; empty until one is chosen.
    QString dataType() const { return m_dataType; }
    /// The current column's filter kind.
    QString dataTypeTemplate() const { return m_dataTypeTemplate; }
    /// The list of columns.
    QListWidget *listWidgetDataType() const;
    /// Each column's widget, by column name.
    const QMap<QString, FilterWidget *> &cachedFilterWidgets() const { return m_cachedFilterWidgets; }
    /// The current column's widget, or null before a column is chosen.
    FilterWidget *currentFilterWidget() const { return m_cachedFilterWidgets.value(m_dataType, nullptr); }
    /// True when a widget of any of the panel's columns holds a search.
    bool holdsSearches() const;
    /// The panel as Apply and the exports walk it: its place in a group and its current widget's output.
    FilterChainStep chainStep() const;
    /// The factory most recently built for a new widget.
    FilterFactory *filterFactory() const { return m_filterFactory; }

    /// Makes the list's current item the current column and shows its widget.
    void setFilterSet();
    /// The name field's text.
    QString getFilterName() const;
    /// Sets the name field and reports the panel's label, as Return in the field does.
    void setFilterName(const QString &name);
    /// Chooses `column` in the list and shows its widget; false when the list has no such column.
    bool selectColumn(const QString &column);
    /// The panel's place, name, column and its current widget's search settings.
    PanelSettings settings() const;
    /// Gives the panel's grandparent (the tool box's page area) the minimum height `height`.
    void setParentMinimumHeight(int height);
    /// Stops every running search of the panel's widgets and waits for them.
    void stopSearches();
    /// The user's Stop: asks every running search of the panel's widgets to end at its next check,
    /// without waiting; each ends marked stopped.
    void requestStopSearches();

signals:
    /// The panel's label "{name} [{column}] ", its chain kind and a search text (always empty).
    void signalDataTypeClicked(const QString &text, const QString &filterType, const QString &search);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    FilterWidget *createFilterWidget(const QString &kind, FilterFactory *filterFactory);
    void fitColumnList();
    void showFilterWidget(const QString &previousColumn);
    void emitLabel();

    std::unique_ptr<Ui::FilterMain> ui;
    DBHelper *m_dBHelper;
    QString m_filterType;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QMainWindow> m_parentWindow;
    QString m_dataType;
    QString m_dataTypeTemplate;
    QMap<QString, FilterWidget *> m_cachedFilterWidgets;
    FilterFactory *m_filterFactory = nullptr;
};
