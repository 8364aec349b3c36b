// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CsvDialect.h"
#include "RowReader.h"

#include <QFile>

#include <memory>

/// Streaming reader of CSV and TSV files in the dialect of CsvDialect; every cell is Text.
///
/// Reading rules (they follow the lenient defaults of the common scripting-language CSV readers):
/// - Line ends are universal: LF, CR and CR LF each end a record, and a line break inside a quoted
///   field is stored as one LF whichever form it had. A UTF-8 byte-order mark at the file start is skipped.
/// - A quote opens a quoted field only as the field's first character; elsewhere it is an ordinary
///   character (a"b is the text a"b, and " a" with a leading blank is kept as it stands).
/// - Text after a closing quote is appended to the field: "ab"cd gives abcd.
/// - A quoted field still open at the end of the file ends there: the record holds what was read.
/// - A blank line is a record with no cells. A record's width is its own (ragged rows keep it).
/// - NUL bytes are ordinary characters.
/// recordPosition() is the physical line on which the last record began.
/// Failed reads give Status::Skipped and reading goes on with the next record:
/// - a record that is not valid UTF-8 (SkipReason::InvalidUtf8);
/// - a field longer than fieldLimit characters (SkipReason::Malformed): the rest of the physical line
///   in which the limit was passed is dropped and reading resumes on the next line. This bounds the
///   memory of a file with an unbalanced quote, which would otherwise swallow the rest of the file.
class CsvReader : public RowReader
{
public:
    enum class SkipReason { None, InvalidUtf8, Malformed };

    static constexpr qint64 fieldLimit = 131072;
    static constexpr qint64 defaultBufferSize = qint64(1) << 20;

    /// A reader of the given delimiter; bufferSize is the size of each read from the file.
    explicit CsvReader(char delimiter = CsvDialect::comma, qint64 bufferSize = defaultBufferSize);
    ~CsvReader() override;

    bool open(const QString &path) override;
    Status next(CellRow &row) override;

    /// Why the last Status::Skipped was given.
    SkipReason lastSkipReason() const { return m_skipReason; }
    /// The console name of a failed read: "UnicodeDecodeError" or "csv.Error".
    static const char *skipReasonName(SkipReason reason);

private:
    enum class State { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };

    bool fill();
    std::string &newField(CellRow &row, size_t &count);
    bool appendSpan(std::string &field, const char *begin, const char *end);
    bool appendChar(std::string &field, char c);
    void consumeLineEnd();
    void skipRestOfLine();
    Status finishRecord(CellRow &row, size_t count);

    char m_delimiter;
    qint64 m_bufferSize;
    QFile m_file;
    std::unique_ptr<char[]> m_buffer;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    bool m_eof = true;
    bool m_readError = false;
    bool m_afterCr = false;
    qint64 m_lineEnds = 0; // line ends consumed so far: the next record begins on the line after them
    qint64 m_fieldChars = -1;
    SkipReason m_skipReason = SkipReason::None;
};
