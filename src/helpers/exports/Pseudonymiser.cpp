// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/Pseudonymiser.h"

#include <QChar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "Global.h"
#include "JsonTextWriter.h"
#include "ListCellDecoder.h"
#include "NumberText.h"
#include "database/DBHelper.h"
#include "database/WriteTransaction.h"
#include "database/SqlConnection.h"

const QString Pseudonymiser::SettingsTable = QStringLiteral("pseudonym_settings");
const QString Pseudonymiser::KeyTable = QStringLiteral("pseudonym_key");

namespace {

// The length of the random secret saveSettings makes, filled four bytes at a time.
constexpr int kKeyBytes = 32;
constexpr int kDigestBytes = 6; // 12 hex digits
// Computed pseudonyms kept per instance; names repeat a great deal in posts, so most are found here.
constexpr size_t kCacheLimit = size_t(1) << 20;

// Names of the three rows of the settings table.
const QString kEnabled = QStringLiteral("enabled");
const QString kAccountColumns = QStringLiteral("account_columns");
const QString kTextColumns = QStringLiteral("text_columns");
// The key table's one column, quoted for SQL.
const QString kSecret = SqlConnection::quote(QStringLiteral("secret"));

// Only ASCII letters, digits and the underscore; rewriteTextUtf8 uses it to tell whether a mark
// ends a word.
bool isAsciiNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The code point at `at` and its length in bytes; a bad sequence reads as one byte of U+FFFD.
char32_t codePointAt(std::string_view text, size_t at, size_t &length)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80)
        return lead;
    // The lead byte sets the count of continuation bytes: from 0xF0 three, from 0xE0 two, from
    // 0xC0 one; a stray continuation byte (0x80 to 0xBF) gives none and so U+FFFD.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The whole sequence must lie inside the text, or it reads as U+FFFD.
    if (extra == 0 || at + size_t(extra) >= text.size())
        return 0xFFFD;
    // The mask keeps the lead's payload bits (0x1F, 0x0F, 0x07). Example: C3 A9 gives 3, then (3
    // << 6) | 0x29 = 0xE9, length 2.
    char32_t value = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + size_t(i));
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (next & 0x3F);
    }
    // Reached only when every continuation byte is valid; otherwise length stays 1, so a scan
    // resumes at the next byte.
    length = size_t(extra) + 1;
    return value;
}

// Letters, digits, marks and the underscore make up a name after "@".
bool isNameCodePoint(char32_t c)
{
    if (c < 0x80)
        return isAsciiNameByte(static_cast<unsigned char>(c));
    // U+FFFD, which any bad byte reads as, ends a name.
    if (c == 0xFFFD)
        return false;
    const uint ucs4 = uint(c);
    // Qt's Unicode tables decide letters and numbers beyond ASCII.
    if (QChar::isLetterOrNumber(ucs4))
        return true;
    const QChar::Category category = QChar::category(ucs4);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// The length in bytes of the name that starts at `at` (0: none).
size_t nameLength(std::string_view text, size_t at)
{
    // Stops at the first code point that is not part of a name, or at the end; 0 means no name
    // follows.
    size_t end = at;
    while (end < text.size()) {
        size_t length = 1;
        if (!isNameCodePoint(codePointAt(text, end, length)))
            break;
        end += length;
    }
    return end - at;
}

// "@" or the full-width "＠" (U+FF20) at `at`: its length in bytes, else 0.
size_t markLength(std::string_view text, size_t at)
{
    if (text[at] == '@')
        return 1;
    // substr clips at the text's end, so a mark cut short there is not read as one.
    if (text.substr(at, 3) == "\xEF\xBC\xA0")
        return 3;
    return 0;
}

QStringList columnsFromJson(const QString &text)
{
    // Malformed text or a non-array gives an empty list; non-string values read as empty and are
    // dropped with any empty names.
    QStringList columns;
    for (const QJsonValue &value : QJsonDocument::fromJson(text.toUtf8()).array())
        columns << value.toString();
    columns.removeAll(QString());
    return columns;
}

QString columnsToJson(const QStringList &columns)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(columns)).toJson(QJsonDocument::Compact));
}

bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    // SQLite's catalogue, with the table name bound as a parameter.
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    // A failing query counts as no table.
    return query.exec() && query.next();
}

} // namespace

/// The pseudonyms computed so far, looked up by the name as written: names repeat a great deal in
/// posts, so most lookups end here. One flat open-addressing table whose slot holds the hash, the
/// pseudonym and (up to 18 bytes, which every handle fits) the name itself, so that a lookup costs
/// one cache line; longer names are compared in a side buffer.
struct Pseudonymiser::Cache {
    using Text = std::array<char, 2 + 2 * kDigestBytes>;
    // Names up to this many bytes live in the slot; longer ones live in longNames at the slot's
    // offset.
    static constexpr size_t kInline = 18;
    struct Slot {
        quint64 hash = 0; // 0: empty
        quint32 offset = 0;
        quint32 length = 0;
        // "u_" and 12 hex digits: 14 characters, with no terminator.
        Text text{};
        std::array<char, kInline> name{};
    };

    explicit Cache(const QByteArray &key)
        : mac(QCryptographicHash::Sha256, key)
    {
        // The size must stay a power of two, since indexes are masked with size - 1; add only ever
        // doubles it.
        table.resize(1024);
    }

    // A real hash of 0 is stored as 1, so it cannot read as empty; holds still tells such names
    // apart.
    static quint64 stored(quint64 hash) { return hash == 0 ? 1 : hash; }

    bool holds(const Slot &slot, std::string_view name) const
    {
        // Length is compared first, so a name is read from the slot or from longNames the same way
        // add stored it.
        if (slot.length != name.size())
            return false;
        const char *text = name.size() <= kInline ? slot.name.data() : longNames.data() + slot.offset;
        return std::memcmp(text, name.data(), name.size()) == 0;
    }

    const Text *find(std::string_view name, quint64 hash) const
    {
        const quint64 key = stored(hash);
        const size_t mask = table.size() - 1;
        // Linear probing from the hash's home slot up to the first empty one; add keeps the table
        // at most half full, so an empty slot is always reached.
        for (size_t at = key & mask; table[at].hash != 0; at = (at + 1) & mask) {
            if (table[at].hash == key && holds(table[at], name))
                return &table[at].text;
        }
        return nullptr;
    }

    // Takes the first empty slot from the home one, with no duplicate check: callers only place a
    // name find missed, or slots moved while growing.
    void place(const Slot &slot)
    {
        const size_t mask = table.size() - 1;
        size_t at = slot.hash & mask;
        while (table[at].hash != 0)
            at = (at + 1) & mask;
        table[at] = slot;
    }

    const Text *add(std::string_view name, quint64 hash, const Text &text)
    {
        // At the limit the whole cache is emptied at once, long names too, so no offset points
        // into the cleared buffer; the table keeps its size.
        if (count >= kCacheLimit) {
            std::fill(table.begin(), table.end(), Slot{});
            longNames.clear();
            count = 0;
        }
        // Grows before the count passes half: 1024 slots hold 512 names, and the 513th add doubles
        // the table to 2048 and places every slot again.
        if ((count + 1) * 2 > table.size()) {
            std::vector<Slot> old(table.size() * 2);
            old.swap(table);
            for (const Slot &slot : old) {
                if (slot.hash != 0)
                    place(slot);
            }
        }
        Slot slot;
        slot.hash = stored(hash);
        slot.length = quint32(name.size());
        slot.text = text;
        if (name.size() <= kInline) {
            std::memcpy(slot.name.data(), name.data(), name.size());
        } else {
            slot.offset = quint32(longNames.size());
            longNames.append(name);
        }
        place(slot);
        ++count;
        // A pointer into the table, good until the next add, which may move every slot.
        return find(name, hash);
    }

    // HMAC-SHA256 under the database's secret, reset before each name.
    QMessageAuthenticationCode mac;
    std::vector<Slot> table;
    size_t count = 0;
    std::string longNames;
    // Scratch reused from call to call; const methods write it through m_cache, so calls on one
    // instance must not overlap.
    std::string folded;
    ListCellDecoder decoder;
    CellRow items;
};

Pseudonymiser::Pseudonymiser() = default;

