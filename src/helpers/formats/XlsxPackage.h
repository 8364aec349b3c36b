// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XlsxSharedStrings.h"
#include "ZipArchive.h"

#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class ZipEntryDevice;

/// The parts of an .xlsx workbook that every sheet needs: where the active sheet is, the date
/// system, the shared strings (read as far as the cells need them) and which cell styles are
/// dates. Parts are found through the package's relationships, so both the usual and unusual part
/// names work.
class XlsxPackage
{
public:
    XlsxPackage();
    ~XlsxPackage();
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    /// Opens a workbook and reads its workbook and styles parts; false with errorString() set when
    /// it is not a readable workbook.
    bool open(const QString &path);
    /// Why open() failed.
    QString errorString() const { return m_errorString; }

    /// The part name of the active sheet (bookViews activeTab, else the first sheet).
    QString activeSheetPart() const { return m_activeSheetPart; }
    /// True for a workbook in the 1904 date system.
    bool date1904() const { return m_date1904; }
    /// The shared strings, read as the cells ask for them.
    XlsxSharedStrings &sharedStrings() { return m_sharedStrings; }
    /// True when cell style s shows numbers as dates or times.
    bool isDateStyle(int s) const { return s >= 0 && size_t(s) < m_dateStyles.size() && m_dateStyles[size_t(s)]; }

    /// A streaming device over a part; check its isOpen().
    std::unique_ptr<ZipEntryDevice> openPart(const QString &name) const;

private:
    struct Relationship {
        QString type;
        QString target;
    };
    using Relationships = QHash<QString, Relationship>;

    bool readRelationships(const QString &partName, Relationships &out);
    bool readWorkbook(const QString &workbookPart);
    bool readStyles(const QString &stylesPart);
    bool fail(const QString &message);
    static QString findByType(const Relationships &rels, const QString &typeSuffix);

    QString m_path;
    ZipArchive m_archive;
    QString m_errorString;
    QString m_activeSheetPart;
    bool m_date1904 = false;
    XlsxSharedStrings m_sharedStrings;
    std::vector<bool> m_dateStyles;
};
