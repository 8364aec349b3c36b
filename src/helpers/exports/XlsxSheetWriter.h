// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CellValue.h"

#include <QString>
#include <QStringList>

#include <string>

struct lxw_workbook;
struct lxw_worksheet;

/// Writes one worksheet of an .xlsx workbook row by row through libxlsxwriter in constant-memory
/// mode, so memory does not grow with the rows. Integers and finite reals become number cells
/// (integers beyond 2^53 in magnitude become text, since a double would change their last
/// digits), text becomes inline-string cells, NULL and empty text leave the cell empty.
/// Infinities and NaN, which no number cell can hold, are written as the text inf, -inf and nan.
///
/// The workbook goes to a temporary file beside the target and is renamed into place by save(),
/// so a failed or abandoned workbook leaves no partial file.
class XlsxSheetWriter
{
public:
    /// Rows, columns and text length (in UTF-16 code units, the format's own count) a sheet can hold.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxTextLength = 32767;

    /// A writer whose one sheet is named sheetName (at most 31 characters, none of []:*?/\).
    explicit XlsxSheetWriter(const QString &sheetName = QStringLiteral("Sheet1"));
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    /// Starts a workbook that save() will put at `path`; false with the reason in *error.
    bool open(const QString &path, QString *error = nullptr);
    /// True when the next appended row still fits in the sheet.
    bool rowFits() const { return m_nextRow < kMaxRows; }
    /// Writes `row` at nextRow(); returns one message for each cell left out (one message for a
    /// whole row beyond the sheet's end).
    QStringList appendRow(const CellRow &row);
    /// The index of the next row, refused rows included.
    int nextRow() const { return m_nextRow; }
    /// Finishes the workbook and renames it into place; false with the reason in *error, and
    /// then no file is left at the path's temporary name.
    bool save(QString *error = nullptr);

private:
    QString writeCell(int row, int column, const CellValue &value);
    QString writeText(int row, int column, const std::string &utf8);
    void discard();
    bool fail(QString *error, const QString &message);

    QByteArray m_sheetName;
    QString m_path;
    QString m_tempPath;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    int m_nextRow = 0;
    std::string m_scratch;
};
