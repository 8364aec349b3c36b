// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TextPool.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>

class XmlTokenizer;
class ZipEntryDevice;

/// The shared-strings table of an .xlsx workbook, read as far as the cells need it. Workbooks list
/// their strings in the order the sheet first uses them, so reading the header row takes a few
/// strings, and a load reads the table alongside the sheet instead of all of it up front. Strings
/// read are kept (a cell may name any of them), end to end in one buffer.
class XlsxSharedStrings
{
public:
    enum class Lookup { Found, Missing, Failed };

    XlsxSharedStrings();
    ~XlsxSharedStrings();
    XlsxSharedStrings(const XlsxSharedStrings &) = delete;
    XlsxSharedStrings &operator=(const XlsxSharedStrings &) = delete;

    /// Reads the table from the part device, named partName in messages; without a call the table is empty.
    void open(std::unique_ptr<ZipEntryDevice> device, const QString &partName);
    /// Lets go of the part (before its archive is closed).
    void close();

    /// String number index: Found with text set (valid until the next call), Missing when the
    /// table has no such string, Failed when the part cannot be read that far (errorString() says why).
    Lookup find(qint64 index, std::string_view &text);
    QString errorString() const { return m_errorString; }

    /// Appends the text of a string item (si, is) to out: its t elements and rich-text runs, without
    /// phonetic runs, escapes decoded; the tokenizer stands on the item's start tag and ends on its end tag.
    static bool readStringItem(XmlTokenizer &xml, std::string &out);
    /// Appends text to out, decoding the _xHHHH_ escapes with which workbooks store control characters.
    static void appendUnescaped(std::string &out, std::string_view text);

private:
    bool readUpTo(size_t count);
    void fail();

    std::unique_ptr<ZipEntryDevice> m_device;
    std::unique_ptr<XmlTokenizer> m_xml;
    QString m_partName;
    TextPool m_strings;
    bool m_complete = true;
    bool m_failed = false;
    QString m_errorString;
};
