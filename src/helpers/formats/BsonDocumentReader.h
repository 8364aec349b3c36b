// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// libbson's document type; callers that look into documents include <bson/bson.h> themselves.
struct _bson_t;
typedef struct _bson_t bson_t;

/// Reads a BSON file as a sequence of documents (each a little-endian 32-bit length followed by the
/// document), the loader's record source and the field discovery's. Every document is checked
/// before it is handed out: its structure, valid UTF-8 in keys and strings (a NUL inside a string
/// is allowed), and nesting of at most MaxDepth levels. The first document that is cut off or
/// corrupt ends the file with Error; the documents before it have been read.
class BsonDocumentReader
{
public:
    enum class Status {
        Document, ///< a checked document
        End,      ///< the file ended after a whole document
        Error     ///< a cut-off or corrupt document, or a read error; errorString() says which
    };

    /// Deepest nesting of documents and arrays accepted; deeper documents are reported as corrupt,
    /// which keeps every walk of them within a fixed stack depth.
    static constexpr int MaxDepth = 1000;

    BsonDocumentReader();
    ~BsonDocumentReader();
    BsonDocumentReader(const BsonDocumentReader &) = delete;
    BsonDocumentReader &operator=(const BsonDocumentReader &) = delete;

    /// Opens the file; false with errorString() set when it cannot be read.
    bool open(const QString &path);
    /// Reads the next document; on Document it stays valid until the next call.
    Status next(const bson_t *&doc);
    /// Why the file could not be opened or read further.
    QString errorString() const { return m_errorString; }

private:
    Status fail(const QString &why);
    bool checkDocument(const bson_t *doc) const;

    QFile m_file;
    std::vector<uint8_t> m_data;
    // libbson declares bson_t 128-byte aligned on its typedef, which templates drop: the document
    // lives in a struct member, which keeps it.
    struct AlignedDocument;
    std::unique_ptr<AlignedDocument> m_doc;
    qint64 m_offset = 0;
    QString m_errorString;
};
