// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/GraphPresets.h"

#include <utility>
#include <vector>

namespace {

using Form = std::pair<const char *, const char *>;

// One named relationship. Its name is the key find() matches. Its caption is the dialog text. Its
// forms are (source, target) column pairs tried in order. relationship() reads the first form
// whenever none matches, so no preset may have an empty forms list.
struct Preset {
    const char *name;
    const char *caption;
    std::vector<Form> forms;
};

// Each preset's (source, target) columns in order of preference. Version 2 posts name the retweeted
// and quoted posts by id alone (their authors only in a separate expansion), so those two presets
// need version 1.1 columns. A source equal to its target is a
// list column whose items co-occur.
const std::vector<Preset> &presets()
{
    // A function-local static built once, on first use, so the Preset pointers that find() hands
    // out stay valid for the rest of the program.
    static const std::vector<Preset> all{
        {"retweet", "author to retweeted author",
         {{"user_screen_name", "retweeted_status_user_screen_name"}}},
        {"quote", "author to quoted author",
         {{"user_screen_name", "quoted_status_user_screen_name"}}},
        {"reply", "author to replied-to account",
         {{"user_screen_name", "in_reply_to_screen_name"},
          {"author_username", "in_reply_to_user_username"},
          {"author_id", "in_reply_to_user_id"}}},
        {"mention", "author to mentioned account",
         {{"user_screen_name", "entities_user_mentions_screen_name"},
          {"author_username", "entities_mentions_username"},
          {"author_id", "entities_mentions_id"}}},
        {"cohashtag", "hashtags used together",
         {{"entities_hashtags_text", "entities_hashtags_text"}, {"entities_hashtags_tag", "entities_hashtags_tag"}}},
        {"hashtag", "author to hashtag",
         {{"user_screen_name", "entities_hashtags_text"},
          {"author_username", "entities_hashtags_tag"},
          {"author_id", "entities_hashtags_tag"}}},
    };
    return all;
}

// Exact, case-sensitive comparison against each preset in turn. An unknown name gives null, which
// both callers check before touching the preset.
const Preset *find(const QString &name)
{
    for (const Preset &preset : presets()) {
        if (name == QLatin1String(preset.name))
            return &preset;
    }
    return nullptr;
}

} // namespace

QStringList GraphPresets::names()
{
    QStringList out;
    // The names come out in the table's declaration order, so the dialog lists them the same way.
    for (const Preset &preset : presets())
        out << QString::fromLatin1(preset.name);
    return out;
}

QString GraphPresets::caption(const QString &name)
{
    const Preset *preset = find(name);
    // For "reply" this gives "reply: author to replied-to account". An unknown name gives an empty
    // string, not a bare "name: " prefix.
    return preset ? name + QStringLiteral(": ") + QString::fromLatin1(preset->caption) : QString();
}

bool GraphPresets::relationship(const QString &name, const QStringList &columns, GraphRelationship &out,
                                QString *missing)
{
    const Preset *preset = find(name);
    if (!preset)
        return false;
    // Forms are tried in preference order. When a table holds both the version 1.1 and the version
    // 2 columns, the 1.1 pair wins.
    for (const auto &[source, target] : preset->forms) {
        const QString sourceColumn = QString::fromLatin1(source);
        const QString targetColumn = QString::fromLatin1(target);
        if (columns.contains(sourceColumn) && columns.contains(targetColumn)) {
            // Both ends take the form's column names, and the preset name becomes the
            // relationship's last field, which the header says is also the kind of its edges.
            out = GraphRelationship{sourceColumn, targetColumn, false, false, name};
            return true;
        }
    }
    if (missing) {
        // Only the most preferred form is reported. If its source column is loaded, its target is
        // named as missing, otherwise its source. For example, "retweet" with only
        // user_screen_name loaded reports retweeted_status_user_screen_name.
        const Form &first = preset->forms.front();
        *missing = QString::fromLatin1(columns.contains(QLatin1String(first.first)) ? first.second : first.first);
    }
    return false;
}
