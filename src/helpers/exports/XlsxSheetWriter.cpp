// SPDX-License-Identifier: GPL-3.0-or-later
#include "exports/XlsxSheetWriter.h"

#include "NumberText.h"

#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr qint64 kExactIntegerLimit = qint64(1) << 53;

// The UTF-16 length of UTF-8 text, or -1 when the bytes are not valid UTF-8.
qint64 utf16Length(std::string_view s)
{
    qint64 units = 0;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = 1;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        else if (c >= 0x80)
            return -1;
        if (i + size_t(len) > s.size())
            return -1;
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((t & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        units += cp >= 0x10000 ? 2 : 1;
        i += size_t(len);
    }
    return units;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True at the start of an _xHHHH_ escape, which a workbook reader would decode.
bool escapeAt(std::string_view s, size_t i)
{
    return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3])
        && isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_';
}

// Text as a workbook stores it: readers decode _xHHHH_, so a literal one gets its underscore
// escaped, and NUL, which would end the C string, is written as its escape. The library escapes
// the other control characters itself.
void appendStored(std::string &out, std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0')
            out.append("_x0000_");
        else if (escapeAt(s, i))
            out.append("_x005F_");
        else
            out.push_back(s[i]);
    }
}

bool needsStoring(std::string_view s)
{
    return std::memchr(s.data(), '\0', s.size()) != nullptr || s.find("_x") != std::string_view::npos;
}

QString cellLeftOut(qint64 row, qint64 column, const QString &reason)
{
    return QStringLiteral("Cell at row %1, column %2 left out: %3").arg(row).arg(column).arg(reason);
}

// The name of the root element at the start of an XML text, after its declaration.
std::string_view rootName(std::string_view head)
{
    size_t at = 0;
    while ((at = head.find('<', at)) != std::string_view::npos && at + 1 < head.size() && head[at + 1] == '?')
        ++at;
    if (at == std::string_view::npos)
        return {};
    const size_t end = head.find_first_of(" \t\r\n/>", at + 1);
    return end == std::string_view::npos ? std::string_view() : head.substr(at + 1, end - at - 1);
}

// True when an XML part ends with the closing tag of its root element, so nothing is cut off.
bool partComplete(zip_t *archive, zip_uint64_t index)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        return false;
    std::string head;
    std::string tail;
    char buffer[1 << 16];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
        if (head.size() < 512)
            head.append(buffer, size_t(std::min<zip_int64_t>(n, zip_int64_t(512 - head.size()))));
        tail.append(buffer, size_t(n));
        if (tail.size() > 512)
            tail.erase(0, tail.size() - 512);
    }
    zip_fclose(file);
    while (!tail.empty() && std::strchr(" \t\r\n", tail.back()))
        tail.pop_back();
    const std::string_view root = rootName(head);
    return n == 0 && !root.empty() && tail.ends_with("</" + std::string(root) + ">");
}

// The library does not check its writes to temporary files, so a full temporary folder gives a
// package of cut parts that it reports as written: check that every XML part is whole.
QString packageDamage(const QString &path)
{
    int status = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &status);
    if (!archive)
        return QStringLiteral("The written workbook cannot be read back");
    QString damage;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries && damage.isEmpty(); ++i) {
        const std::string_view name = zip_get_name(archive, zip_uint64_t(i), 0);
        if ((name.ends_with(".xml") || name.ends_with(".rels")) && !partComplete(archive, zip_uint64_t(i)))
            damage = QStringLiteral("The part %1 of the workbook was cut off").arg(QString::fromUtf8(name.data(), int(name.size())));
    }
    zip_discard(archive);
    return damage;
}

} // namespace

XlsxSheetWriter::XlsxSheetWriter(const QString &sheetName)
    : m_sheetName(sheetName.toUtf8())
{
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    discard();
}

bool XlsxSheetWriter::open(const QString &path, QString *error)
{
    discard();
    m_path = path;
    m_nextRow = 0;
    // A unique name beside the target, so the final rename stays on one file system.
    QTemporaryFile reserved(path + QStringLiteral(".XXXXXX"));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return fail(error, reserved.errorString());
    m_tempPath = reserved.fileName();
    reserved.close();
    // The library creates the file itself, with the usual permissions instead of the owner-only
    // ones of a reserved temporary file.
    QFile::remove(m_tempPath);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(m_tempPath).constData(), &options);
    if (!m_workbook) {
        discard();
        return fail(error, QStringLiteral("The workbook could not be started"));
    }
    m_sheet = workbook_add_worksheet(m_workbook, m_sheetName.constData());
    if (!m_sheet) {
        discard();
        return fail(error, QStringLiteral("The worksheet could not be added"));
    }
    return true;
}

