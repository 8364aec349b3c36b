// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// The Python interpreter that can import xlrd, the reference reader of .xls files the tests compare
/// with, or an empty string when none can (the tests that need it then skip).
QString pythonWithXlrd();
