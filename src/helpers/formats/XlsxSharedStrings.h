// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TextPool.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class XmlTokenizer;

/// The shared-strings table of an .xlsx workbook, read on a thread of its own while the sheet is
/// read, from the first lookup on. Workbooks list their strings in the order the sheet first uses
/// them, so a lookup rarely waits, and reading a header row takes only the first strings. The
/// thread opens the workbook again (libzip serves one thread per archive) and hands strings over
/// in batches; strings read are kept (a cell may name any of them), end to end in one buffer.
class XlsxSharedStrings
{
public:
    enum class Lookup { Found, Missing, Failed };

    XlsxSharedStrings();
    ~XlsxSharedStrings();
    XlsxSharedStrings(const XlsxSharedStrings &) = delete;
    XlsxSharedStrings &operator=(const XlsxSharedStrings &) = delete;

    /// Reads the table from the part partName of the workbook at path; without a call the table is empty.
    void open(const QString &path, const QString &partName);
    /// Stops reading and forgets the table.
    void close();

    /// Copies string number index into out: Found, Missing when the table has no such string,
    /// Failed when the part cannot be read that far (errorString() says why).
    Lookup find(qint64 index, std::string &out);
    QString errorString() const;

    /// Appends the text of a string item (si, is) to out: its t elements and rich-text runs, without
    /// phonetic runs, escapes decoded; the tokenizer stands on the item's start tag and ends on its end tag.
    static bool readStringItem(XmlTokenizer &xml, std::string &out);
    /// Appends text to out, decoding the _xHHHH_ escapes with which workbooks store control characters.
    static void appendUnescaped(std::string &out, std::string_view text);

private:
    void read();
    void publish(TextPool &batch, bool complete, const QString &error = QString());

    QString m_path;
    QString m_partName;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_grown;
    std::atomic<bool> m_stop{false};
    // Guarded by m_mutex:
    TextPool m_strings;
    bool m_started = false;
    bool m_complete = true;
    bool m_failed = false;
    QString m_errorString;
};
