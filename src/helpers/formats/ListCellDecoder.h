// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string_view>

#include "CellValue.h"

/// Reads a list cell: a text holding a JSON array, the form in which the loaders store repeated
/// fields. Each item becomes the cell a search tests and stores: a string its text, an integer or a
/// real itself; true, false, null, nested arrays and objects their JSON text, and an integer beyond
/// the signed 64-bit range its digits, so that no item loses its value.
///
/// One decoder per thread: it keeps its parser's buffers from one cell to the next.
class ListCellDecoder
{
public:
    /// A decoder with an empty parser.
    ListCellDecoder();
    ~ListCellDecoder();
    ListCellDecoder(const ListCellDecoder &) = delete;
    ListCellDecoder &operator=(const ListCellDecoder &) = delete;

    /// Whether a text can be a list cell at all: its first character other than a blank is "[".
    /// Plain text is never handed to the JSON parser.
    static bool mayBeList(std::string_view text);
    /// True when `text` is a JSON array as a whole; its items then replace `items`.
    bool decode(std::string_view text, CellRow &items);

    /// What a text is when read as JSON as a whole.
    enum class Json { None, Scalar, Array };
    /// Reads `text` as one JSON value: an array gives its items in `items` (each as decode gives it);
    /// any other value gives, in `value`, the cell decode would give it as an item (a string its
    /// text, a number itself, anything else its JSON text). None leaves both untouched.
    Json decodeValue(std::string_view text, CellValue &value, CellRow &items);

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};
