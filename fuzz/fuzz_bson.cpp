// SPDX-License-Identifier: GPL-3.0-or-later
// One input is a BSON file. Its documents are read and checked (BsonDocumentReader), every member
// of a document is turned into a cell and into JSON text (BsonValueText), and the file is read as
// rows (BsonRowReader, BsonPathWalk) under fixed header sets and under the key paths of its own
// documents. JSON text must parse, unless it spells a non-finite double (NaN, Infinity).
#include "FuzzSupport.h"

#include "BsonDocumentReader.h"
#include "BsonPathWalk.h"
#include "BsonRowReader.h"
#include "BsonValueText.h"

#include <bson/bson.h>
#include <simdjson.h>

#include <memory>
#include <string>

namespace {

constexpr int MaxDerivedHeaders = 128;
constexpr int MaxDerivedDepth = 8;

MemoryFile &inputFile()
{
    static MemoryFile file("fuzz_bson");
    return file;
}

// Header sets of plain, nested and odd paths: the empty level, a leading or trailing "~", array
// positions as keys.
const std::vector<QStringList> &fixedHeaderSets()
{
    static const std::vector<QStringList> sets = {
        {QStringLiteral("_id"), QStringLiteral("a"), QStringLiteral("a~b"), QStringLiteral("a~b~c"),
         QStringLiteral("user~name"), QStringLiteral("x~y~z~w")},
        {QString(), QStringLiteral("~"), QStringLiteral("a~"), QStringLiteral("~a"), QStringLiteral("a~~b"),
         QStringLiteral("0"), QStringLiteral("a~0"), QStringLiteral("a~0~b"), QStringLiteral("$code")},
    };
    return sets;
}

void checkJson(const std::string &json)
{
    if (json.find("NaN") != std::string::npos || json.find("Infinity") != std::string::npos)
        return;
    static simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (const auto error = parser.parse(json).get(doc))
        fuzzFailure("BSON value text is not JSON (" + std::string(simdjson::error_message(error)) + "): "
                    + escapedBytes(json));
}

void collectValue(const bson_iter_t &value, const QString &prefix, int depth, QStringList &paths);

void collectMembers(bson_iter_t &members, const QString &prefix, int depth, QStringList &paths)
{
    while (bson_iter_next(&members) && paths.size() < MaxDerivedHeaders) {
        const QString path = prefix + QString::fromUtf8(bson_iter_key(&members), int(bson_iter_key_len(&members)));
        if (!paths.contains(path))
            paths << path;
        collectValue(members, path + QLatin1Char('~'), depth + 1, paths);
    }
}

// Key paths as the field discovery finds them: levels joined by "~", arrays passed through, so
// that a path through an array of documents collects several values.
void collectValue(const bson_iter_t &value, const QString &prefix, int depth, QStringList &paths)
{
    bson_iter_t inner;
    if (depth >= MaxDerivedDepth || !bson_iter_recurse(&value, &inner))
        return;
    if (BSON_ITER_HOLDS_DOCUMENT(&value)) {
        collectMembers(inner, prefix, depth, paths);
        return;
    }
    while (bson_iter_next(&inner) && paths.size() < MaxDerivedHeaders)
        collectValue(inner, prefix, depth + 1, paths);
}

// Several values found along one path are bound as the JSON text of their list.
void checkWalks(const bson_t &doc, const QStringList &paths)
{
    std::vector<BsonPathWalk::Value> values;
    for (const QString &path : paths) {
        std::vector<std::string> levels;
        for (const QString &level : path.split(QLatin1Char('~')))
            levels.push_back(level.toStdString());
        values.clear();
        const BsonPathWalk::Outcome outcome = BsonPathWalk::getJSONHeaderObject(doc, levels, values);
        const CellValue cell = BsonPathWalk::bindOutcome(outcome, values);
        if (outcome == BsonPathWalk::Outcome::Values && values.size() > 1)
            checkJson(cell.text);
    }
}

QStringList readDocuments()
{
    BsonDocumentReader reader;
    if (!reader.open(inputFile().path()))
        fuzzFailure("BSON reader cannot open the input: " + reader.errorString().toStdString());
    QStringList paths;
    const bson_t *doc = nullptr;
    while (reader.next(doc) == BsonDocumentReader::Status::Document) {
        bson_iter_t it;
        if (!bson_iter_init(&it, doc))
            fuzzFailure("a checked document cannot be iterated");
        while (bson_iter_next(&it)) {
            const CellValue cell = BsonValueText::toCell(it);
            (void)cell;
            checkJson(BsonValueText::jsonText(it));
        }
        if (bson_iter_init(&it, doc))
            collectMembers(it, QString(), 0, paths);
        checkWalks(*doc, paths);
    }
    return paths;
}

void readRows(BsonRowReader &reader, int width)
{
    if (!reader.open(inputFile().path()))
        fuzzFailure("BSON row reader cannot open the input");
    CellRow row = {CellValue::fromText("stale")};
    RowReader::Status status;
    while ((status = reader.next(row)) == RowReader::Status::Row) {
        if (row.size() != size_t(width))
            fuzzFailure("a row of " + std::to_string(row.size()) + " cells for " + std::to_string(width) + " headers");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    inputFile().write(data, size);
    const QStringList own = readDocuments();

    // Kept across inputs, so that reopening a reader is exercised too.
    static std::vector<std::unique_ptr<BsonRowReader>> fixed = [] {
        std::vector<std::unique_ptr<BsonRowReader>> out;
        for (const QStringList &headers : fixedHeaderSets())
            out.push_back(std::make_unique<BsonRowReader>(headers));
        return out;
    }();
    for (size_t i = 0; i < fixed.size(); ++i)
        readRows(*fixed[i], int(fixedHeaderSets()[i].size()));
    BsonRowReader byOwnPaths(own);
    readRows(byOwnPaths, int(own.size()));
    return 0;
}