// Ready needs active settings and a non-empty key; active settings without a key give KeyMissing.
// The cache, which appendPseudonym and rewriteList read, exists only in Ready.
Pseudonymiser::Pseudonymiser(const QByteArray &key, const PseudonymSettings &settings)
    : m_state(settings.isActive() ? State::Ready : State::Off)
    , m_settings(settings)
{
    if (m_state == State::Ready && key.isEmpty())
        m_state = State::KeyMissing;
    if (m_state == State::Ready)
        m_cache = std::make_unique<Cache>(key);
}

Pseudonymiser::~Pseudonymiser() = default;
// The members are default-made first, then take the other's values through the move assignment.
Pseudonymiser::Pseudonymiser(Pseudonymiser &&other) noexcept
{
    *this = std::move(other);
}

Pseudonymiser &Pseudonymiser::operator=(Pseudonymiser &&other) noexcept
{
    // What is left behind pseudonymises nothing rather than failing on a missing key.
    m_state = std::exchange(other.m_state, State::Off);
    m_settings = std::move(other.m_settings);
    m_cache = std::move(other.m_cache);
    return *this;
}

std::optional<PseudonymSettings> Pseudonymiser::readSettings(const QSqlDatabase &db)
{
    // No settings table gives none, so a caller can tell settings never saved from settings saved
    // but off.
    if (!tableExists(db, SettingsTable))
        return std::nullopt;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2")
                        .arg(SqlConnection::quoteList({QStringLiteral("name"), QStringLiteral("value")}),
                             SqlConnection::quote(SettingsTable))))
        return std::nullopt;
    PseudonymSettings settings;
    // Unknown names are ignored, and a missing row leaves that field at PseudonymSettings'
    // default.
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString value = query.value(1).toString();
        // Only the exact text "1" turns pseudonyms on.
        if (name == kEnabled)
            settings.enabled = value == QLatin1String("1");
        else if (name == kAccountColumns)
            settings.accountColumns = columnsFromJson(value);
        else if (name == kTextColumns)
            settings.textColumns = columnsFromJson(value);
    }
    return settings;
}

Pseudonymiser Pseudonymiser::fromDatabase(const QSqlDatabase &db)
{
    const std::optional<PseudonymSettings> settings = readSettings(db);
    if (!settings || !settings->isActive())
        return Pseudonymiser();
    return withKeyOf(db, *settings);
}

Pseudonymiser Pseudonymiser::withKeyOf(const QSqlDatabase &db, const PseudonymSettings &settings)
{
    QByteArray key;
    // The key is read only for active settings; a missing table or row leaves it empty, which the
    // constructor turns into KeyMissing.
    if (settings.isActive() && tableExists(db, KeyTable)) {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(kSecret, SqlConnection::quote(KeyTable))) && query.next())
            key = query.value(0).toByteArray();
    }
    Pseudonymiser pseudonyms(key, settings);
    // Wipes this local copy once the instance's MAC holds the key.
    key.fill('\0');
    return pseudonyms;
}

bool Pseudonymiser::saveSettings(DBHelper &db, const PseudonymSettings &settings)
{
    // Every write goes into one transaction, committed only at the end; any failed step returns
    // false before that.
    WriteTransaction transaction(db);
    if (!transaction)
        return false;
    const QString settingsTable = SqlConnection::quote(SettingsTable);
    const QString keyTable = SqlConnection::quote(KeyTable);
    QSqlQuery made = db.executeQuery(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT PRIMARY KEY, %3 TEXT)")
            .arg(settingsTable, SqlConnection::quote(QStringLiteral("name")), SqlConnection::quote(QStringLiteral("value"))));
    if (!made.isActive())
        return false;
    // name is the primary key, so INSERT OR REPLACE rewrites the three rows in place.
    const QString replace = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (?, ?)")
                                .arg(settingsTable, SqlConnection::quoteList({QStringLiteral("name"), QStringLiteral("value")}));
    const QList<QPair<QString, QString>> values{
        {kEnabled, settings.enabled ? QStringLiteral("1") : QStringLiteral("0")},
        {kAccountColumns, columnsToJson(settings.accountColumns)},
        {kTextColumns, columnsToJson(settings.textColumns)}};
    for (const auto &[name, value] : values) {
        if (!db.executeQuery(replace, {name, value}).isActive())
            return false;
    }
    // The key table is made only when enabled; turning pseudonyms off leaves a stored key where it
    // is.
    if (settings.enabled) {
        if (!db.executeQuery(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 BLOB NOT NULL)").arg(keyTable, kSecret)).isActive())
            return false;
        // The key is made once per working database, from the system's random source, and kept.
        QByteArray key(kKeyBytes, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), kKeyBytes / 4);
        // The insert happens only while the table is empty, so a stored key is kept and names keep
        // their pseudonyms across saves; the fresh bytes are otherwise dropped.
        const bool kept = db.executeQuery(
                              QStringLiteral("INSERT INTO %1 (%2) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM %1)").arg(keyTable, kSecret),
                              {key})
                              .isActive();
        // Wiped whether the insert ran or not.
        key.fill('\0');
        if (!kept)
            return false;
    }
    return transaction.commit();
}

