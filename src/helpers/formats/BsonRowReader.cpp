// SPDX-License-Identifier: GPL-3.0-or-later
#include "BsonRowReader.h"

#include "BsonPathWalk.h"

// Each column's header is split into levels, plus one scratch list of values shared by all
// lookups.
struct BsonRowReader::Columns {
    std::vector<std::vector<std::string>> levels;
    std::vector<BsonPathWalk::Value> values; // reused for every header of every document
};

BsonRowReader::BsonRowReader(const QStringList &headers)
    : m_columns(std::make_unique<Columns>())
{
    // A header without "~" becomes one level. "a~~b" gives an empty middle level, which only
    // matches an empty key.
    m_columns->levels.reserve(size_t(headers.size()));
    for (const QString &header : headers) {
        std::vector<std::string> levels;
        for (const QString &level : header.split(QLatin1Char('~')))
            levels.push_back(level.toStdString());
        m_columns->levels.push_back(std::move(levels));
    }
}

BsonRowReader::~BsonRowReader() = default;

bool BsonRowReader::open(const QString &path)
{
    m_errorString.clear();
    // The document count restarts with each file.
    m_recordPosition = 0;
    if (m_documents.open(path))
        return true;
    m_errorString = m_documents.errorString();
    return false;
}

RowReader::Status BsonRowReader::next(CellRow &row)
{
    const bson_t *doc = nullptr;
    ++m_recordPosition; // documents are numbered from 1; a broken one is named by its number too
    switch (m_documents.next(doc)) {
    case BsonDocumentReader::Status::Document:
        break;
    case BsonDocumentReader::Status::End:
        return Status::End;
    case BsonDocumentReader::Status::Error:
        m_errorString = m_documents.errorString();
        return Status::Error;
    }
    const auto &levels = m_columns->levels;
    auto &values = m_columns->values;
    // The row is resized to the column count and every cell is overwritten, so a row passed in
    // again holds no stale cells.
    row.resize(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        // Walks append to values, so it is emptied before each header.
        values.clear();
        row[i] = BsonPathWalk::bindOutcome(BsonPathWalk::getJSONHeaderObject(*doc, levels[i], values), values);
    }
    return Status::Row;
}
