// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <memory>

#include "SearchFilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterDate;
}

/// The date range over one column: keeps the rows whose date-time lies between two bounds, both
/// included, searched on a worker thread, and shows the kept values as a paged frequency list. The
/// bounds start at the column's earliest and latest date-time.
class TwitterDate : public SearchFilterWidget
{
    Q_OBJECT

public:
    class WorkThreadFilterData;

    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`. Reads the whole column once for the bounds.
    TwitterDate(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterDate() override;

    /// Starts a search with the two bounds (`reset` false) or lists every parsable value, after the
    /// running one.
    void findTwitterDate(bool reset);
    /// The lower bound: only its date and time fields count (held as UTC, so that none is moved).
    QDateTime dateTimeFrom() const;
    /// The upper bound: only its date and time fields count (held as UTC, so that none is moved).
    QDateTime dateTimeTo() const;
    void readSettings(PanelSettings &settings) const override;
    void applySettings(const PanelSettings &settings) override;

protected:
    void startSearch(bool listAll) override { findTwitterDate(listAll); }

private:
    void makeConnections();
    void setInitialBounds();

    std::unique_ptr<Ui::TwitterDate> ui;
};
