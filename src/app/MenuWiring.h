// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class MainWindow;

namespace Ui {
class MainWindow;
}

/// The window's menus: icons and shortcuts of the File entries and each entry's action.
class MenuWiring
{
public:
    static void wire(MainWindow &window, Ui::MainWindow &ui);
};
