// SPDX-License-Identifier: GPL-3.0-or-later
#include "BsonDocumentReader.h"

#include <QFileInfo>

#include <bson/bson.h>

#include <cstring>

// Holds the bson_t that next() sets up over m_data. It is reused for every document.
struct BsonDocumentReader::AlignedDocument {
    bson_t doc;
};

BsonDocumentReader::BsonDocumentReader()
    : m_doc(std::make_unique<AlignedDocument>())
{
}

BsonDocumentReader::~BsonDocumentReader() = default;

bool BsonDocumentReader::open(const QString &path)
{
    // Reopening resets the offset and the error string, so one reader can go through several
    // files.
    m_file.close();
    m_offset = 0;
    m_errorString.clear();
    if (QFileInfo(path).isDir()) {
        m_errorString = QStringLiteral("%1 is a folder, not a file").arg(path);
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_errorString = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

// Every error path ends here. Closing the file with a non-empty error string makes every later
// next() return Error again instead of End.
BsonDocumentReader::Status BsonDocumentReader::fail(const QString &why)
{
    m_errorString = QStringLiteral("%1: %2").arg(m_file.fileName(), why);
    m_file.close();
    return Status::Error;
}

namespace {

// An iterator as a struct member keeps the 128-byte alignment that libbson's typedef asks for and
// std::vector<bson_iter_t> would drop.
struct Level {
    bson_iter_t it;
};

// Whether the text of a string-like element is valid UTF-8 (libbson's own check does not look at
// values). Length-prefixed strings may hold NUL, C strings cannot.
bool validText(const bson_iter_t &it)
{
    uint32_t length = 0;
    const char *text = nullptr;
    // The length-prefixed types are checked with their own length and NUL allowed.
    switch (bson_iter_type(&it)) {
    case BSON_TYPE_UTF8: text = bson_iter_utf8(&it, &length); break;
    case BSON_TYPE_SYMBOL: text = bson_iter_symbol(&it, &length); break;
    case BSON_TYPE_CODE: text = bson_iter_code(&it, &length); break;
    case BSON_TYPE_CODEWSCOPE: {
        uint32_t scopeLength = 0;
        const uint8_t *scope = nullptr;
        text = bson_iter_codewscope(&it, &length, &scopeLength, &scope);
        break;
    }
    case BSON_TYPE_DBPOINTER: {
        const bson_oid_t *oid = nullptr;
        bson_iter_dbpointer(&it, &length, &text, &oid);
        break;
    }
    case BSON_TYPE_REGEX: {
        const char *options = nullptr;
        const char *pattern = bson_iter_regex(&it, &options);
        // Regex parts are C strings, so they are measured with strlen and a NUL inside them is
        // refused.
        return pattern && options && bson_utf8_validate(pattern, strlen(pattern), false)
               && bson_utf8_validate(options, strlen(options), false);
    }
    // Other types hold no text to check.
    default: return true;
    }
    return text && bson_utf8_validate(text, length, true);
}

} // namespace

// Checks without recursion, so that the recursive checks and walks that follow never meet a
// document deeper than MaxDepth: nesting, and UTF-8 of keys and texts.
bool BsonDocumentReader::checkDocument(const bson_t *doc) const
{
    // One iterator per open level: the stack size is the current depth, starting with 1 for the
    // top document.
    std::vector<Level> stack(1);
    if (!bson_iter_init(&stack.back().it, doc))
        return false;
    while (!stack.empty()) {
        bson_iter_t &it = stack.back().it;
        if (!bson_iter_next(&it)) {
            // bson_iter_next also stops on a malformed element. A nonzero err_off tells that apart
            // from the clean end of a level.
            if (it.err_off != 0)
                return false;
            stack.pop_back();
            continue;
        }
        // Keys are C strings, so they are checked with NUL disallowed.
        if (!bson_utf8_validate(bson_iter_key(&it), bson_iter_key_len(&it), false) || !validText(it))
            return false;
        bson_iter_t child;
        if (BSON_ITER_HOLDS_DOCUMENT(&it) || BSON_ITER_HOLDS_ARRAY(&it)) {
            if (!bson_iter_recurse(&it, &child))
                return false;
        } else if (BSON_ITER_HOLDS_CODEWSCOPE(&it)) {
            // The scope is a document too.
            uint32_t codeLength = 0;
            uint32_t scopeLength = 0;
            const uint8_t *scope = nullptr;
            bson_iter_codewscope(&it, &codeLength, &scopeLength, &scope);
            if (!scope || !bson_iter_init_from_data(&child, scope, scopeLength))
                return false;
        } else {
            continue;
        }
        // With 1000 iterators already on the stack, a 1001st nested level is refused rather than
        // pushed.
        if (int(stack.size()) >= MaxDepth)
            return false;
        stack.push_back({child});
    }
    return true;
}

BsonDocumentReader::Status BsonDocumentReader::next(const bson_t *&doc)
{
    // After End or fail() the file is closed. The error string then tells which status to repeat.
    if (!m_file.isOpen())
        return m_errorString.isEmpty() ? Status::End : Status::Error;
    uint8_t head[4];
    const qint64 got = m_file.read(reinterpret_cast<char *>(head), 4);
    if (got < 0)
        return fail(m_file.errorString());
    // Nothing read at a document boundary is the normal end of the file.
    if (got == 0) {
        m_file.close();
        return Status::End;
    }
    if (got < 4)
        return fail(QStringLiteral("the document at byte %1 is cut off").arg(m_offset));
    // The prefix is little-endian and counts its own four bytes. For example, 05 00 00 00 gives 5,
    // the smallest document: the prefix plus the closing zero byte. A prefix with the top bit set
    // turns negative and fails the next test.
    const int32_t length = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16
                                   | uint32_t(head[3]) << 24);
    if (length < 5)
        return fail(QStringLiteral("the document at byte %1 is corrupt (length %2)").arg(m_offset).arg(length));
    // Compare with what is left before reserving memory, so a corrupt length costs nothing.
    if (m_file.size() - m_offset < length)
        return fail(QStringLiteral("the document at byte %1 is cut off (%2 bytes announced, %3 left)")
                        .arg(m_offset)
                        .arg(length)
                        .arg(m_file.size() - m_offset));
    // m_data is reused, so the previous document handed out stops being valid here.
    m_data.resize(size_t(length));
    std::copy(head, head + 4, m_data.begin());
    const qint64 rest = m_file.read(reinterpret_cast<char *>(m_data.data()) + 4, length - 4);
    if (rest < 0)
        return fail(m_file.errorString());
    if (rest < length - 4)
        return fail(QStringLiteral("the document at byte %1 is cut off").arg(m_offset));
    size_t badOffset = 0;
    bson_t *checked = &m_doc->doc;
    // bson_init_static wraps m_data without copying it, so the returned doc points into m_data.
    if (!bson_init_static(checked, m_data.data(), m_data.size()) || !checkDocument(checked)
        || !bson_validate(checked, BSON_VALIDATE_NONE, &badOffset)) {
        return fail(QStringLiteral("the document at byte %1 is corrupt").arg(m_offset));
    }
    // The offset advances only after a document passes every check, so messages name the byte
    // where the failing document starts.
    m_offset += length;
    doc = checked;
    return Status::Document;
}
