// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/PanelSettings.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

// Second precision with no zone suffix; dateText() writes UTC and dateOf() reads the fields back
// as UTC, so a saved date survives a change of time zone.
const QString kDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

QString dateText(const QDateTime &value)
{
    // An unset date is written as an empty string, which dateOf() reads back as an invalid
    // QDateTime.
    return value.isValid() ? value.toUTC().toString(kDateFormat) : QString();
}

QDateTime dateOf(const QJsonValue &value)
{
    QDateTime parsed = QDateTime::fromString(value.toString(), kDateFormat);
    // fromString reads the fields as local time; setTimeSpec relabels those same fields as UTC
    // without shifting them, matching the toUTC() on writing.
    if (parsed.isValid())
        parsed.setTimeSpec(Qt::UTC);
    return parsed;
}

bool known(const QString &value, std::initializer_list<const char *> choices)
{
    // Exact, case-sensitive comparison with each fixed choice.
    for (const char *choice : choices) {
        if (value == QLatin1String(choice))
            return true;
    }
    return false;
}

bool fail(QString *error, const QString &reason)
{
    // The caller may pass no error string when it only needs the result.
    if (error)
        *error = reason;
    return false;
}

// Whole numbers stay whole: JSON has one number type, and an include item 7 must match 7, not 7.0.
QVariant itemValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Example: 7.0 becomes qint64 7 and 7.5 stays a double; the bound below 9.0e15 keeps the
        // value where a double still holds every whole number exactly (2^53 is about 9.007e15).
        if (number == static_cast<double>(static_cast<qint64>(number)) && qAbs(number) < 9.0e15)
            return QVariant(static_cast<qint64>(number));
        return QVariant(number);
    }
    // Strings, booleans and null keep the types toVariant() gives them.
    return value.toVariant();
}

} // namespace

QString PanelSettings::kindOf(const QString &column)
{
    // Only the trailing run of letters and underscores is tested: "user_id" is tested whole, while
    // "name2" has no such run and is "default".
    static const QRegularExpression trailingRun(QStringLiteral("[\\p{L}_]+$"));
    // Earlier words win: valid_date is a date although "id" occurs in it as well.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 9> rules{{
        {QLatin1String("count"), QLatin1String("count")},
        {QLatin1String("date"), QLatin1String("date")},
        {QLatin1String("created_at"), QLatin1String("date")},
        {QLatin1String("createdon"), QLatin1String("date")},
        {QLatin1String("id"), QLatin1String("include")},
        {QLatin1String("name"), QLatin1String("include")},
        {QLatin1String("location"), QLatin1String("include")},
        {QLatin1String("hashtag"), QLatin1String("includeList")},
        {QLatin1String("mentions"), QLatin1String("includeList")},
    }};
    const QRegularExpressionMatch match = trailingRun.match(column);
    if (!match.hasMatch())
        return QStringLiteral("default");
    const QString run = match.captured(0);
    // The first rule whose word occurs wins, and the test is case-sensitive: "hashtags" gives
    // "includeList", "width" gives "include" through "id", and "Date" gives "default".
    for (const auto &[word, kind] : rules) {
        if (run.contains(word, Qt::CaseSensitive))
            return kind;
    }
    return QStringLiteral("default");
}

bool PanelSettings::isTextKind() const
{
    // The default kind and both include kinds take search terms; count and date do not.
    return kind == QLatin1String("default") || isIncludeKind();
}

bool PanelSettings::isIncludeKind() const
{
    return kind == QLatin1String("include") || kind == QLatin1String("includeList");
}

QJsonObject PanelSettings::toJson(bool withTables) const
{
    // Beyond the common fields only those the kind uses are written, so values left over from
    // another kind are neither saved nor compared.
    QJsonObject json{
        {QStringLiteral("version"), Version},
        {QStringLiteral("place"), filterType},
        {QStringLiteral("name"), name},
        {QStringLiteral("column"), column},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("searched"), searched},
        {QStringLiteral("listAll"), listAll},
    };
    if (isTextKind()) {
        json.insert(QStringLiteral("terms"), terms);
        json.insert(QStringLiteral("logic"), logic);
        json.insert(QStringLiteral("wholeWords"), wholeWords);
        json.insert(QStringLiteral("caseSensitive"), caseSensitive);
        json.insert(QStringLiteral("regex"), regex);
        json.insert(QStringLiteral("ignoreAccents"), ignoreAccents);
    }
    if (kind == QLatin1String("count")) {
        json.insert(QStringLiteral("countFrom"), countFrom);
        json.insert(QStringLiteral("countTo"), countTo);
    }
    if (kind == QLatin1String("date")) {
        json.insert(QStringLiteral("dateFrom"), dateText(dateFrom));
        json.insert(QStringLiteral("dateTo"), dateText(dateTo));
    }
    if (isIncludeKind())
        json.insert(QStringLiteral("includeItems"), QJsonArray::fromVariantList(includeItems));
    // Table names go in only on request, so a save without them carries none of the search's
    // working tables.
    if (withTables) {
        json.insert(QStringLiteral("filterTable"), filterTable);
        if (isIncludeKind())
            json.insert(QStringLiteral("includeTable"), includeTable);
    }
    return json;
}

