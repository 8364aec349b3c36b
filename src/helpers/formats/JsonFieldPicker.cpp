// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonFieldPicker.h"

#include "JsonFlatten.h"
#include "JsonTextWriter.h"
#include "NumberText.h"

#include <simdjson.h>

#include <charconv>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

using simdjson::dom::element;
using simdjson::dom::element_type;

class JsonFieldPicker::Walk
{
public:
    explicit Walk(const std::vector<std::string> &headers);
    void pick(const element &doc, CellRow &row);

private:
    enum class Mode : quint8 { Normal, AfterUnderscore, InDigits };
    // How far the folding of a key prefix has got: the trie node reached by the settled output
    // (-1 when no header starts so), and a "_" or "_<digits>" whose fate is still open; that
    // pending text is the raw key from pendStart on.
    struct FoldState {
        qint32 node = 0;
        quint32 pendStart = 0;
        Mode mode = Mode::Normal;
    };
    // One level of the walk: raw key length and fold state after it.
    struct Frame {
        quint32 rawLen = 0;
        FoldState state;
    };
    // A value of a numbered key: the flat record keeps one value per key, so a repeated key
    // replaces its value in place (the later wins, the first position stays).
    struct ListEntry {
        qint32 header;
        quint32 keyOffset;
        quint32 keyLength;
        size_t hash;
        element value;
    };

    void buildTrie(const std::vector<std::string> &headers);
    // One trie step: a dense table over the classes of bytes that occur in headers (class 0, all
    // other bytes, leads nowhere), so each character costs one lookup.
    qint32 step(qint32 node, unsigned char c) const
    {
        return node < 0 ? -1 : m_next[size_t(node) + m_byteClass[c]];
    }
    static bool mayLoseTail(const std::string &raw, size_t start);
    static bool isTailByte(unsigned char c) { return c == '_' || (c >= '0' && c <= '9') || c == '\n' || c >= 0x80; }
    bool diesAtOnce(std::string_view key, bool top) const;
    int foldDigitLength(size_t i) const;
    void emitRange(FoldState &st, size_t from, size_t to) const;
    void feed(FoldState &st, size_t from, size_t to) const;
    qint32 flush(FoldState st, size_t end) const;
    size_t tailStart(size_t end) const;
    qint32 foldedHeader() const;
    bool hasUnderscoreDigit(size_t from, size_t to) const;
    bool mayReachHeader() const;

    bool pushLevel(size_t rawStart);
    void popLevel();
    void visit(const element &v);
    void addListEntry(qint32 header, const element &v);
    void growTable();
    void writeRow(CellRow &row);

    static constexpr size_t NoTail = size_t(-1);

    quint16 m_byteClass[256] = {};
    size_t m_classCount = 1;
    // A node is named by the start of its row in m_next (its number times m_classCount), which
    // saves a multiplication per character.
    std::vector<qint32> m_next;   // node + class -> node, or -1
    std::vector<qint32> m_header; // node number -> unique header, or -1
    size_t m_columnCount = 0;
    std::vector<size_t> m_firstColumn;                        // unique header -> first column
    std::vector<std::pair<size_t, size_t>> m_repeatedColumns; // (column, column it copies)

    // Per record; kept between records so that their memory is reused.
    std::string m_raw;
    std::vector<Frame> m_frames;
    std::vector<element> m_scalars;
    std::vector<bool> m_hasScalar;
    std::vector<ListEntry> m_entries;
    std::vector<quint32> m_listLength;
    std::string m_keys;
    std::vector<quint64> m_table; // open addressing: (generation << 32) | (entry index + 1)
    quint32 m_generation = 0;
    mutable std::unordered_map<char32_t, bool> m_foldDigits; // characters outside ASCII seen so far
};

JsonFieldPicker::Walk::Walk(const std::vector<std::string> &headers)
{
    buildTrie(headers);
    m_scalars.resize(m_firstColumn.size());
    m_hasScalar.resize(m_firstColumn.size());
    m_listLength.resize(m_firstColumn.size());
    m_table.assign(64, 0);
}

