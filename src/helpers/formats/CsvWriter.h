// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CsvDialect.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

/// Writes records in the dialect of CsvDialect: a field is quoted only when it holds the delimiter,
/// a double quote, CR or LF; a quote inside a field is doubled; every record ends with CR LF; a
/// record of one empty field is written as "" so that it does not read back as a blank line.
/// Output is buffered: call flush() at the end and check its result, since a failed write is
/// reported there or by the endRecord() that hit it. The sink is not owned.
class CsvWriter
{
public:
    /// A writer to an open device.
    CsvWriter(QIODevice *device, char delimiter = CsvDialect::comma);
    /// A writer to an open C stream.
    CsvWriter(std::FILE *file, char delimiter = CsvDialect::comma);
    ~CsvWriter();

    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    /// Adds one UTF-8 field to the current record.
    void addField(std::string_view text);
    /// Adds one field to the current record.
    void addField(const QString &text);
    /// Ends the current record; false once any write has failed.
    bool endRecord();

    /// Writes one record of UTF-8 fields; false once any write has failed.
    bool writeRecord(const std::vector<std::string> &fields);
    /// Writes one record; false once any write has failed.
    bool writeRecord(const QStringList &fields);

    /// Writes out what is buffered; false once any write has failed.
    bool flush();

    /// True once a write has failed.
    bool hasError() const { return m_failed; }
    /// Why the write failed.
    QString errorString() const { return m_errorString; }

private:
    bool writeOut(const char *data, size_t size);

    QIODevice *m_device = nullptr;
    std::FILE *m_file = nullptr;
    char m_delimiter;
    std::string m_buffer;
    int m_fieldsInRecord = 0;
    bool m_lastFieldEmpty = false;
    bool m_failed = false;
    QString m_errorString;
};
