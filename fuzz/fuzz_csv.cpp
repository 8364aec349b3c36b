// SPDX-License-Identifier: GPL-3.0-or-later
// One input is a CSV or TSV file after a first byte of options: bit 0 chooses the tab over the
// comma, the other bits a small read size. Checked for every input:
// - reading with the default buffer and with the small one gives the same records and outcomes,
//   so no state is lost where a read ends inside a field, a quote or a CR LF;
// - every record count of CsvRecordCounter equals the number of read attempts of the reader.
#include "FuzzSupport.h"

#include "CsvReader.h"
#include "CsvRecordCounter.h"

#include <optional>
#include <string>
#include <vector>

namespace {

MemoryFile &inputFile()
{
    static MemoryFile file("fuzz_csv");
    return file;
}

struct Record {
    RowReader::Status status;
    CsvReader::SkipReason reason;
    CellRow row;

    bool operator==(const Record &o) const
    {
        return status == o.status && reason == o.reason && (status != RowReader::Status::Row || row == o.row);
    }
};

const char *statusName(RowReader::Status status)
{
    switch (status) {
    case RowReader::Status::Row: return "row";
    case RowReader::Status::Skipped: return "skipped";
    case RowReader::Status::End: return "end";
    case RowReader::Status::Error: return "error";
    }
    return "?";
}

std::string describe(const Record &r)
{
    std::string out = statusName(r.status);
    if (r.status == RowReader::Status::Skipped)
        out += std::string(" (") + CsvReader::skipReasonName(r.reason) + ")";
    if (r.status == RowReader::Status::Row)
        out += " " + describeRow(r.row);
    return out;
}

std::vector<Record> readAll(char delimiter, qint64 bufferSize)
{
    CsvReader reader(delimiter, bufferSize);
    if (!reader.open(inputFile().path()))
        fuzzFailure("CSV reader cannot open the input: " + reader.errorString().toStdString());
    std::vector<Record> records;
    CellRow row = {CellValue::fromInteger(3)}; // a stale row must be replaced, not appended to
    for (;;) {
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End)
            return records;
        if (status == RowReader::Status::Error)
            fuzzFailure("CSV reader failed on an in-memory file: " + reader.errorString().toStdString());
        records.push_back({status, reader.lastSkipReason(), status == RowReader::Status::Row ? row : CellRow()});
    }
}

void compareReads(const std::vector<Record> &a, const std::vector<Record> &b, qint64 smallBuffer)
{
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i])
            continue;
        fuzzFailure("record " + std::to_string(i) + " differs with a read size of " + std::to_string(smallBuffer)
                    + ":\n  default: " + (i < a.size() ? describe(a[i]) : std::string("<none>"))
                    + "\n  small:   " + (i < b.size() ? describe(b[i]) : std::string("<none>")));
    }
}

void checkCount(const std::optional<qint64> &counted, qint64 expected, const std::string &how)
{
    if (counted && *counted != expected)
        fuzzFailure("CsvRecordCounter (" + how + ") counts " + std::to_string(*counted) + " records, the reader reads "
                    + std::to_string(expected));
}

void checkCounts(char delimiter, qint64 expected, qint64 chunk)
{
    using Instructions = CsvRecordCounter::Instructions;
    const QString &path = inputFile().path();
    const std::pair<Instructions, const char *> ways[] = {{Instructions::Portable, "portable"},
                                                          {Instructions::Avx2, "avx2"},
                                                          {Instructions::Avx512, "avx512"}};
    for (const auto &[instructions, name] : ways) {
        if (!CsvRecordCounter::available(instructions))
            continue;
        // Larger than most inputs: one chunk. (The default of 1 MiB costs a page-faulting clear per
        // call under the sanitizers, with the same code path for inputs this small.)
        checkCount(CsvRecordCounter::countClean(path, delimiter, 4096, instructions), expected, name);
        checkCount(CsvRecordCounter::countClean(path, delimiter, chunk, instructions), expected,
                   std::string(name) + ", chunk " + std::to_string(chunk));
    }
    const CsvRecordCounter::Result result = CsvRecordCounter::countByReading(path, delimiter);
    if (!result.ok || result.records != expected)
        fuzzFailure("CsvRecordCounter::countByReading gives " + std::to_string(result.records) + " records, the reader reads "
                    + std::to_string(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char delimiter = (data[0] & 1) ? CsvDialect::tab : CsvDialect::comma;
    const qint64 smallBuffer = 1 + (data[0] >> 1) % 32;
    inputFile().write(data + 1, size - 1);

    const std::vector<Record> whole = readAll(delimiter, CsvReader::defaultBufferSize);
    compareReads(whole, readAll(delimiter, smallBuffer), smallBuffer);
    checkCounts(delimiter, qint64(whole.size()), smallBuffer);
    return 0;
}
