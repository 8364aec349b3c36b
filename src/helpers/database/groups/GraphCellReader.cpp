// SPDX-License-Identifier: GPL-3.0-or-later
#include "database/groups/GraphCellReader.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace {

// Only these can open a JSON text: plain words are never handed to the parser.
bool mayBeJson(std::string_view text)
{
    // Leading blanks are skipped and the first other character decides: a bracket, a quote, a
    // minus sign or digit, or the first letter of true, false or null. An empty or all-blank text
    // gives false.
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '[' || c == '{' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f'
               || c == 'n';
    }
    return false;
}

// A real with a whole value that an integer can hold is that integer, as a node.
bool wholeReal(double value, qint64 &whole)
{
    // The ±9.2e18 bound stays inside qint64's range (about ±9.22e18), so the cast below is
    // defined. For example, 3.0 gives 3 and 3.5 is refused.
    if (!std::isfinite(value) || value != std::trunc(value) || value < -9.2e18 || value > 9.2e18)
        return false;
    whole = qint64(value);
    return true;
}

} // namespace

bool GraphCellReader::read(const CellValue &cell, CellRow &values)
{
    values.clear();
    // Non-text cells, and texts that cannot open JSON, stand for themselves unless they are no
    // value. The result is false because no array was read.
    if (cell.kind != CellValue::Kind::Text || !mayBeJson(cell.text)) {
        if (!isNoValue(cell))
            values.push_back(cell);
        return false;
    }
    // Array leaves the items in `values`, and Scalar leaves the one value in m_scalar. None is
    // text that opens like JSON but does not decode as a whole value (for example `12 apples`),
    // and it falls through to be kept unchanged.
    switch (m_decoder.decodeValue(cell.text, m_scalar, values)) {
    case ListCellDecoder::Json::Array:
        dropRepeats(values);
        return true;
    case ListCellDecoder::Json::Scalar:
        if (!isNoValue(m_scalar))
            values.push_back(std::move(m_scalar));
        return false;
    case ListCellDecoder::Json::None: break;
    }
    values.push_back(cell);
    return false;
}

bool GraphCellReader::isNoValue(const CellValue &value)
{
    return value.isNull() || (value.kind == CellValue::Kind::Text && value.text.empty());
}

void GraphCellReader::dropRepeats(CellRow &values)
{
    // Compacts the array in place and keeps each first occurrence. m_seen is searched linearly,
    // and its buffers are reused between cells. For example, [1, 1.0, "1", ""] gives keys i1 and
    // i1 (the second is dropped), then t1 (kept), and the empty text is skipped, leaving [1, "1"].
    m_seen.clear();
    size_t kept = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // An empty text item names nothing, as an empty cell does.
        if (values[i].kind == CellValue::Kind::Text && values[i].text.empty())
            continue;
        m_key.clear();
        appendKey(m_key, values[i]);
        if (std::find(m_seen.begin(), m_seen.end(), m_key) != m_seen.end())
            continue;
        m_seen.push_back(m_key);
        if (kept != i)
            values[kept] = std::move(values[i]);
        ++kept;
    }
    values.resize(kept);
}

// A kind letter precedes the value, so the integer 1 ("i1") and the text "1" ("t1") stay two
// nodes. A whole real such as 2.0 gives "i2", the same key as the integer 2.
void GraphCellReader::appendKey(std::string &out, const CellValue &value)
{
    qint64 whole = 0;
    switch (value.kind) {
    case CellValue::Kind::Null: out += 'n'; return;
    case CellValue::Kind::Integer:
        out += 'i';
        appendIntegerText(out, value.integer);
        return;
    case CellValue::Kind::Real:
        if (wholeReal(value.real, whole)) {
            out += 'i';
            appendIntegerText(out, whole);
        } else {
            out += 'r';
            appendRealText(out, value.real);
        }
        return;
    case CellValue::Kind::Text:
        out += 't';
        out += value.text;
        return;
    }
}

// Unlike appendKey, no kind letter is added, so the integer 1 and the text "1" show as the same
// text.
std::string GraphCellReader::text(const CellValue &value)
{
    switch (value.kind) {
    case CellValue::Kind::Null: return {};
    case CellValue::Kind::Integer: return integerText(value.integer);
    case CellValue::Kind::Real: return realText(value.real);
    case CellValue::Kind::Text: return value.text;
    }
    return {};
}
