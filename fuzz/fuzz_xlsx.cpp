// SPDX-License-Identifier: GPL-3.0-or-later
// One input is an .xlsx workbook, read as the loader reads it: the header row, then every row.
//
// An input that starts with "PK" is the archive itself. Mutating a compressed archive rarely gets
// past its checksums to the XML, so any other input is a list of parts that is packed into a stored
// (uncompressed) archive first: a line "@<part name>" starts each part, its content runs up to the
// line feed before the next such line. fuzz/prepare_seeds.py writes seeds of both kinds.
#include "FuzzSupport.h"

#include "XlsxReader.h"

#include <zip.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// A sheet may rightly declare a million rows of sixteen thousand columns; reading stops after this
// many cells so that such an input is not taken for a hang.
constexpr size_t MaxCells = size_t(1) << 21;

MemoryFile &inputFile()
{
    static MemoryFile file("fuzz_xlsx");
    return file;
}

struct Part {
    std::string name;
    std::string_view content;
};

std::vector<Part> splitParts(std::string_view text)
{
    std::vector<Part> parts;
    size_t pos = 0;
    while (pos < text.size() && text[pos] == '@') {
        const size_t nameEnd = text.find('\n', pos);
        if (nameEnd == std::string_view::npos) {
            parts.push_back({std::string(text.substr(pos + 1)), {}});
            break;
        }
        const size_t next = text.find("\n@", nameEnd);
        const size_t end = next == std::string_view::npos ? text.size() : next;
        parts.push_back({std::string(text.substr(pos + 1, nameEnd - pos - 1)),
                         text.substr(nameEnd + 1, end > nameEnd ? end - nameEnd - 1 : 0)});
        pos = next == std::string_view::npos ? text.size() : next + 1;
    }
    return parts;
}

// Packs the parts into a stored zip archive in memory; empty when libzip refuses them.
std::string packParts(const std::vector<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {};
    zip_source_keep(buffer);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    std::string out;
    if (archive) {
        for (const Part &part : parts) {
            if (part.name.empty())
                continue;
            zip_source_t *content = zip_source_buffer(archive, part.content.data(), part.content.size(), 0);
            const zip_int64_t index =
                content ? zip_file_add(archive, part.name.c_str(), content, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0) {
                zip_source_free(content);
                continue;
            }
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (zip_close(archive) != 0)
            zip_discard(archive);
        else if (zip_source_open(buffer) == 0) {
            zip_source_seek(buffer, 0, SEEK_END);
            const zip_int64_t size = zip_source_tell(buffer);
            zip_source_seek(buffer, 0, SEEK_SET);
            if (size > 0) {
                out.resize(size_t(size));
                if (zip_source_read(buffer, out.data(), zip_uint64_t(size)) != size)
                    out.clear();
            }
            zip_source_close(buffer);
        }
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

void readWorkbook()
{
    XlsxReader reader;
    if (!reader.open(inputFile().path()))
        return;
    QStringList header;
    if (!reader.readHeader(header))
        return;
    size_t cells = size_t(header.size());
    CellRow row;
    while (cells < MaxCells) {
        const RowReader::Status status = reader.next(row);
        if (status == RowReader::Status::End || status == RowReader::Status::Error)
            return;
        if (!header.isEmpty() && row.size() != size_t(header.size()))
            fuzzFailure("a row of " + std::to_string(row.size()) + " cells under a header of "
                        + std::to_string(header.size()));
        cells += row.size() + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.substr(0, 2) == "PK") {
        inputFile().write(data, size);
    } else {
        const std::string archive = packParts(splitParts(bytes));
        if (archive.empty())
            return 0;
        inputFile().write(archive.data(), archive.size());
    }
    readWorkbook();
    return 0;
}
