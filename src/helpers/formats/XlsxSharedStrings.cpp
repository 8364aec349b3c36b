// SPDX-License-Identifier: GPL-3.0-or-later
#include "XlsxSharedStrings.h"

#include "HexDigit.h"
#include "Utf16ToUtf8.h"
#include "XmlTokenizer.h"
#include "ZipArchive.h"
#include "ZipEntryDevice.h"

#include <algorithm>

namespace {

// Caps the bytes reserved for the table at 256 MiB, whatever uncompressed size the archive reports
// for the part.
constexpr quint64 kMaxReserve = quint64(1) << 28;
// Batches grow to at most 64 KiB of text before read() hands them over; earlier batches are handed
// over sooner (see read()).
constexpr size_t kBatchBytes = size_t(1) << 16;

/// The code unit of an _xHHHH_ escape starting at i, or -1.
int escapeAt(std::string_view text, size_t i)
{
    // The escape takes seven characters, "_xHHHH_", so text[i + 6] must exist and be the closing
    // underscore; "_x0041" at the very end gives -1.
    if (i + 6 >= text.size() || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    // The four hex digits build the unit: "_x0009_" gives 0, 0, 0, 9, so 9, a tab.
    int value = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexDigitValue(text[k]);
        if (h < 0)
            return -1;
        value = value * 16 + h;
    }
    return value;
}

} // namespace

XlsxSharedStrings::XlsxSharedStrings() = default;

XlsxSharedStrings::~XlsxSharedStrings()
{
    close();
}

void XlsxSharedStrings::close()
{
    // The reader thread checks m_stop before each token and returns without publishing, so join()
    // does not wait for the whole part; it is reset afterwards so a later open() can read again.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_strings.clear();
    m_started = false;
    // With m_complete true and no thread started, find() returns at once until open() is called.
    m_complete = true;
    m_failed = false;
    m_errorString.clear();
}

void XlsxSharedStrings::open(const QString &path, const QString &partName)
{
    // The previous thread is joined before m_path and m_partName change, since read() uses them.
    close();
    m_path = path;
    m_partName = partName;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // open() starts no thread: m_complete false is what lets the first find() start one.
    m_complete = false;
}

QString XlsxSharedStrings::errorString() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorString;
}

XlsxSharedStrings::Lookup XlsxSharedStrings::find(qint64 index, std::string &out)
{
    if (index < 0)
        return Lookup::Missing;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The reader starts lazily, once per open(); m_started stays true until close().
    if (!m_started && !m_complete) {
        m_started = true;
        m_thread = std::thread(&XlsxSharedStrings::read, this);
    }
    // Waits until the string exists or reading has ended. Example: index 5 with 3 strings read
    // waits for the next publish().
    m_grown.wait(lock, [&] { return quint64(index) < m_strings.size() || m_complete || m_failed; });
    if (quint64(index) < m_strings.size()) {
        out.assign(m_strings.at(size_t(index)));
        return Lookup::Found;
    }
    // An index past the end of a fully read table is Missing; Failed only when reading stopped on
    // an error first.
    return m_failed ? Lookup::Failed : Lookup::Missing;
}

// Appends a batch of strings to the table and wakes a lookup waiting for them.
void XlsxSharedStrings::publish(TextPool &batch, bool complete, const QString &error)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_strings.append(batch);
        m_complete = complete;
        if (!error.isEmpty()) {
            m_failed = true;
            m_errorString = QStringLiteral("%1, %2").arg(m_partName, error);
        }
    }
    batch.clear();
    // Waking after the lock is released spares woken lookups an immediate block on the mutex.
    m_grown.notify_all();
}

