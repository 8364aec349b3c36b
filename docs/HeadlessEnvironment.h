// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>

#include <memory>

/// Prepares the process environment so that a Qt GUI application runs without a display.
///
/// Must be constructed before the application object and outlive it: it selects the offscreen
/// platform and provides a private runtime folder when the caller's environment names none.
class HeadlessEnvironment
{
public:
    HeadlessEnvironment();

private:
    static void selectOffscreenPlatform();
    void provideRuntimeFolder();

    std::unique_ptr<QTemporaryDir> m_runtimeFolder;
};
