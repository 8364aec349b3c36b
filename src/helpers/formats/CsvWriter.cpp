// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvWriter.h"

#include <QFileDevice>
#include <QIODevice>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t flushThreshold = size_t(1) << 16;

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
    const char specials[] = {m_delimiter, CsvDialect::quote, '\r', '\n'};
    const bool needsQuotes = text.find_first_of(std::string_view(specials, sizeof specials)) != std::string_view::npos;
    if (!needsQuotes) {
        m_buffer.append(text);
        return;
    }
    m_buffer.push_back(CsvDialect::quote);
    for (const char c : text) {
        if (c == CsvDialect::quote)
            m_buffer.push_back(CsvDialect::quote);
        m_buffer.push_back(c);
    }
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
