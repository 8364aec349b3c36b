// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonlRowReader.h"

#include <simdjson.h>

namespace {

std::vector<std::string> utf8Headers(const QStringList &headers)
{
    std::vector<std::string> out;
    out.reserve(size_t(headers.size()));
    for (const QString &h : headers)
        out.push_back(h.toStdString());
    return out;
}

RowReader::SkipKind skipKindOf(JsonlDocumentReader::SkipKind kind)
{
    switch (kind) {
    case JsonlDocumentReader::SkipKind::Blank:
        return RowReader::SkipKind::Blank;
    case JsonlDocumentReader::SkipKind::NotUtf8:
        return RowReader::SkipKind::NotUtf8;
    case JsonlDocumentReader::SkipKind::Unreadable:
        break;
    }
    return RowReader::SkipKind::Unreadable;
}

} // namespace

JsonlRowReader::JsonlRowReader(const QStringList &headers)
    : m_picker(utf8Headers(headers))
{
}

bool JsonlRowReader::open(const QString &path)
{
    m_errorString.clear();
    if (m_documents.open(path))
        return true;
    m_errorString = m_documents.errorString();
    return false;
}

RowReader::Status JsonlRowReader::next(CellRow &row)
{
    simdjson::dom::element doc;
    const JsonlDocumentReader::Status status = m_documents.next(doc);
    m_recordPosition = m_documents.lineNumber();
    switch (status) {
    case JsonlDocumentReader::Status::Document:
        m_picker.pick(doc, row);
        return Status::Row;
    case JsonlDocumentReader::Status::Skipped:
        m_skipKind = skipKindOf(m_documents.skipKind());
        return Status::Skipped;
    case JsonlDocumentReader::Status::End:
        return Status::End;
    case JsonlDocumentReader::Status::Error:
        break;
    }
    m_errorString = m_documents.errorString();
    return Status::Error;
}
