// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "LoadReport.h"

/// Sorts a load's files before anything reads them: a file that cannot be opened (with the
/// reason) and an empty file are left out and named in the report; the others are loaded.
class InputFileCheck
{
public:
    struct Result {
        QStringList usable; ///< the files to load, in the given order
        LoadReport leftOut; ///< the files left out: failures() and emptyFiles()
    };

    /// Checks each file; a file holding only white space counts as empty.
    static Result check(const QStringList &files);
};
