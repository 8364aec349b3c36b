// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "database/groups/GraphTables.h"

/// Relationships of posts in the shape of the Twitter API, found among the loaded columns by their
/// flattened names (version 1.1 first, then version 2 with its author expansion, then raw version 2
/// ids): who retweeted, quoted, replied to or mentioned whom, which hashtags occur
/// together, and who used which hashtag.
namespace GraphPresets {

/// The preset names, which are also the kinds of their edges: retweet, quote, reply, mention,
/// cohashtag, hashtag.
QStringList names();
/// What a preset draws, for the dialog: "mention: author to mentioned account".
QString caption(const QString &name);
/// The relationship of preset `name` over `columns` (the loaded column names): the first form whose
/// two columns are both loaded. False for an unknown name or when none is loaded; then `missing`
/// (optional) names the first form's column that is not loaded.
bool relationship(const QString &name, const QStringList &columns, GraphRelationship &out,
                  QString *missing = nullptr);

} // namespace GraphPresets