std::optional<PseudonymSettings> Pseudonymiser::prepareForExport(DBHelper &db, const PseudonymSettings &remembered)
{
    const std::optional<PseudonymSettings> stored = readSettings(db.database());
    // Settings stored in the database win over the remembered ones.
    const PseudonymSettings settings = stored ? *stored : remembered;
    // Inactive settings come back as they are, with nothing written.
    if (!settings.isActive())
        return settings;
    // Saving again makes a key where an imported database came without one.
    if (!saveSettings(db, settings) || fromDatabase(db.database()).state() != State::Ready)
        return std::nullopt;
    return settings;
}

PseudonymSettings Pseudonymiser::remembered()
{
    // Read from Global::Pseudonymise in the order enabled, account columns, text columns.
    return {Global::Pseudonymise::enabled, Global::Pseudonymise::accountColumns, Global::Pseudonymise::textColumns};
}

void Pseudonymiser::remember(const PseudonymSettings &settings)
{
    Global::Pseudonymise::enabled = settings.enabled;
    Global::Pseudonymise::accountColumns = settings.accountColumns;
    Global::Pseudonymise::textColumns = settings.textColumns;
}

Pseudonymiser::Role Pseudonymiser::roleOf(const QString &column) const
{
    // Off or KeyMissing gives None for every column, so no cell is rewritten.
    if (m_state != State::Ready)
        return Role::None;
    // Account is checked first, so a column in both lists is treated as an account column.
    if (m_settings.accountColumns.contains(column))
        return Role::Account;
    return m_settings.textColumns.contains(column) ? Role::Text : Role::None;
}

