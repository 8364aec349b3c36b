// SPDX-License-Identifier: GPL-3.0-or-later
// One input is an .xls workbook, read as the loader reads it: the header row, then every row.
//
// An input that starts with the compound-file signature is the file itself. Mutations of a whole
// file mostly break its container, so any other input is taken as the workbook stream (the BIFF
// records) and put into a compound file first. fuzz/prepare_seeds.py writes seeds of both kinds.
#include "FuzzSupport.h"

#include "CompoundFileWriter.h"
#include "XlsReader.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

MemoryFile &inputFile()
{
    static MemoryFile file("fuzz_xls");
    return file;
}

void readWorkbook()
{
    XlsReader reader;
    if (!reader.open(inputFile().path()))
        return;
    QStringList header;
    if (!reader.readHeader(header))
        fuzzFailure("an opened workbook gave no header row");
    if (!header.isEmpty() && header.size() != reader.columnCount())
        fuzzFailure("a header of " + std::to_string(header.size()) + " names for " + std::to_string(reader.columnCount()) + " columns");
    CellRow row;
    int rows = reader.rowCount() > 0 ? 1 : 0; // the header row
    for (RowReader::Status status; (status = reader.next(row)) == RowReader::Status::Row; ++rows) {
        if (int(row.size()) != reader.columnCount())
            fuzzFailure("a row of " + std::to_string(row.size()) + " cells in a sheet of "
                        + std::to_string(reader.columnCount()) + " columns");
    }
    if (rows != reader.rowCount())
        fuzzFailure(std::to_string(rows) + " rows read from a sheet of " + std::to_string(reader.rowCount()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.substr(0, kSignature.size()) == kSignature) {
        inputFile().write(data, size);
    } else {
        const CompoundFileWriter container(QStringLiteral("Workbook"), size);
        const QByteArray head = container.header();
        const QByteArray tail = container.trailer();
        std::string file;
        file.reserve(size_t(head.size() + tail.size()) + size);
        file.append(head.constData(), size_t(head.size())).append(bytes).append(tail.constData(), size_t(tail.size()));
        inputFile().write(file.data(), file.size());
    }
    readWorkbook();
    return 0;
}
