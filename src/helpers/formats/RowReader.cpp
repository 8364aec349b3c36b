// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowReader.h"

#include "NumberText.h"

// A Skipped first record fails the header, since the names cannot be known; End on an empty file
// is success with no names.
bool RowReader::readHeader(QStringList &texts)
{
    texts.clear();
    CellRow row;
    switch (next(row)) {
    case Status::End:
        return true;
    case Status::Error:
        return false;
    case Status::Skipped:
        // The message follows the skip kind the reader set while reading that record.
        m_errorString = m_skipKind == SkipKind::NotUtf8 ? QStringLiteral("the header row is not valid UTF-8")
                                                        : QStringLiteral("the header row cannot be read");
        return false;
    case Status::Row:
        break;
    }
    for (const CellValue &cell : row)
        texts << cellQText(cell);
    return true;
}