void XlsxSharedStrings::read()
{
    ZipArchive archive;
    TextPool batch;
    if (!archive.open(m_path))
        return publish(batch, true, archive.errorString());
    const std::unique_ptr<ZipEntryDevice> device = archive.openEntry(m_partName);
    if (!device->isOpen())
        return publish(batch, true, device->errorString());
    {
        // The texts take less room than their XML: reserving that much spares copying the table as
        // it grows (capped, since the size is only what the archive claims).
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_strings.reserve(size_t(std::min<quint64>(device->uncompressedSize(), kMaxReserve)));
    }
    ZipEntryDevice *source = device.get();
    // The tokenizer pulls from the device through this pointer; device outlives xml in this scope.
    XmlTokenizer xml([source](char *to, qint64 max) { return source->read(to, max); });
    size_t published = 0;
    while (!m_stop) {
        const XmlTokenizer::Token token = xml.next();
        if (token == XmlTokenizer::Token::End)
            return publish(batch, true);
        if (token == XmlTokenizer::Token::StartElement && xml.name() == "si") {
            if (!readStringItem(xml, batch.buffer()))
                break;
            // Ends the string that readStringItem appended to the pool's open buffer, making it
            // one entry.
            batch.close();
            // Small batches first, so that the first rows wait for little; larger ones after.
            if (batch.bytes() >= std::min<size_t>(kBatchBytes, 256 * (published + 1))) {
                // published counts strings, not bytes: after 3 strings the next threshold is 256 ×
                // 4 = 1024 bytes, and it reaches the 64 KiB cap once 255 strings are out.
                published += batch.size();
                publish(batch, false);
            }
        } else if (token == XmlTokenizer::Token::Error) {
            break;
        }
    }
    // A stop from close() publishes nothing; close() clears the table anyway.
    if (m_stop)
        return;
    // An item cut off by an error leaves a half-written string, dropped so only whole strings
    // reach the table.
    batch.discardOpen();
    QString why = device->hasFailed() ? device->errorString() : xml.errorString();
    publish(batch, true, why.isEmpty() ? QStringLiteral("the part ends inside a string") : why);
}

bool XlsxSharedStrings::readStringItem(XmlTokenizer &xml, std::string &out)
{
    // depth counts elements other than t and the phonetic ones, such as r and rPr; an end tag at
    // depth 0 is the item's own. Example: <si><r><rPr></rPr><t>a</t></r></si> goes 1, 2, 1, t read
    // whole, 0, then </si> returns.
    int depth = 0;
    for (;;) {
        switch (xml.next()) {
        case XmlTokenizer::Token::StartElement:
            if (xml.name() == "t") {
                const size_t start = out.size();
                if (!xml.readElementText(out))
                    return false;
                // Only the newly appended text is checked; it is copied out first because
                // appendUnescaped writes back into out.
                if (out.find('_', start) != std::string::npos) {
                    const std::string escaped = out.substr(start);
                    out.resize(start);
                    appendUnescaped(out, escaped);
                }
            } else if (xml.name() == "rPh" || xml.name() == "phoneticPr") {
                if (!xml.skipElement()) // reading aids shown above the text, not part of it
                    return false;
            } else {
                ++depth;
            }
            break;
        case XmlTokenizer::Token::EndElement:
            if (depth-- == 0)
                return true;
            break;
        // Text directly inside the item or a run, outside t, is not part of the string.
        case XmlTokenizer::Token::Text:
            break;
        case XmlTokenizer::Token::End:
        case XmlTokenizer::Token::Error:
            return false;
        }
    }
}

void XlsxSharedStrings::appendUnescaped(std::string &out, std::string_view text)
{
    if (text.find('_') == std::string_view::npos) {
        out.append(text);
        return;
    }
    Utf16ToUtf8 units(out); // escapes are UTF-16 code units: a pair may be written as two
    size_t i = 0;
    while (i < text.size()) {
        const size_t underscore = std::min(text.find('_', i), text.size());
        if (underscore > i) {
            // A pending code unit is written before the literal text so the output keeps the
            // input's order.
            units.finish();
            out.append(text.substr(i, underscore - i));
            i = underscore;
            continue;
        }
        const int unit = escapeAt(text, i);
        if (unit >= 0) {
            units.put(char16_t(unit));
            // The whole seven-character escape is consumed.
            i += 7;
        } else {
            units.finish();
            // An underscore that does not start a valid escape, as in "_x00G1_", is kept as
            // written.
            out.push_back('_');
            ++i;
        }
    }
}
