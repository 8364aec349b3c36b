// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

namespace simdjson::dom {
class element;
}

// libbson's document type; only the implementation looks into documents.
struct _bson_t;
typedef struct _bson_t bson_t;

/// The field structure of JSON, JSON Lines or BSON records: every key found at any level of the
/// first records of a set of files, merged into one tree. Field discovery for the field selection
/// dialog and for loads that take every field.
///
/// Files that cannot be opened or read to the end do not stop the scan: what could be read is
/// kept, the others are read as usual, and failedFiles() names them.
class JsonFieldTree
{
public:
    /// One level of the structure: each key found there with the keys found below it. Keys are
    /// UTF-8 and kept in byte order, which is code point order (upper case before lower case).
    struct Node {
        std::map<std::string, Node, std::less<>> children;
    };

    /// The most lines (or BSON documents) read by default, over all files of one scan together.
    static constexpr int DefaultScanSize = 10000;

    explicit JsonFieldTree(int scanSize = DefaultScanSize);

    /// The most lines or documents a scan reads, over all its files together.
    int scanSize() const { return m_scanSize; }
    /// Sets the limit of later scans.
    void setScanSize(int value) { m_scanSize = value; }

    /// Merges the documents of JSON or JSON Lines files, one per line, up to scanSize lines in all.
    void readJsonFiles(const QStringList &files);
    /// Merges the documents of BSON files, up to scanSize documents in all.
    void readBsonFiles(const QStringList &files);

    /// Merges one value into a node: object members into child nodes, array elements into the
    /// node itself; scalars add nothing.
    static void mergeJSON(const simdjson::dom::element &value, Node &node);
    /// Merges one BSON document into a node, arrays treated as in mergeJSON.
    static void mergeBSON(const bson_t &document, Node &node);

    /// The merged structure; it only grows.
    const Node &mergedJson() const { return m_mergedJson; }
    /// Field paths of every leaf, depth first in key order, levels joined with the separator.
    QStringList leafPaths(const QString &separator) const;
    /// Files that could not be opened or read to their end, in the order met.
    QStringList failedFiles() const { return m_failedFiles; }

private:
    void recordFailure(const QString &path, const QString &why);
    static void collectLeafPaths(const Node &node, const QString &prefix, const QString &separator,
                                 QStringList &paths);

    int m_scanSize;
    Node m_mergedJson;
    QStringList m_failedFiles;
};
