// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

struct AccentFoldTable;

/// Folds text for a search that ignores accents: every character is decomposed (canonical
/// decomposition) and its combining marks dropped, so "café" reads "cafe"; with case folding on, Unicode's
/// full case folding follows, so "Straße" reads "strasse" and "ΣΟΦΊΑ" and "σοφια" read alike.
///
/// ASCII passes through unchanged: case is left to the pattern's own caseless matching, so a value
/// without other characters costs one scan. Every other character is folded once per process through
/// ICU and looked up afterwards. Bytes that are not UTF-8 pass through unchanged.
class AccentFolding
{
public:
    enum class Mode {
        Off,          ///< text as it is
        Marks,        ///< combining marks dropped
        MarksAndCase  ///< combining marks dropped and full case folding
    };

    AccentFolding() = default;
    explicit AccentFolding(Mode mode);

    Mode mode() const { return m_mode; }
    bool isOn() const { return m_mode != Mode::Off; }

    /// `utf8` folded: a view of `scratch`, or of `utf8` itself where folding changes nothing.
    std::string_view fold(std::string_view utf8, std::string &scratch) const;
    /// `text` folded.
    QString fold(const QString &text) const;

private:
    Mode m_mode = Mode::Off;
    const AccentFoldTable *m_table = nullptr;
};
