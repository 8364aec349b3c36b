// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JsonlLineReader.h"

#include <QString>

#include <memory>
#include <string>

namespace simdjson::dom {
class element;
class parser;
}

/// Reads a JSON Lines file one parsed document per line: the loader's record source and the
/// field discovery's. Key order and 64-bit integers are kept as written.
///
/// A line that is blank, not valid UTF-8 or not one JSON document is skipped (reported as
/// Skipped, so callers can count lines). Integers outside the 64-bit range are read as reals;
/// reals beyond the double range (1e999) make the line unreadable, as do lone surrogate escapes.
class JsonlDocumentReader
{
public:
    enum class Status {
        Document, ///< a line held one JSON document
        Skipped,  ///< a line held no readable JSON document
        End,      ///< no more lines
        Error     ///< the file cannot be read any further; errorString() says why
    };
    /// Why a line was Skipped.
    enum class SkipKind { Blank, NotUtf8, Unreadable };

    JsonlDocumentReader();
    ~JsonlDocumentReader();
    JsonlDocumentReader(const JsonlDocumentReader &) = delete;
    JsonlDocumentReader &operator=(const JsonlDocumentReader &) = delete;

    /// Opens the file; false with errorString() set when it cannot be read.
    bool open(const QString &path);
    /// Reads the next line; on Document the element holds it until the next call.
    Status next(simdjson::dom::element &doc);
    /// Why the file could not be opened or read.
    QString errorString() const { return m_lines.errorString(); }
    /// Why the last Skipped line held no document.
    SkipKind skipKind() const { return m_skipKind; }
    /// The 1-based number of the line last read.
    qint64 lineNumber() const { return m_lines.lineNumber(); }

private:
    bool parseWithWideIntegers(std::string_view line, simdjson::dom::element &doc);

    JsonlLineReader m_lines;
    std::unique_ptr<simdjson::dom::parser> m_parser;
    std::string m_rewritten;
    SkipKind m_skipKind = SkipKind::Unreadable;
};
