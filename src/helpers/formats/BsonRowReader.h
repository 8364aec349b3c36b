// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BsonDocumentReader.h"
#include "RowReader.h"

#include <QStringList>

#include <memory>

/// Reads a BSON file as rows of one cell per header. A header is a path of key names separated by
/// "~" (the field discovery joins BSON levels with "~", as key names may hold "_"); each header's
/// value is found and bound by BsonPathWalk, its types stored as BsonValueText says. Documents come
/// from BsonDocumentReader: a cut-off or corrupt document ends the file with Error after the rows
/// before it.
class BsonRowReader : public RowReader
{
public:
    /// A reader for the given "~"-separated header paths, in column order.
    explicit BsonRowReader(const QStringList &headers);
    ~BsonRowReader() override;

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

private:
    struct Columns;
    std::unique_ptr<Columns> m_columns;
    BsonDocumentReader m_documents;
};
