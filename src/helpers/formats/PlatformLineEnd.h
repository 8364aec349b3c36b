// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <string_view>

/// The line end of text files the program writes line by line (plain text and JSON Lines exports,
/// collector batch files): the platform's own.
#ifdef Q_OS_WIN
inline constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlatformLineEnd = "\n";
#endif