void JsonFieldPicker::Walk::buildTrie(const std::vector<std::string> &headers)
{
    std::vector<std::map<unsigned char, qint32>> children(1);
    std::vector<qint32> headerOf(1, -1);
    m_columnCount = headers.size();
    for (size_t col = 0; col < headers.size(); ++col) {
        qint32 node = 0;
        for (const char ch : headers[col]) {
            const unsigned char c = static_cast<unsigned char>(ch);
            const auto it = children[size_t(node)].find(c);
            if (it != children[size_t(node)].end()) {
                node = it->second;
                continue;
            }
            const auto child = qint32(children.size());
            children[size_t(node)].emplace(c, child);
            children.emplace_back();
            headerOf.push_back(-1);
            node = child;
        }
        if (headerOf[size_t(node)] >= 0) {
            m_repeatedColumns.emplace_back(col, m_firstColumn[size_t(headerOf[size_t(node)])]);
            continue;
        }
        headerOf[size_t(node)] = qint32(m_firstColumn.size());
        m_firstColumn.push_back(col);
    }
    for (const auto &edges : children) {
        for (const auto &edge : edges) {
            if (m_byteClass[edge.first] == 0)
                m_byteClass[edge.first] = quint16(m_classCount++);
        }
    }
    m_next.assign(children.size() * m_classCount, -1);
    for (size_t n = 0; n < children.size(); ++n) {
        for (const auto &[c, child] : children[n])
            m_next[n * m_classCount + m_byteClass[c]] = qint32(size_t(child) * m_classCount);
    }
    m_header = std::move(headerOf);
}

// Length of the decimal digit (any Unicode decimal digit, as \d in the folding patterns) at raw
// position i, or 0. Keys are valid UTF-8: the parser checked them.
int JsonFieldPicker::Walk::foldDigitLength(size_t i) const
{
    const auto c = static_cast<unsigned char>(m_raw[i]);
    if (c >= '0' && c <= '9')
        return 1;
    if (c < 0xC0)
        return 0;
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (i + size_t(len) > m_raw.size())
        return 0;
    char32_t cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(m_raw[i + size_t(k)]) & 0x3F);
    // The folding patterns' own test, remembered: it costs a regular-expression match.
    auto known = m_foldDigits.find(cp);
    if (known == m_foldDigits.end())
        known = m_foldDigits.emplace(cp, isFoldDigit(cp)).first;
    return known->second ? len : 0;
}

void JsonFieldPicker::Walk::emitRange(FoldState &st, size_t from, size_t to) const
{
    for (size_t i = from; i < to && st.node >= 0; ++i)
        st.node = step(st.node, static_cast<unsigned char>(m_raw[i]));
}

// Runs the "_<digits>_" -> "_" rewrite over raw[from, to), feeding its output to the trie. The
// state lives in locals while it runs: written through the reference it would go to memory at
// every character.
void JsonFieldPicker::Walk::feed(FoldState &st, size_t from, size_t to) const
{
    qint32 node = st.node;
    Mode mode = st.mode;
    size_t pendStart = st.pendStart;
    const char *raw = m_raw.data();
    size_t i = from;
    while (i < to && node >= 0) {
        const char c = raw[i];
        if (mode == Mode::Normal) {
            if (c == '_') {
                mode = Mode::AfterUnderscore;
                pendStart = i;
            } else {
                node = step(node, static_cast<unsigned char>(c));
            }
            ++i;
            continue;
        }
        if (const int d = foldDigitLength(i)) {
            mode = Mode::InDigits;
            i += size_t(d);
            continue;
        }
        if (mode == Mode::AfterUnderscore) {
            node = step(node, '_');
            if (c == '_') {
                // The earlier "_" is not followed by a digit; this one may start a match.
                pendStart = i;
            } else {
                node = step(node, static_cast<unsigned char>(c));
                mode = Mode::Normal;
            }
        } else if (c == '_') {
            node = step(node, '_');
            mode = Mode::Normal;
        } else {
            for (size_t k = pendStart; k <= i && node >= 0; ++k)
                node = step(node, static_cast<unsigned char>(raw[k]));
            mode = Mode::Normal;
        }
        ++i;
    }
    st.node = node;
    st.mode = mode;
    st.pendStart = quint32(pendStart);
}

// The trie node of the whole folded text once the input ends at raw position end.
qint32 JsonFieldPicker::Walk::flush(FoldState st, size_t end) const
{
    if (st.mode != Mode::Normal)
        emitRange(st, st.pendStart, end);
    return st.node;
}

// Start of the "_<digits>_*" that "_\d+_*$" removes from raw[0, end), or NoTail.
size_t JsonFieldPicker::Walk::tailStart(size_t end) const
{
    size_t j = end;
    while (j > 0 && m_raw[j - 1] == '_')
        --j;
    size_t d = j;
    while (d > 0) {
        const auto c = static_cast<unsigned char>(m_raw[d - 1]);
        if (c >= '0' && c <= '9') {
            --d;
            continue;
        }
        if (c < 0x80)
            break;
        size_t k = d - 1;
        while (k > 0 && d - k < 4 && (static_cast<unsigned char>(m_raw[k]) & 0xC0) == 0x80)
            --k;
        if (foldDigitLength(k) != int(d - k))
            break;
        d = k;
    }
    if (d < j && d > 0 && m_raw[d - 1] == '_')
        return d - 1;
    return NoTail;
}

