// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "TextSearchFilterWidget.h"

class DBHelper;
class FilterFactory;
class QMainWindow;
class QProgressBar;

namespace Ui {
class TwitterDefault;
}

/// The text search over one column: terms or one regular expression with their options and logic,
/// run on a worker thread into the factory's filter table, and the kept values shown as a paged
/// frequency list.
class TwitterDefault : public TextSearchFilterWidget
{
    Q_OBJECT

public:
    /// A widget over `filterFactory`'s column, which it takes over; the search reports in
    /// `parentWindow`'s status bar and on `progressBar`.
    TwitterDefault(DBHelper *dBHelper, FilterFactory *filterFactory, QMainWindow *parentWindow,
                   QProgressBar *progressBar, QWidget *parent = nullptr);
    /// Waits for a running search first.
    ~TwitterDefault() override;

    /// Starts a search (`reset` false) or lists every value (`reset` true), after the running one.
    void findTwitterDefault(bool reset);

private:
    std::unique_ptr<Ui::TwitterDefault> ui;
};
