// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JsonFieldPicker.h"
#include "JsonlDocumentReader.h"
#include "RowReader.h"

#include <QStringList>

/// Reads a JSON Lines file (also .json and .data files: one document per line) as rows of one cell
/// per header. Headers are field paths, the key names from the top level down joined with "_",
/// list positions left out; a line's cells are those of its flattened and folded record
/// (JsonFieldPicker). A line without a readable document (JsonlDocumentReader) is Skipped.
class JsonlRowReader : public RowReader
{
public:
    /// A reader for the given field paths, in column order.
    explicit JsonlRowReader(const QStringList &headers);

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

private:
    JsonlDocumentReader m_documents;
    JsonFieldPicker m_picker;
};