// The header that the current key folds onto, or -1.
qint32 JsonFieldPicker::Walk::foldedHeader() const
{
    const size_t n = m_raw.size();
    // "$" also matches before a final line feed, which then stays.
    const size_t end = (n > 0 && m_raw[n - 1] == '\n') ? n - 1 : n;
    const size_t s = tailStart(end);
    qint32 node;
    if (s == NoTail) {
        node = flush(m_frames.back().state, n);
    } else {
        size_t f = m_frames.size() - 1;
        while (m_frames[f].rawLen > s)
            --f;
        FoldState st = m_frames[f].state;
        feed(st, m_frames[f].rawLen, s);
        node = flush(st, s);
        if (end < n)
            node = step(node, '\n');
    }
    return node < 0 ? -1 : m_header[size_t(node) / m_classCount];
}

bool JsonFieldPicker::Walk::hasUnderscoreDigit(size_t from, size_t to) const
{
    for (size_t i = from; i + 1 < to; ++i) {
        if (m_raw[i] == '_' && foldDigitLength(i + 1) > 0)
            return true;
    }
    return false;
}

// Whether some key below the current one can fold onto a header. A key that goes on past this
// prefix folds to the settled output so far plus more, unless what follows is only "_"s and the
// removed tail reaches back into this prefix: then it folds as this key does.
bool JsonFieldPicker::Walk::mayReachHeader() const
{
    return m_frames.back().state.node >= 0 || foldedHeader() >= 0;
}

// Whether the key appended from start on ends in a way that lets "_\d+_*$" (or the same before a
// final line feed) remove a tail reaching back into earlier text: '_', a digit or a line feed.
// Any other end leaves a key whose settled output leads to no header without a chance.
bool JsonFieldPicker::Walk::mayLoseTail(const std::string &raw, size_t start)
{
    if (raw.size() == start)
        return true;
    return isTailByte(static_cast<unsigned char>(raw.back()));
}

// Most member names of a record lead to no header from their first character on; this settles
// them with one or two trie steps, before their text is copied (pushLevel would come to the same
// answer).
bool JsonFieldPicker::Walk::diesAtOnce(std::string_view key, bool top) const
{
    const FoldState &st = m_frames.back().state;
    if (key.empty() || st.mode != Mode::Normal || isTailByte(static_cast<unsigned char>(key.front()))
        || isTailByte(static_cast<unsigned char>(key.back())))
        return false;
    const qint32 node = top ? st.node : step(st.node, '_');
    return step(node, static_cast<unsigned char>(key.front())) < 0;
}

// Adds a level whose key text was appended to m_raw from rawStart on. When no key at or below it
// can fold onto a header, removes the text again and returns false.
bool JsonFieldPicker::Walk::pushLevel(size_t rawStart)
{
    FoldState st = m_frames.back().state;
    feed(st, rawStart, m_raw.size());
    if (st.node < 0 && !mayLoseTail(m_raw, rawStart)) {
        m_raw.resize(rawStart);
        return false;
    }
    m_frames.push_back({quint32(m_raw.size()), st});
    return true;
}

void JsonFieldPicker::Walk::popLevel()
{
    m_frames.pop_back();
    m_raw.resize(m_frames.back().rawLen);
}

void JsonFieldPicker::Walk::visit(const element &v)
{
    const element_type type = v.type();
    if (type == element_type::OBJECT) {
        if (!mayReachHeader())
            return;
        const bool top = m_frames.size() == 1;
        const simdjson::dom::object members = v.get_object().value_unsafe();
        for (const auto field : members) {
            if (diesAtOnce(field.key, top))
                continue;
            const size_t start = m_raw.size();
            if (!top)
                m_raw.push_back('_');
            m_raw.append(field.key);
            if (!pushLevel(start))
                continue;
            visit(field.value);
            popLevel();
        }
        return;
    }
    if (type == element_type::ARRAY) {
        if (!mayReachHeader())
            return;
        const bool top = m_frames.size() == 1;
        size_t index = 0;
        const simdjson::dom::array items = v.get_array().value_unsafe();
        for (const auto item : items) {
            const size_t start = m_raw.size();
            if (!top)
                m_raw.push_back('_');
            char buf[24];
            const auto res = std::to_chars(buf, buf + sizeof buf, index++);
            m_raw.append(buf, res.ptr);
            if (!pushLevel(start))
                continue;
            visit(item);
            popLevel();
        }
        return;
    }
    const qint32 header = foldedHeader();
    if (header < 0)
        return;
    // A numbered key (holding "_" and a digit) joins its folded key's list.
    if (hasUnderscoreDigit(0, m_raw.size())) {
        addListEntry(header, v);
    } else {
        m_scalars[size_t(header)] = v;
        m_hasScalar[size_t(header)] = true;
    }
}

