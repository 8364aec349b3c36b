// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvWriter.h"

#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t flushThreshold = size_t(1) << 16;

// True when text holds the delimiter, a quote, CR or LF. Eight bytes per step: a word XOR a byte
// repeated has a zero byte exactly where that byte stands, and (x - 0x01..) & ~x & 0x80.. is
// non-zero exactly when x has a zero byte.
bool needsQuotes(std::string_view text, char delimiter)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto has = [](std::uint64_t word, std::uint64_t repeated) {
        const std::uint64_t x = word ^ repeated;
        return ((x - ones) & ~x & highs) != 0;
    };
    const std::uint64_t d = ones * static_cast<unsigned char>(delimiter);
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (has(word, d) | has(word, ones * '"') | has(word, ones * '\r') | has(word, ones * '\n'))
            return true;
    }
    return std::any_of(text.begin() + std::ptrdiff_t(i), text.end(), [delimiter](char c) {
        return c == delimiter || c == CsvDialect::quote || c == '\r' || c == '\n';
    });
}

} // namespace

CsvWriter::CsvWriter(QIODevice *device, char delimiter)
    : m_device(device), m_delimiter(delimiter)
{
    m_buffer.reserve(flushThreshold * 2);
}

CsvWriter::CsvWriter(std::FILE *file, char delimiter)
    : m_file(file), m_delimiter(delimiter)
{
    m_buffer.reserve(flushThreshold * 2);
}

CsvWriter::~CsvWriter()
{
    // Best effort only: a caller that needs the outcome calls flush() itself.
    flush();
}

void CsvWriter::addField(std::string_view text)
{
    if (m_fieldsInRecord++ > 0)
        m_buffer.push_back(m_delimiter);
    m_lastFieldEmpty = text.empty();
    if (!needsQuotes(text, m_delimiter)) {
        m_buffer.append(text);
        return;
    }
    m_buffer.push_back(CsvDialect::quote);
    // Runs up to and including each quote go in one piece, each quote then doubled.
    size_t from = 0;
    for (size_t at; (at = text.find(CsvDialect::quote, from)) != std::string_view::npos; from = at + 1) {
        m_buffer.append(text.substr(from, at + 1 - from));
        m_buffer.push_back(CsvDialect::quote);
    }
    m_buffer.append(text.substr(from));
    m_buffer.push_back(CsvDialect::quote);
}

void CsvWriter::addField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    addField(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

bool CsvWriter::endRecord()
{
    if (m_fieldsInRecord == 1 && m_lastFieldEmpty)
        m_buffer.append("\"\"");
    m_buffer.append("\r\n");
    m_fieldsInRecord = 0;
    if (m_buffer.size() >= flushThreshold && !m_failed) {
        writeOut(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    return !m_failed;
}

bool CsvWriter::writeRecord(const std::vector<std::string> &fields)
{
    for (const std::string &field : fields)
        addField(std::string_view(field));
    return endRecord();
}

bool CsvWriter::writeRecord(const QStringList &fields)
{
    for (const QString &field : fields)
        addField(field);
    return endRecord();
}

bool CsvWriter::flush()
{
    if (!m_failed && !m_buffer.empty())
        writeOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (m_failed)
        return false;
    // Buffered sinks report a full disk only when their own buffer goes out.
    if (m_file && std::fflush(m_file) != 0) {
        m_failed = true;
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
    } else if (auto *fileDevice = qobject_cast<QFileDevice *>(m_device); fileDevice && !fileDevice->flush()) {
        m_failed = true;
        m_errorString = fileDevice->errorString();
    }
    return !m_failed;
}

bool CsvWriter::writeOut(const char *data, size_t size)
{
    if (m_file) {
        if (std::fwrite(data, 1, size, m_file) != size) {
            m_failed = true;
            m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        }
    } else if (!m_device || m_device->write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        m_failed = true;
        m_errorString = m_device ? m_device->errorString() : QStringLiteral("No output device");
    }
    return !m_failed;
}
