// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "dates/ParsedDateTime.h"

#include "SearchFilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;
class QThread;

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
    /// `parentWindow`'s status bar and on `progressBar`. Reads the whole column once for the bounds,
    /// on a thread of its own: until they arrive the bounds of a column without dates stand.
    TwitterDate(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search and the bounds' scan first.
    ~TwitterDate() override;
    /// True until the column's earliest and latest date-times have been read into the bounds.
    bool boundsPending() const { return m_boundsScan != nullptr; }
    /// Stops the bounds' scan and waits for it, then the search.
    void stopSearch() override;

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
    void setInitialBounds(const QString &path);
    void showBounds();
    void stopBoundsScan();

    std::unique_ptr<Ui::TwitterDate> ui;
    std::unique_ptr<QThread> m_boundsScan;
    std::atomic<bool> m_boundsStop{false};
    /// Written by the scan before it ends, read after it.
    std::pair<std::optional<ParsedDateTime>, std::optional<ParsedDateTime>> m_bounds;
    std::pair<QDateTime, QDateTime> m_placeholders;
};
