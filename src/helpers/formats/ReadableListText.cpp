// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadableListText.h"

#include "JsonTextWriter.h"
#include "ListCellDecoder.h"

ReadableListText::ReadableListText() = default;

ReadableListText::~ReadableListText() = default;
ReadableListText::ReadableListText(ReadableListText &&) noexcept = default;
ReadableListText &ReadableListText::operator=(ReadableListText &&) noexcept = default;

void ReadableListText::apply(CellValue &cell)
{
    // Only a text that is a JSON array as a whole is a list: other text keeps its backslashes.
    if (cell.kind != CellValue::Kind::Text || !ListCellDecoder::mayBeList(cell.text)
        || cell.text.find("\\u") == std::string::npos)
        return;
    if (!m_decoder)
        m_decoder = std::make_unique<ListCellDecoder>();
    if (m_decoder->decode(cell.text, m_items))
        JsonTextWriter::makeEscapesReadable(cell.text);
}
