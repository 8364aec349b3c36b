// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

/// The fields the user ticked in the field selection, kept in the settings between runs per kind of
/// input ("json", "bson": their paths join levels differently). Choosing fields of one data set
/// leaves what was remembered for fields another data set has and this one lacks.
class FieldChoiceMemory
{
public:
    /// The most paths kept; the oldest go first.
    static constexpr int MaxPaths = 5000;

    /// Reads and writes `settings`; without, the application's own settings.
    explicit FieldChoiceMemory(QSettings *settings = nullptr);

    /// The paths ticked when they were last offered.
    QStringList remembered(const QString &kind) const;
    /// Keeps `ticked` and forgets the other paths of `offered` (the paths the tree showed).
    void remember(const QString &kind, const QStringList &offered, const QStringList &ticked);

private:
    QSettings *m_settings;
};
