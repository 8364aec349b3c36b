// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

/// The data of a BIFF record and of the CONTINUE records after it, read as one sequence. The
/// characters of a string that run on into the next record start there with an option byte of
/// their own, whose lowest bit gives their width, so a string may change from one-byte (Latin-1)
/// to two-byte (UTF-16) characters and back at every record; everything else (lengths, formatting
/// runs, phonetic data) simply carries on.
class BiffContinuedData
{
public:
    explicit BiffContinuedData(std::vector<std::string_view> segments);

    bool atEnd() const;
    bool skip(size_t count);
    bool read8(quint8 &value);
    bool read16(quint16 &value);
    bool read32(quint32 &value);

    /// Reads a string of the workbook format: its character count (countBytes of them, 1 or 2),
    /// option flags, the counts of formatting runs and phonetic data that the flags announce, the
    /// characters, then passes over the runs and phonetic data. Appends the characters to out as
    /// UTF-8; false when the data ends first (out then holds what was read).
    bool readString(int countBytes, std::string &out);

private:
    bool readBytes(char *to, size_t count);
    size_t available() const;
    bool nextSegment();
    bool readCharacters(size_t count, bool wide, std::string &out);

    std::vector<std::string_view> m_segments;
    size_t m_segment = 0;
    size_t m_position = 0;
};
