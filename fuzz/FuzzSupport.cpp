// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

MemoryFile::MemoryFile(const char *name)
{
    // The file lives in memory only, and MFD_CLOEXEC keeps its descriptor out of programs started
    // through exec. Without it the harness cannot run, so failure aborts.
    m_fd = memfd_create(name, MFD_CLOEXEC);
    if (m_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    // Opening this path gives a new description of the same file, with its own offset.
    m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

MemoryFile::~MemoryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void MemoryFile::write(const void *data, size_t size)
{
    // Each write replaces the whole content: the file is cut to zero length first, so a shorter
    // input leaves no bytes from the one before, and a size of 0 leaves it empty.
    if (::ftruncate(m_fd, 0) != 0) {
        std::perror("ftruncate");
        std::abort();
    }
    const auto *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        // pwrite writes at explicit offsets and leaves the descriptor's offset unchanged. The loop
        // continues after short writes, and a return of 0 or -1 aborts.
        const ssize_t n = ::pwrite(m_fd, p + done, size - done, off_t(done));
        if (n <= 0) {
            std::perror("pwrite");
            std::abort();
        }
        done += size_t(n);
    }
}

std::string escapedBytes(std::string_view bytes)
{
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Backslash and double quote are escaped, printable ASCII passes unchanged, and any other
        // byte becomes \x with two lowercase hex digits. For example, a line feed becomes \x0a,
        // and the UTF-8 bytes of é become \xc3\xa9.
        if (c == '\\' || c == '"') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out.append(buf);
        }
    }
    return out;
}

std::string describeCell(const CellValue &cell)
{
    switch (cell.kind) {
    case CellValue::Kind::Null: return "null";
    case CellValue::Kind::Integer: return "int:" + std::to_string(cell.integer);
    case CellValue::Kind::Real: {
        char buf[40];
        // Seventeen significant digits are enough to tell any two distinct doubles apart.
        std::snprintf(buf, sizeof buf, "real:%.17g", cell.real);
        return buf;
    }
    case CellValue::Kind::Text: return "text:\"" + escapedBytes(cell.text) + "\"";
    }
    // Reached only for a kind value outside the four named ones.
    return "?";
}

std::string describeRow(const CellRow &row)
{
    // An example of the result is [int:3, null, text:"a"].
    std::string out = "[";
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out.append(", ");
        out.append(describeCell(row[i]));
    }
    out.push_back(']');
    return out;
}

void fuzzFailure(const std::string &what)
{
    std::fprintf(stderr, "\n=== fuzz invariant broken ===\n%s\n", what.c_str());
    // stderr is flushed before abort, so the message is complete when the process ends.
    std::fflush(stderr);
    std::abort();
}
