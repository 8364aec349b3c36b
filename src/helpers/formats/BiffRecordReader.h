// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <string_view>
#include <vector>

/// Walks the records of a BIFF stream: a 16-bit type, a 16-bit length and that many bytes of data.
class BiffRecordReader
{
public:
    struct Record {
        quint16 type = 0;
        std::string_view data;
    };

    explicit BiffRecordReader(std::string_view stream, size_t offset = 0);

    /// The next record; false at the end of the stream, and also when a record runs past the end
    /// (truncated() then says so).
    bool next(Record &record);
    /// The data of the CONTINUE records that follow the record just read, which next() then passes over.
    void takeContinues(std::vector<std::string_view> &segments);
    bool truncated() const { return m_truncated; }

private:
    std::string_view m_stream;
    size_t m_offset = 0;
    bool m_truncated = false;
};
