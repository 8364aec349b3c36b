// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "SearchFilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterCount;
}

/// The count range over one column: keeps the rows whose count lies between two coupled bounds,
/// searched on a worker thread as soon as a bound changes, and shows the kept whole numbers as a
/// paged frequency list.
class TwitterCount : public SearchFilterWidget
{
    Q_OBJECT

public:
    class WorkThreadFilterData;

    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TwitterCount(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                 QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterCount() override;

    /// Starts a search with the two bounds (`reset` false) or lists every count, after the running one.
    void findTwitterCount(bool reset);
    /// Makes `maxCount` the maximum of both bounds, lowering a bound above it, without a search.
    void showMaxCount(qint64 maxCount);
    void readSettings(PanelSettings &settings) const override;
    void applySettings(const PanelSettings &settings) override;

protected:
    void startSearch(bool listAll) override { findTwitterCount(listAll); }

private:
    void makeConnections();
    void coupleUpperBound(int lowerBound);
    void coupleLowerBound(int upperBound);

    std::unique_ptr<Ui::TwitterCount> ui;
};