void JsonFieldPicker::Walk::addListEntry(qint32 header, const element &v)
{
    const size_t hash = std::hash<std::string_view>()(m_raw);
    const size_t mask = m_table.size() - 1;
    size_t slot = hash & mask;
    const quint64 gen = quint64(m_generation) << 32;
    while ((m_table[slot] >> 32) == m_generation && (m_table[slot] & 0xFFFFFFFFu) != 0) {
        ListEntry &e = m_entries[size_t(m_table[slot] & 0xFFFFFFFFu) - 1];
        if (e.hash == hash && std::string_view(m_keys).substr(e.keyOffset, e.keyLength) == m_raw) {
            e.value = v;
            return;
        }
        slot = (slot + 1) & mask;
    }
    m_entries.push_back({header, quint32(m_keys.size()), quint32(m_raw.size()), hash, v});
    m_keys.append(m_raw);
    m_table[slot] = gen | quint64(m_entries.size());
    ++m_listLength[size_t(header)];
    if (m_entries.size() * 2 > m_table.size())
        growTable();
}

void JsonFieldPicker::Walk::growTable()
{
    m_table.assign(m_table.size() * 2, 0);
    const size_t mask = m_table.size() - 1;
    const quint64 gen = quint64(m_generation) << 32;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        size_t slot = m_entries[i].hash & mask;
        while ((m_table[slot] >> 32) == m_generation && (m_table[slot] & 0xFFFFFFFFu) != 0)
            slot = (slot + 1) & mask;
        m_table[slot] = gen | quint64(i + 1);
    }
}

namespace {

void setCell(CellValue &cell, const element &v)
{
    switch (v.type()) {
    case element_type::STRING:
        cell.kind = CellValue::Kind::Text;
        cell.text.assign(v.get_string().value_unsafe());
        break;
    case element_type::INT64:
        cell.kind = CellValue::Kind::Integer;
        cell.integer = v.get_int64().value_unsafe();
        break;
    case element_type::UINT64:
        cell.kind = CellValue::Kind::Real;
        cell.real = double(v.get_uint64().value_unsafe());
        break;
    case element_type::DOUBLE:
        cell.kind = CellValue::Kind::Real;
        cell.real = v.get_double().value_unsafe();
        break;
    case element_type::BOOL:
        cell.kind = CellValue::Kind::Integer;
        cell.integer = v.get_bool().value_unsafe() ? 1 : 0;
        break;
    default:
        cell.kind = CellValue::Kind::Null;
        break;
    }
}

void appendJson(std::string &out, const element &v)
{
    switch (v.type()) {
    case element_type::STRING: JsonTextWriter::appendString(out, v.get_string().value_unsafe()); break;
    case element_type::INT64: appendIntegerText(out, v.get_int64().value_unsafe()); break;
    case element_type::UINT64: appendUnsignedText(out, v.get_uint64().value_unsafe()); break;
    case element_type::DOUBLE: JsonTextWriter::appendReal(out, v.get_double().value_unsafe()); break;
    case element_type::BOOL: out.append(v.get_bool().value_unsafe() ? "true" : "false"); break;
    default: out.append("null"); break;
    }
}

} // namespace

void JsonFieldPicker::Walk::writeRow(CellRow &row)
{
    row.resize(m_columnCount);
    for (size_t h = 0; h < m_firstColumn.size(); ++h) {
        CellValue &cell = row[m_firstColumn[h]];
        if (m_listLength[h] > 0) {
            cell.kind = CellValue::Kind::Text;
            cell.text.assign(1, '[');
        } else if (m_hasScalar[h]) {
            setCell(cell, m_scalars[h]);
        } else {
            cell.kind = CellValue::Kind::Null;
        }
    }
    for (const ListEntry &e : m_entries) {
        std::string &text = row[m_firstColumn[size_t(e.header)]].text;
        if (text.size() > 1)
            text.append(", ");
        appendJson(text, e.value);
    }
    for (size_t h = 0; h < m_firstColumn.size(); ++h) {
        if (m_listLength[h] > 0)
            row[m_firstColumn[h]].text.push_back(']');
    }
    for (const auto &[col, from] : m_repeatedColumns)
        row[col] = row[from];
}

void JsonFieldPicker::Walk::pick(const element &doc, CellRow &row)
{
    m_raw.clear();
    m_frames.assign(1, Frame());
    std::fill(m_hasScalar.begin(), m_hasScalar.end(), false);
    std::fill(m_listLength.begin(), m_listLength.end(), 0);
    m_entries.clear();
    m_keys.clear();
    if (++m_generation == 0) {
        std::fill(m_table.begin(), m_table.end(), 0);
        m_generation = 1;
    }
    visit(doc);
    writeRow(row);
}

JsonFieldPicker::JsonFieldPicker(const std::vector<std::string> &headers)
    : m_walk(std::make_unique<Walk>(headers))
{
}

JsonFieldPicker::~JsonFieldPicker() = default;

void JsonFieldPicker::pick(const element &doc, CellRow &row)
{
    m_walk->pick(doc, row);
}