QStringList XlsxSheetWriter::appendRow(const CellRow &row)
{
    const int index = m_nextRow;
    if (m_nextRow < kMaxRows)
        ++m_nextRow;
    if (!m_sheet)
        return {QStringLiteral("Row %1 left out: the workbook is not open").arg(index)};
    if (index >= kMaxRows)
        return {QStringLiteral("Row %1 left out: a sheet holds at most %2 rows").arg(index).arg(kMaxRows)};
    QStringList refused;
    for (size_t c = 0; c < row.size(); ++c) {
        const QString message = c < size_t(kMaxColumns)
            ? writeCell(index, int(c), row[c])
            : cellLeftOut(index, qint64(c), QStringLiteral("a sheet holds at most %1 columns").arg(kMaxColumns));
        if (!message.isEmpty())
            refused << message;
    }
    return refused;
}

QString XlsxSheetWriter::writeCell(int row, int column, const CellValue &value)
{
    lxw_error rc = LXW_NO_ERROR;
    switch (value.kind) {
    case CellValue::Kind::Null:
        return {};
    case CellValue::Kind::Integer:
        if (value.integer > kExactIntegerLimit || value.integer < -kExactIntegerLimit)
            return writeText(row, column, integerText(value.integer));
        rc = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), double(value.integer), nullptr);
        break;
    case CellValue::Kind::Real:
        // No number cell holds infinities or NaN: keep their text rather than a corrupt number.
        if (!std::isfinite(value.real))
            return writeText(row, column, realText(value.real));
        rc = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value.real, nullptr);
        break;
    case CellValue::Kind::Text:
        return writeText(row, column, value.text);
    }
    return rc == LXW_NO_ERROR ? QString() : cellLeftOut(row, column, QString::fromUtf8(lxw_strerror(rc)));
}

QString XlsxSheetWriter::writeText(int row, int column, const std::string &utf8)
{
    if (utf8.empty())
        return {};
    std::string_view text = utf8;
    QByteArray repaired;
    qint64 length = utf16Length(text);
    if (length < 0) {
        // Bytes that are not UTF-8 would make the sheet unreadable: replace them as Qt does.
        const QString decoded = QString::fromUtf8(utf8.data(), int(utf8.size()));
        repaired = decoded.toUtf8();
        text = std::string_view(repaired.constData(), size_t(repaired.size()));
        length = decoded.size();
    }
    if (length > kMaxTextLength)
        return cellLeftOut(row, column, QStringLiteral("text of %1 characters is longer than %2").arg(length).arg(kMaxTextLength));
    const char *stored = text.data();
    if (needsStoring(text) || !repaired.isEmpty()) {
        m_scratch.clear();
        appendStored(m_scratch, text);
        stored = m_scratch.c_str();
    }
    const lxw_error rc = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), stored, nullptr);
    return rc == LXW_NO_ERROR ? QString() : cellLeftOut(row, column, QString::fromUtf8(lxw_strerror(rc)));
}

bool XlsxSheetWriter::save(QString *error)
{
    if (!m_workbook)
        return fail(error, QStringLiteral("The workbook is not open"));
    // The rows so far sit in the library's temporary file, whose writes it never checks.
    std::FILE *rows = m_sheet->optimize_tmpfile;
    if (rows && (std::fflush(rows) != 0 || std::ferror(rows))) {
        discard();
        return fail(error, QStringLiteral("The rows could not be written to a temporary file"));
    }
    const lxw_error rc = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (rc != LXW_NO_ERROR) {
        discard();
        return fail(error, QString::fromUtf8(lxw_strerror(rc)));
    }
    if (const QString damage = packageDamage(m_tempPath); !damage.isEmpty()) {
        discard();
        return fail(error, damage);
    }
    // QFile::rename does not replace a file: the old one goes first (a locked one stays and fails).
    if (QFile::exists(m_path))
        QFile::remove(m_path);
    QFile temp(m_tempPath);
    if (!temp.rename(m_path)) {
        const QString why = temp.errorString();
        discard();
        return fail(error, why);
    }
    m_tempPath.clear();
    return true;
}

void XlsxSheetWriter::discard()
{
    if (m_workbook) {
        // The library frees a workbook only by closing it, which writes the temporary file.
        workbook_close(m_workbook);
        m_workbook = nullptr;
        m_sheet = nullptr;
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

bool XlsxSheetWriter::fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}
