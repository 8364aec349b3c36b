// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlotOptions.h"

#include <QDialog>

#include <memory>

namespace Ui {
class PlotOptionsDialog;
}

/// The plot window's options: axis titles, limits and scales, each line's colour, width and style,
/// the legend's place and the plot area's margins. Apply and OK hand the edited options over.
class PlotOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PlotOptionsDialog(const PlotOptions &initial, QWidget *parent = nullptr);
    ~PlotOptionsDialog() override;

    /// The options as the form shows them now.
    PlotOptions options() const;
    /// Shows `options` in the form.
    void setOptions(const PlotOptions &options);

signals:
    /// Apply or OK was pressed with these options.
    void applied(const PlotOptions &options);

private:
    void showLine(int index);
    void keepLine();
    void chooseColour();
    void showMarginsEnabled();

    std::unique_ptr<Ui::PlotOptionsDialog> ui;
    PlotOptions m_options;
    int m_shownLine = -1;
};
