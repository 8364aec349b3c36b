// SPDX-License-Identifier: GPL-3.0-or-later
#include "loading/JsonFieldTree.h"

#include "BsonDocumentReader.h"
#include "Console.h"
#include "JsonlDocumentReader.h"

#include <bson/bson.h>
#include <simdjson.h>

#include <string_view>

namespace {

// Looks the key up before building a std::string, so repeated keys cost no allocation.
JsonFieldTree::Node &childOf(JsonFieldTree::Node &node, std::string_view key)
{
    const auto found = node.children.find(key);
    if (found != node.children.end())
        return found->second;
    // An absent key gets an empty node, which stays a leaf unless later values add children below
    // it.
    return node.children.emplace(std::string(key), JsonFieldTree::Node{}).first->second;
}

// Declared ahead because members and values recurse into each other.
void mergeBsonValue(const bson_iter_t &value, JsonFieldTree::Node &node);

void mergeBsonMembers(bson_iter_t &members, JsonFieldTree::Node &node)
{
    // Each member's key picks or makes the child node, and the member's value merges into that
    // child.
    while (bson_iter_next(&members))
        mergeBsonValue(members, childOf(node, std::string_view(bson_iter_key(&members), bson_iter_key_len(&members))));
}

void mergeBsonValue(const bson_iter_t &value, JsonFieldTree::Node &node)
{
    bson_iter_t inner;
    // A nested document adds its members below this node; a scalar matches neither branch and
    // leaves the node as it is.
    if (BSON_ITER_HOLDS_DOCUMENT(&value)) {
        if (bson_iter_recurse(&value, &inner))
            mergeBsonMembers(inner, node);
    } else if (BSON_ITER_HOLDS_ARRAY(&value)) {
        // Array elements merge into the node itself: under key k, an array holding a document with
        // a and another with b gives k the children a and b, while an array of scalars leaves k a
        // leaf.
        if (!bson_iter_recurse(&value, &inner))
            return;
        while (bson_iter_next(&inner))
            mergeBsonValue(inner, node);
    }
}

QString keyText(const std::string &key)
{
    return QString::fromUtf8(key.data(), int(key.size()));
}

} // namespace

JsonFieldTree::JsonFieldTree(int scanSize)
    : m_scanSize(scanSize)
{
}

void JsonFieldTree::readJsonFiles(const QStringList &files)
{
    // lines counts across all files, so with scanSize 10000 and a first file of 8000 lines the
    // second file contributes at most 2000.
    int lines = 0;
    JsonlDocumentReader reader;
    simdjson::dom::element document;
    for (const QString &path : files) {
        // Once the budget is spent no later file contributes anything, so none is opened.
        if (lines >= m_scanSize)
            break;
        // A file that cannot be opened is recorded and skipped; the remaining files still share
        // the unspent budget.
        if (!reader.open(path)) {
            recordFailure(path, reader.errorString());
            continue;
        }
        // Blank and unreadable lines use up the budget like records do.
        while (lines < m_scanSize) {
            const auto status = reader.next(document);
            if (status == JsonlDocumentReader::Status::End)
                break;
            if (status == JsonlDocumentReader::Status::Error) {
                // A read error ends this file but keeps what it already merged; the next file
                // continues with the remaining budget.
                recordFailure(path, reader.errorString());
                break;
            }
            ++lines;
            if (status == JsonlDocumentReader::Status::Document)
                mergeJSON(document, m_mergedJson);
        }
    }
}

void JsonFieldTree::readBsonFiles(const QStringList &files)
{
    int documents = 0;
    BsonDocumentReader reader;
    const bson_t *document = nullptr;
    for (const QString &path : files) {
        if (documents >= m_scanSize)
            break;
        if (!reader.open(path)) {
            recordFailure(path, reader.errorString());
            continue;
        }
        while (documents < m_scanSize) {
            const auto status = reader.next(document);
            if (status == BsonDocumentReader::Status::End)
                break;
            if (status == BsonDocumentReader::Status::Error) {
                recordFailure(path, reader.errorString());
                break;
            }
            // Unlike the JSON loop, every counted BSON record is a document and is always merged.
            ++documents;
            mergeBSON(*document, m_mergedJson);
        }
    }
}

void JsonFieldTree::mergeJSON(const simdjson::dom::element &value, Node &node)
{
    simdjson::dom::object object;
    // simdjson's get returns an error code, so a false result means the element is an object.
    if (!value.get_object().get(object)) {
        for (const simdjson::dom::key_value_pair field : object)
            mergeJSON(field.value, childOf(node, field.key));
        return;
    }
    simdjson::dom::array array;
    if (!value.get_array().get(array)) {
        for (const simdjson::dom::element element : array)
            mergeJSON(element, node);
    }
}

void JsonFieldTree::mergeBSON(const bson_t &document, Node &node)
{
    bson_iter_t members;
    // A document libbson cannot iterate adds nothing.
    if (bson_iter_init(&members, &document))
        mergeBsonMembers(members, node);
}

QStringList JsonFieldTree::leafPaths(const QString &separator) const
{
    QStringList paths;
    // The root stands for the record itself, so only its children start paths; a root with no
    // children yields an empty list.
    for (const auto &[key, child] : m_mergedJson.children)
        collectLeafPaths(child, keyText(key), separator, paths);
    return paths;
}

void JsonFieldTree::collectLeafPaths(const Node &node, const QString &prefix, const QString &separator,
                                     QStringList &paths)
{
    // A node with no children is a leaf and its path is the prefix, e.g. a/b for key b under key a
    // with separator /.
    if (node.children.empty()) {
        paths.append(prefix);
        return;
    }
    for (const auto &[key, child] : node.children)
        collectLeafPaths(child, prefix + separator + keyText(key), separator, paths);
}

void JsonFieldTree::recordFailure(const QString &path, const QString &why)
{
    // Within one scan a file is recorded at most once, since an open failure skips it and a read
    // error ends it; later scans can append it again.
    m_failedFiles.append(path);
    Console::line(QStringLiteral("Cannot read fields from %1").arg(why));
}
