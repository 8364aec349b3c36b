// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowReader.h"

#include "NumberText.h"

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
        m_errorString = m_skipKind == SkipKind::NotUtf8 ? QStringLiteral("the header row is not valid UTF-8")
                                                        : QStringLiteral("the header row cannot be read");
        return false;
    case Status::Row:
        break;
    }
    for (const CellValue &cell : row) {
        switch (cell.kind) {
        case CellValue::Kind::Text:
            texts << QString::fromUtf8(cell.text.data(), int(cell.text.size()));
            break;
        case CellValue::Kind::Integer:
            texts << integerQText(cell.integer);
            break;
        case CellValue::Kind::Real:
            texts << realQText(cell.real);
            break;
        case CellValue::Kind::Null:
            texts << QString();
            break;
        }
    }
    return true;
}
