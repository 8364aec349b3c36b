// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// An in-memory file that the readers open by path like any other. Each run writes its input into
/// it, so fuzzing never touches the disk and needs no clean-up.
class MemoryFile
{
public:
    explicit MemoryFile(const char *name);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    /// Replaces the contents of the file.
    void write(const void *data, size_t size);
    /// A path that opens the file.
    const QString &path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

/// Printable form of some bytes: C escapes for everything outside printable ASCII.
std::string escapedBytes(std::string_view bytes);
/// Printable form of a cell: "null", "int:1", "real:1.5", "text:\"...\"".
std::string describeCell(const CellValue &cell);
/// Printable form of a row, one cell after the other.
std::string describeRow(const CellRow &row);
/// Reports a broken invariant and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] void fuzzFailure(const std::string &what);
