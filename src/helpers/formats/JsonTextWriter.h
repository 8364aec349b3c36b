// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

/// Writes JSON text in the one form the program stores and exports lists in: ", " between items,
/// ": " after keys, every character outside ASCII (and DEL) as a \u escape with lower-case hex
/// (characters beyond U+FFFF as surrogate pairs), the short escapes \" \\ \n \r \t \b \f, other
/// control characters as \u00XX, numbers in the text form of NumberText.
///
/// JSON has no spelling for infinities and not-a-number: they are written Infinity, -Infinity and
/// NaN, the extension most JSON writers use, so that no value is lost; only BSON doubles can carry
/// them. Bytes that are not valid UTF-8 are written as \ufffd.
///
/// Usage: a streaming builder (beginArray, values, endArray ...) that puts the separators itself,
/// or the static appenders for callers that lay out a flat list on their own.
class JsonTextWriter
{
public:
    /// Empties the text and the nesting state.
    void clear();
    /// Opens an array as the next value.
    void beginArray();
    /// Closes the innermost array.
    void endArray();
    /// Opens an object as the next value.
    void beginObject();
    /// Closes the innermost object.
    void endObject();
    /// Writes the key of the next member of the innermost object.
    void key(std::string_view utf8);
    /// Writes a string value.
    void string(std::string_view utf8);
    /// Writes a signed integer value.
    void integer(qint64 value);
    /// Writes an unsigned integer value.
    void unsignedInteger(quint64 value);
    /// Writes a real value.
    void real(double value);
    /// Writes true or false.
    void boolean(bool value);
    /// Writes null.
    void null();
    /// Writes a cell: null, integer, real or string.
    void cell(const CellValue &value);

    /// The text written so far.
    const std::string &text() const { return m_text; }
    /// Hands over the text and clears the writer.
    std::string take();

    /// Appends the quoted, escaped form of a UTF-8 string.
    static void appendString(std::string &out, std::string_view utf8);
    /// Appends the quoted form of a UTF-8 string that keeps characters outside ASCII as UTF-8 and
    /// escapes only what JSON requires (quote, backslash, control characters); bad bytes become U+FFFD.
    static void appendUtf8String(std::string &out, std::string_view utf8);
    /// Appends a real number as JSON (Infinity, -Infinity and NaN for the non-finite ones).
    static void appendReal(std::string &out, double value);
    /// Appends a cell as a JSON value.
    static void appendCell(std::string &out, const CellValue &value);
    /// The JSON text of a list of cells: "[" items joined by ", " "]".
    static std::string listText(const CellRow &values);
    /// Rewrites the \u escapes of JSON text as the characters themselves, surrogate pairs included:
    /// the same JSON values, readable. Quote, backslash, control characters (C0, DEL, C1), the line and
    /// paragraph separators and unpaired surrogates stay escaped. Returns whether anything changed.
    static bool makeEscapesReadable(std::string &json);

private:
    void beforeValue();

    std::string m_text;
    // One entry per open array or object: whether an item has been written in it.
    std::vector<bool> m_hasItem;
    bool m_afterKey = false;
};
