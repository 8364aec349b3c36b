// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsReader.h"

#include "CellReference.h"
#include "ExcelDates.h"
#include "NumberText.h"

#include <QFile>

#include <freexl.h>

#include <cstring>

namespace {

QString freeXlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("The file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("Not enough memory to read the workbook");
    case FREEXL_BIFF_UNSELECTED_SHEET:
        return QStringLiteral("The workbook has no sheet");
    default:
        return QStringLiteral("The file is not a readable .xls workbook (FreeXL error %1)").arg(code);
    }
}

} // namespace

XlsReader::XlsReader() = default;

XlsReader::~XlsReader()
{
    close();
}

void XlsReader::close()
{
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
}

bool XlsReader::failed(const QString &message)
{
    close();
    m_errorString = message;
    return false;
}

bool XlsReader::open(const QString &path)
{
    close();
    m_errorString.clear();
    m_rows = 0;
    m_columns = 0;
    m_nextRow = 0;
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    m_handle = handle;
    if (opened != FREEXL_OK)
        return failed(freeXlError(opened));
    // FreeXL reports success with no handle for some workbooks it cannot parse.
    if (!m_handle)
        return failed(QStringLiteral("The workbook's structure cannot be read"));

    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return failed(QStringLiteral("The workbook is password protected"));
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        m_date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    const int selected = freexl_select_active_worksheet(m_handle, 0);
    if (selected != FREEXL_OK)
        return failed(freeXlError(selected));
    // Despite its documentation FreeXL gives counts here, not the highest indexes.
    const int measured = freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns);
    if (measured != FREEXL_OK)
        return failed(freeXlError(measured));
    return true;
}

RowReader::Status XlsReader::next(CellRow &row)
{
    if (!m_handle)
        return Status::Error;
    if (m_nextRow >= m_rows)
        return Status::End;
    row.resize(m_columns);
    for (unsigned short c = 0; c < m_columns; ++c) {
        CellValue &cell = row[c];
        FreeXL_CellValue value;
        if (freexl_get_cell_value(m_handle, m_nextRow, c, &value) != FREEXL_OK)
            value.type = FREEXL_CELL_NULL;
        switch (value.type) {
        case FREEXL_CELL_INT:
            cell = CellValue::fromReal(value.value.int_value);
            break;
        case FREEXL_CELL_DOUBLE:
            cell = CellValue::fromReal(value.value.double_value);
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            cell.kind = CellValue::Kind::Text;
            cell.text.assign(value.value.text_value ? value.value.text_value : "");
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            if (const std::optional<double> serial =
                    ExcelDates::serialFromFreeXlText(value.value.text_value ? value.value.text_value : "", m_date1904)) {
                cell = CellValue::fromReal(*serial);
            } else {
                cell.kind = CellValue::Kind::Text;
                cell.text.assign(value.value.text_value ? value.value.text_value : "");
            }
            break;
        default:
            cell.kind = CellValue::Kind::Text;
            cell.text.clear();
            break;
        }
    }
    ++m_nextRow;
    return Status::Row;
}

bool XlsReader::readHeader(QStringList &texts)
{
    texts.clear();
    if (!m_handle)
        return false;
    if (m_nextRow >= m_rows)
        return true;
    for (unsigned short c = 0; c < m_columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(m_handle, m_nextRow, c, &value) != FREEXL_OK)
            value.type = FREEXL_CELL_NULL;
        switch (value.type) {
        case FREEXL_CELL_INT:
            texts << integerQText(value.value.int_value);
            break;
        case FREEXL_CELL_DOUBLE:
            texts << realQText(value.value.double_value);
            break;
        case FREEXL_CELL_NULL:
            texts << CellReference::columnName(c + 1);
            break;
        default: {
            const QString text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
            texts << (text.isEmpty() ? CellReference::columnName(c + 1) : text);
            break;
        }
        }
    }
    ++m_nextRow;
    return true;
}
