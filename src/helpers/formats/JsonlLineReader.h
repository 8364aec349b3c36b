// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>

/// Reads a file line by line in large blocks, with memory bounded by the longest line, not the file.
/// Lines end at a line feed, a carriage return or both together; the line end is not part of the
/// line, and a last line without one still counts. A UTF-8 byte-order mark at the start of the file
/// is skipped. No decoding happens here: a line is a span of bytes.
class JsonlLineReader
{
public:
    /// Bytes after the end of every line that may be read (but are not part of it): enough for
    /// parsers that read ahead in blocks.
    static constexpr size_t Padding = 64;

    JsonlLineReader();
    ~JsonlLineReader();
    JsonlLineReader(const JsonlLineReader &) = delete;
    JsonlLineReader &operator=(const JsonlLineReader &) = delete;

    /// Opens the file; false with errorString() set when it cannot be read.
    bool open(const QString &path);
    /// Gives the next line, valid until the next call; false at the end or on a read error.
    bool next(std::string_view &line);
    /// The 1-based number of the line last given.
    qint64 lineNumber() const { return m_lineNumber; }
    /// Whether reading stopped on an error rather than at the end.
    bool hasError() const { return m_error; }
    /// Why the file could not be opened or read.
    QString errorString() const { return m_errorString; }

private:
    bool fill();
    size_t findCarriageReturn();
    void fail(const QString &why);

    static constexpr size_t None = size_t(-1);

    QFile m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    size_t m_begin = 0; // first byte of the next line
    size_t m_end = 0;   // end of the bytes read
    size_t m_scan = 0;  // no line end in [m_begin, m_scan)
    size_t m_crPos = None;   // first carriage return at or after the last search start
    size_t m_crSearched = 0; // searched for carriage returns up to here
    bool m_eof = false;
    bool m_error = false;
    bool m_bomChecked = false;
    qint64 m_lineNumber = 0;
    QString m_errorString;
};
