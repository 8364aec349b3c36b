// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CellValue.h"

class DBHelper;

/// Which columns an export pseudonymises: each value of an account column, and each "@name" inside
/// a text column.
struct PseudonymSettings {
    bool enabled = false;
    QStringList accountColumns;
    QStringList textColumns;

    /// On, with at least one column named.
    bool isActive() const { return enabled && (!accountColumns.isEmpty() || !textColumns.isEmpty()); }
    bool operator==(const PseudonymSettings &other) const
    {
        return enabled == other.enabled && accountColumns == other.accountColumns && textColumns == other.textColumns;
    }
};

/// Replaces account names by stable pseudonyms for the exports: "u_" and the first 12 hex digits of
/// HMAC-SHA256 of the name under a random key of the working database. Names are compared without
/// letter case and without a leading "@", as handles are, so "@Ann" in a text and "ann" in a column
/// give one pseudonym. The key lives in a table of its own in the working database (so the same
/// name gets the same pseudonym in every export of that database, and another database gives other
/// pseudonyms); it is never shown, logged or written to an export.
///
/// One instance per thread: it keeps the pseudonyms it has computed.
class Pseudonymiser
{
public:
    /// What an export does with a column's cells.
    enum class Role { None, Account, Text };
    /// Whether the exports pseudonymise, and whether they can.
    enum class State { Off, Ready, KeyMissing };

    static const QString SettingsTable;
    static const QString KeyTable;

    /// Pseudonymises nothing.
    Pseudonymiser();
    /// Pseudonymises under `key` (any length; the working database keeps 32 random bytes).
    Pseudonymiser(const QByteArray &key, const PseudonymSettings &settings);
    ~Pseudonymiser();
    Pseudonymiser(Pseudonymiser &&) noexcept;
    Pseudonymiser &operator=(Pseudonymiser &&) noexcept;

    /// The settings and key saved in the working database behind `db` (read only): Off when the
    /// settings are off or absent, KeyMissing when they are on but there is no key to read.
    static Pseudonymiser fromDatabase(const QSqlDatabase &db);
    /// Pseudonymises as `settings` say under the key of the working database behind `db`: KeyMissing
    /// when it has none.
    static Pseudonymiser withKeyOf(const QSqlDatabase &db, const PseudonymSettings &settings);
    /// The settings saved in the working database, if any.
    static std::optional<PseudonymSettings> readSettings(const QSqlDatabase &db);
    /// Saves `settings` in the working database and, when they are on, makes its key if it has
    /// none; false when the database refuses.
    static bool saveSettings(DBHelper &db, const PseudonymSettings &settings);
    /// What the exports of the working database use: its own saved settings, else `remembered`,
    /// which are then saved in it (with a key when on). Run before an export starts; nullopt when
    /// the settings or the key could not be written.
    static std::optional<PseudonymSettings> prepareForExport(DBHelper &db, const PseudonymSettings &remembered);

    /// The settings remembered for the run (the dialog's last choice), and remembering them.
    static PseudonymSettings remembered();
    static void remember(const PseudonymSettings &settings);

    State state() const { return m_state; }
    bool isActive() const { return m_state == State::Ready; }
    const PseudonymSettings &settings() const { return m_settings; }
    /// The role of a column under the settings: an account column is replaced whole (a list item
    /// by item), a text column has its "@name" replaced; a column named as both is an account column.
    Role roleOf(const QString &column) const;

    /// "u_" and 12 hex digits for `name` (a leading "@" stays in front); the empty text stays empty.
    QString pseudonym(const QString &name) const;
    /// `text` with each "@name" replaced by "@" and the name's pseudonym.
    QString rewriteText(const QString &text) const;

    /// The same on UTF-8 text, in place.
    void pseudonymiseUtf8(std::string &name) const;
    void rewriteTextUtf8(std::string &text) const;
    /// Rewrites a cell of a column of `role`: a list cell item by item (still a JSON array), a
    /// number of an account column as its text's pseudonym, NULL left as it is.
    void rewriteCell(CellValue &cell, Role role) const;

private:
    struct Cache;
    void appendPseudonym(std::string &out, std::string_view name) const;
    /// The pseudonym of a name that may start with "@", which stays in front.
    void appendNamePseudonym(std::string &out, std::string_view name) const;
    bool rewriteFlatList(std::string &cell, Role role) const;
    void rewriteList(CellValue &cell, Role role) const;

    State m_state = State::Off;
    PseudonymSettings m_settings;
    std::unique_ptr<Cache> m_cache;
};