void Pseudonymiser::appendPseudonym(std::string &out, std::string_view name) const
{
    // Needs the Ready state, the only one with a cache; every caller in this file checks the state
    // before getting here.
    Cache &cache = *m_cache;
    // The cache is keyed by the name as written, so "Bob" and "bob" take two slots but, being
    // folded alike, get one pseudonym.
    const quint64 hash = std::hash<std::string_view>()(name);
    const Cache::Text *found = cache.find(name, hash);
    if (!found) {
        // Handles do not tell letter case apart: the name is folded before it is keyed.
        cache.folded.assign(name);
        bool ascii = true;
        // ASCII letters are lowered in place; any byte from 0x80 sends the whole name through Qt's
        // Unicode case folding instead.
        for (char &c : cache.folded) {
            if (static_cast<unsigned char>(c) >= 0x80)
                ascii = false;
            else if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        if (!ascii)
            cache.folded = QString::fromUtf8(cache.folded.data(), int(cache.folded.size())).toCaseFolded().toStdString();
        cache.mac.reset();
        cache.mac.addData(cache.folded.data(), int(cache.folded.size()));
        // Of the 32-byte SHA-256 result only the first kDigestBytes are used.
        const QByteArray digest = cache.mac.result();
        std::array<char, 2 + 2 * kDigestBytes> text{'u', '_'};
        static constexpr char kHex[] = "0123456789abcdef";
        // Each byte gives two lowercase hex digits, high half first: 0xA7 gives "a7".
        for (int i = 0; i < kDigestBytes; ++i) {
            const auto byte = static_cast<unsigned char>(digest.at(i));
            text[size_t(2 + 2 * i)] = kHex[byte >> 4];
            text[size_t(3 + 2 * i)] = kHex[byte & 15];
        }
        found = cache.add(name, hash, text);
    }
    out.append(found->data(), found->size());
}

void Pseudonymiser::appendNamePseudonym(std::string &out, std::string_view name) const
{
    // A leading "@" or "＠" is kept and only the rest is keyed: "@Bob" gives "@u_" and 12 digits,
    // while a lone mark is left as it is.
    const size_t mark = name.empty() ? 0 : markLength(name, 0);
    out.append(name.substr(0, mark));
    if (mark < name.size())
        appendPseudonym(out, name.substr(mark));
}

void Pseudonymiser::pseudonymiseUtf8(std::string &name) const
{
    // An empty name stays empty.
    if (m_state != State::Ready || name.empty())
        return;
    std::string out;
    appendNamePseudonym(out, name);
    name = std::move(out);
}

void Pseudonymiser::rewriteTextUtf8(std::string &text) const
{
    if (m_state != State::Ready)
        return;
    // Most texts hold no full-width mark: the scan then looks for "@" alone, with memchr.
    const bool wide = text.find("\xEF\xBC\xA0") != std::string::npos;
    // With a wide mark present every 0xEF byte is a candidate; markLength turns down those that do
    // not start U+FF20, and the scan moves one byte on.
    const auto nextMark = [&text, wide](size_t from) { return wide ? text.find_first_of("@\xEF", from) : text.find('@', from); };
    size_t at = nextMark(0);
    if (at == std::string::npos)
        return;
    std::string out;
    size_t copied = 0;
    // at can pass the end after a skip, which the size check catches.
    for (; at != std::string::npos && at < text.size(); at = nextMark(at)) {
        const size_t mark = markLength(text, at);
        // A name follows a mark that does not end a word (an e-mail address keeps its domain).
        const bool startsName = mark > 0 && (at == 0 || !isAsciiNameByte(static_cast<unsigned char>(text[at - 1])));
        const size_t length = startsName ? nameLength(text, at + mark) : 0;
        if (length == 0) {
            // No name here: moves past the mark, or past the one byte that was not a mark.
            at += mark > 0 ? mark : 1;
            continue;
        }
        if (out.empty())
            out.reserve(text.size() + 16);
        // Copies the untouched text since the last name, mark included, then appends the
        // pseudonym: "hi @Bob!" gives "hi @u_" and 12 digits, then "!".
        out.append(text, copied, at + mark - copied);
        appendPseudonym(out, std::string_view(text).substr(at + mark, length));
        at += mark + length;
        copied = at;
    }
    // copied stays 0 only when no name was replaced, since every replacement moves it past a mark;
    // the text is then left as it was.
    if (copied == 0)
        return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

QString Pseudonymiser::pseudonym(const QString &name) const
{
    // Goes through UTF-8 so that QString callers share the byte-level scan.
    std::string text = name.toStdString();
    pseudonymiseUtf8(text);
    return QString::fromStdString(text);
}

QString Pseudonymiser::rewriteText(const QString &text) const
{
    std::string utf8 = text.toStdString();
    rewriteTextUtf8(utf8);
    return QString::fromStdString(utf8);
}

bool Pseudonymiser::rewriteFlatList(std::string &cell, Role role) const
{
    // A list of strings without escapes and of numbers, as loaders store lists of names, is
    // rewritten in one scan; anything else goes to the JSON parser.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < cell.size() && blank(cell[at]))
            ++at;
    };
    skipBlanks();
    // Anything not starting with '[' after blanks is refused. The cell is assigned only at the
    // very end, so any false return leaves it untouched for the decoder.
    if (at >= cell.size() || cell[at] != '[')
        return false;
    ++at;
    std::string out;
    out.reserve(cell.size() + 32);
    out.push_back('[');
    skipBlanks();
    // An empty list "[]" is closed at once and comes out as "[]".
    bool closed = at < cell.size() && cell[at] == ']';
    if (closed)
        ++at;
    while (!closed) {
        if (at >= cell.size())
            return false;
        if (cell[at] == '"') {
            // A backslash before the closing quote marks an escaped string, which goes to the
            // decoder instead.
            const size_t end = cell.find_first_of("\"\\", at + 1);
            if (end == std::string::npos || cell[end] != '"')
                return false;
            std::string item = cell.substr(at + 1, end - at - 1);
            // In the account role the item is keyed as a handle with its leading mark kept; in the
            // text role the mentions in it are rewritten.
            if (role == Role::Account) {
                out.push_back('"');
                appendNamePseudonym(out, item);
                out.push_back('"');
            } else {
                rewriteTextUtf8(item);
                out.push_back('"');
                out.append(item);
                out.push_back('"');
            }
            at = end + 1;
        } else if (cell[at] == '-' || (cell[at] >= '0' && cell[at] <= '9')) {
            // A number runs to the next comma, bracket or blank, its characters unchecked.
            size_t end = at + 1;
            while (end < cell.size() && cell[end] != ',' && cell[end] != ']' && !blank(cell[end]))
                ++end;
            const std::string_view number = std::string_view(cell).substr(at, end - at);
            // In the account role a number becomes a quoted pseudonym, so [12, 34] gives two
            // quoted strings; in the text role it is copied as it stands.
            if (role == Role::Account) {
                out.push_back('"');
                appendPseudonym(out, number);
                out.push_back('"');
            } else {
                out.append(number);
            }
            at = end;
        } else {
            return false;
        }
        skipBlanks();
        if (at >= cell.size())
            return false;
        if (cell[at] == ']') {
            ++at;
            closed = true;
        } else if (cell[at] == ',') {
            ++at;
            // Separators come out as ", ", and other blanks are dropped.
            out.append(", ");
            skipBlanks();
        } else {
            return false;
        }
    }
    skipBlanks();
    // Anything but blanks after the closing bracket is refused.
    if (at != cell.size())
        return false;
    out.push_back(']');
    cell = std::move(out);
    return true;
}

void Pseudonymiser::rewriteList(CellValue &cell, Role role) const
{
    Cache &cache = *m_cache;
    // items holds what the decoder filled in rewriteCell just before.
    for (CellValue &item : cache.items) {
        // Account: every non-null item, of whatever kind, becomes text keyed as a name, while
        // nulls stay nulls. Text: only text items are rewritten.
        if (role == Role::Account && item.kind != CellValue::Kind::Null) {
            std::string text;
            appendCellText(text, item);
            pseudonymiseUtf8(text);
            item = CellValue::fromText(std::move(text));
        } else if (role == Role::Text && item.kind == CellValue::Kind::Text) {
            rewriteTextUtf8(item.text);
        }
    }
    // The list is written back as JSON text from the rewritten items.
    cell.text = JsonTextWriter::listText(cache.items);
}

void Pseudonymiser::rewriteCell(CellValue &cell, Role role) const
{
    // Nothing changes when not Ready, for a column of no role, or for a null cell.
    if (m_state != State::Ready || role == Role::None || cell.kind == CellValue::Kind::Null)
        return;
    // In the account role a non-text value is keyed by its text form and the cell becomes text;
    // the text role leaves such cells alone.
    if (cell.kind != CellValue::Kind::Text) {
        if (role == Role::Account) {
            std::string text;
            appendCellText(text, cell);
            pseudonymiseUtf8(text);
            cell = CellValue::fromText(std::move(text));
        }
        return;
    }
    // A text cell without a mark holds no name to replace.
    if (role == Role::Text && cell.text.find('@') == std::string::npos
        && cell.text.find("\xEF\xBC\xA0") == std::string::npos)
        return;
    // A cell that may be a list tries the flat scan, then the full decoder; failing both, it is
    // treated as one value below.
    if (ListCellDecoder::mayBeList(cell.text)) {
        if (rewriteFlatList(cell.text, role))
            return;
        if (m_cache->decoder.decode(cell.text, m_cache->items)) {
            rewriteList(cell, role);
            return;
        }
    }
    // In the account role the whole text is one name, its leading mark kept.
    if (role == Role::Account)
        pseudonymiseUtf8(cell.text);
    else
        rewriteTextUtf8(cell.text);
}