std::optional<PanelSettings> PanelSettings::fromJson(const QJsonObject &json, QString *error)
{
    const int version = json.value(QStringLiteral("version")).toInt(0);
    // A missing or non-numeric version reads as 0 and is refused, as is any version above Version.
    if (version < 1 || version > Version) {
        fail(error, QStringLiteral("settings of version %1, which this version cannot read").arg(version));
        return std::nullopt;
    }
    PanelSettings settings;
    settings.filterType = json.value(QStringLiteral("place")).toString();
    settings.name = json.value(QStringLiteral("name")).toString();
    settings.column = json.value(QStringLiteral("column")).toString();
    // A missing kind becomes "default" before the check; a kind present but unknown fails.
    settings.kind = json.value(QStringLiteral("kind")).toString(QStringLiteral("default"));
    if (!known(settings.filterType, {"Filter", "SubFilter"}) || settings.column.isEmpty()
        || !known(settings.kind, {"default", "count", "date", "include", "includeList"})) {
        fail(error, QStringLiteral("a panel without a place, a column or a known kind"));
        return std::nullopt;
    }
    settings.searched = json.value(QStringLiteral("searched")).toBool();
    settings.listAll = json.value(QStringLiteral("listAll")).toBool();
    settings.terms = json.value(QStringLiteral("terms")).toString();
    settings.logic = json.value(QStringLiteral("logic")).toString(QStringLiteral("OR"));
    // An unknown logic falls back to "OR" instead of failing the load.
    if (!known(settings.logic, {"OR", "AND", "NOT"}))
        settings.logic = QStringLiteral("OR");
    settings.wholeWords = json.value(QStringLiteral("wholeWords")).toBool();
    settings.caseSensitive = json.value(QStringLiteral("caseSensitive")).toBool();
    settings.regex = json.value(QStringLiteral("regex")).toBool();
    settings.ignoreAccents = json.value(QStringLiteral("ignoreAccents")).toBool();
    // Read through toVariant() so a count stored as a JSON number comes back whole; anything else
    // gives 0.
    settings.countFrom = json.value(QStringLiteral("countFrom")).toVariant().toLongLong();
    settings.countTo = json.value(QStringLiteral("countTo")).toVariant().toLongLong();
    settings.dateFrom = dateOf(json.value(QStringLiteral("dateFrom")));
    settings.dateTo = dateOf(json.value(QStringLiteral("dateTo")));
    // A missing or non-array includeItems gives an empty list.
    for (const QJsonValue &item : json.value(QStringLiteral("includeItems")).toArray())
        settings.includeItems << itemValue(item);
    // Table names come from a file: only names of the program's own form are taken.
    const QString filterTable = json.value(QStringLiteral("filterTable")).toString();
    const QString includeTable = json.value(QStringLiteral("includeTable")).toString();
    // A name of any other form is dropped silently instead of failing the load.
    settings.filterTable = isTableName(filterTable, 'a') ? filterTable : QString();
    settings.includeTable = isTableName(includeTable, 'b') ? includeTable : QString();
    return settings;
}

bool PanelSettings::isTableName(const QString &name, char prefix)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    // Example: 'a' followed by 32 lowercase hexadecimal digits, 33 characters in all; an uppercase
    // digit or any other length fails.
    return name.size() == 33 && name.at(0) == QLatin1Char(prefix) && form.match(name.mid(1)).hasMatch();
}

bool PanelSettings::operator==(const PanelSettings &other) const
{
    // Equality compares the written forms with tables, so fields the kind does not use are ignored
    // and dates count only to the second, in UTC.
    return toJson(true) == other.toJson(true);
}
