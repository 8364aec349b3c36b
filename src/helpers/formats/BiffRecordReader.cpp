// SPDX-License-Identifier: GPL-3.0-or-later
#include "BiffRecordReader.h"

#include "BiffRecordType.h"

#include <QtEndian>

// The stream is only viewed, so it must outlive the reader. The offset lets reading start partway
// into it.
BiffRecordReader::BiffRecordReader(std::string_view stream, size_t offset)
    : m_stream(stream)
    , m_offset(offset)
{
}

bool BiffRecordReader::next(Record &record)
{
    // With fewer than four bytes left there is no whole header. An exact end (offset equal to
    // size) is a clean end, while a partial header, such as 2 bytes left, is marked truncated.
    if (m_offset + 4 > m_stream.size()) {
        m_truncated = m_offset < m_stream.size();
        return false;
    }
    const char *head = m_stream.data() + m_offset;
    // The length follows the 16-bit type, so record data runs from 0 to 65535 bytes.
    const size_t length = qFromLittleEndian<quint16>(head + 2);
    if (m_offset + 4 + length > m_stream.size()) {
        m_truncated = true;
        return false;
    }
    record.type = qFromLittleEndian<quint16>(head);
    record.data = m_stream.substr(m_offset + 4, length);
    m_offset += 4 + length;
    return true;
}

void BiffRecordReader::takeContinues(std::vector<std::string_view> &segments)
{
    for (;;) {
        const size_t saved = m_offset;
        Record record;
        if (!next(record))
            return;
        if (record.type != BiffRecordType::kContinue) {
            // A record that is not CONTINUE is put back by restoring the offset, so the next call
            // to next() returns it.
            m_offset = saved;
            return;
        }
        segments.push_back(record.data);
    }
}
