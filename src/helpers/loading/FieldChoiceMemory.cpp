// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading/FieldChoiceMemory.h"

#include <QSet>
#include <QSettings>

namespace {

QString keyOf(const QString &kind)
{
    return QStringLiteral("FieldChoices/%1").arg(kind);
}

} // namespace

FieldChoiceMemory::FieldChoiceMemory(QSettings *settings)
    : m_settings(settings)
{
}

QStringList FieldChoiceMemory::remembered(const QString &kind) const
{
    if (m_settings)
        return m_settings->value(keyOf(kind)).toStringList();
    // Without given settings, a default QSettings is built on each call, reading the application's
    // own settings.
    return QSettings().value(keyOf(kind)).toStringList();
}

void FieldChoiceMemory::remember(const QString &kind, const QStringList &offered, const QStringList &ticked)
{
    // Worked example: stored [a, b, c], offered [b, c, d], ticked [d]; a is kept because it was
    // not shown, b and c are dropped, d is appended, giving [a, d].
    const QSet<QString> shown(offered.cbegin(), offered.cend());
    QStringList kept;
    for (const QString &path : remembered(kind)) {
        if (!shown.contains(path))
            kept << path;
    }
    kept << ticked;
    // Keeping only the last MaxPaths drops from the front, where the paths remembered longest ago
    // sit.
    if (kept.size() > MaxPaths)
        kept = kept.mid(kept.size() - MaxPaths);
    if (m_settings) {
        m_settings->setValue(keyOf(kind), kept);
    } else {
        QSettings settings;
        settings.setValue(keyOf(kind), kept);
    }
}
