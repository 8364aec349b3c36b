// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/AccentFolding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <QByteArray>

#include "Utf16ToUtf8.h"

#include <array>
#include <cstdint>
#include <atomic>
#include <memory>

namespace {

// First code point past the Basic Multilingual Plane; those below it fit in one UTF-16 unit.
constexpr char32_t kBmpEnd = 0x10000;
// Marks a table slot whose character folds to itself; any other length value is the byte count of
// the folded UTF-8 form.
constexpr std::uint8_t kUnchanged = 0xFF;

// Decomposes `text` (canonical decomposition); false when ICU cannot.
bool decompose(std::u16string &text)
{
    UErrorCode error = U_ZERO_ERROR;
    // The NFD instance is ICU's shared singleton and is not freed here.
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&error);
    if (U_FAILURE(error))
        return false;
    // Output goes to a fixed 64-unit buffer; on an ICU error text is left untouched and false is
    // returned.
    std::array<UChar, 64> out{};
    const int32_t length = unorm2_normalize(nfd, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()),
                                            out.data(), int32_t(out.size()), &error);
    if (U_FAILURE(error))
        return false;
    text.assign(reinterpret_cast<const char16_t *>(out.data()), size_t(length));
    return true;
}

bool caseFold(std::u16string &text)
{
    UErrorCode error = U_ZERO_ERROR;
    // U_FOLD_CASE_DEFAULT uses ICU's default mappings rather than the Turkic special cases.
    std::array<UChar, 64> out{};
    const int32_t length = u_strFoldCase(out.data(), int32_t(out.size()), reinterpret_cast<const UChar *>(text.data()),
                                         int32_t(text.size()), U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error))
        return false;
    text.assign(reinterpret_cast<const char16_t *>(out.data()), size_t(length));
    return true;
}

// One character folded, as UTF-8; the character itself where ICU fails.
std::string foldCodePoint(char32_t cp, bool withCase)
{
    std::u16string text;
    // A code point past the BMP becomes a surrogate pair, since ICU takes UTF-16.
    if (cp < kBmpEnd) {
        text += char16_t(cp);
    } else {
        text += char16_t(U16_LEAD(cp));
        text += char16_t(U16_TRAIL(cp));
    }
    // Kept so that a failure anywhere in the chain gives back the character unfolded rather than
    // half processed.
    const std::u16string original = text;
    // Folding can bring back a composed letter (U+0130 folds to i and a combining dot), so the
    // decomposition runs again after it.
    const bool folded = decompose(text) && (!withCase || (caseFold(text) && decompose(text)));
    if (!folded)
        text = original;
    std::string out;
    // Walks the UTF-16 result, rejoining surrogate pairs, and drops every non-spacing mark: U+00E9
    // decomposes to e and U+0301, and only e is written.
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i]))
            c = U16_GET_SUPPLEMENTARY(c, text[i++]);
        if (u_charType(UChar32(c)) != U_NON_SPACING_MARK)
            Utf16ToUtf8::appendCodePoint(out, c);
    }
    return out;
}

// Length of the UTF-8 sequence that `lead` starts and its code point; 0 for bytes that are not UTF-8.
size_t decodeUtf8(std::string_view text, size_t at, char32_t &cp)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    // Leads C2..DF start two bytes (C0 and C1 could only start overlong forms), E0..EF three,
    // F0..F4 four; the lead's low bits become the top bits of the code point.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not decoded.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        // Each continuation byte must be 10xxxxxx and adds six bits: E2 82 AC gives 2, then 0x82,
        // then 0x20AC.
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Three- and four-byte forms of values that fit in fewer bytes, values above U+10FFFF and
    // surrogate halves are rejected like any other invalid byte.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Pure ASCII text is returned as given in every mode, because fold steps over bytes below 0x80 and
// makePage leaves those code points unchanged.
bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

/// The folded form of every character, made a page of 256 characters at a time on first sight and
/// kept: a search looks each character up without a lock after its page exists.
struct AccentFoldTable {
    // Pages of 256 split the 0x110000 code points into 4352 slots, each one a null pointer until
    // first use.
    static constexpr char32_t kPageSize = 256;
    static constexpr size_t kPages = 0x110000 / kPageSize;

    // For character i of a page, its folded UTF-8 is lengths[i] bytes of text starting at
    // offsets[i], or lengths[i] is kUnchanged when it folds to itself.
    struct Page {
        std::array<std::uint32_t, kPageSize> offsets{};
        std::array<std::uint8_t, kPageSize> lengths{};
        std::string text;
    };

    explicit AccentFoldTable(bool withCase)
        : withCase(withCase)
    {
    }
    // The table owns every page it made and frees them here; the tables are function statics, so
    // this runs at program exit.
    ~AccentFoldTable()
    {
        for (std::atomic<Page *> &page : pages)
            delete page.load();
    }
    AccentFoldTable(const AccentFoldTable &) = delete;
    AccentFoldTable &operator=(const AccentFoldTable &) = delete;

    /// The page that holds the folded form of `cp`, made on first sight.
    const Page &page(char32_t cp) const
    {
        // Fast path: the acquire load sees a page that another thread published fully built, with
        // no lock.
        std::atomic<Page *> &slot = pages[cp / kPageSize];
        Page *found = slot.load(std::memory_order_acquire);
        if (found)
            return *found;
        // Two threads may build the same page at once; the compare-exchange publishes one, and the
        // losing copy is freed by its unique_ptr.
        auto made = std::make_unique<Page>(makePage(cp / kPageSize));
        Page *expected = nullptr;
        // On success ownership passes to the slot; on failure expected now holds the winner's
        // page.
        if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
            return *made.release();
        return *expected; // another thread made it first
    }

    Page makePage(size_t index) const
    {
        Page made;
        made.lengths.fill(kUnchanged);
        for (char32_t i = 0; i < kPageSize; ++i) {
            const char32_t cp = char32_t(index) * kPageSize + i;
            // ASCII and surrogate code points keep kUnchanged; a surrogate cannot stand alone in
            // UTF-8.
            if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF))
                continue;
            const std::string folded = foldCodePoint(cp, withCase);
            std::string original;
            Utf16ToUtf8::appendCodePoint(original, cp);
            // Only characters whose folded form differs take space in text, so a page without any
            // holds an empty string.
            if (folded == original)
                continue;
            made.offsets[i] = std::uint32_t(made.text.size());
            made.lengths[i] = std::uint8_t(folded.size());
            made.text += folded;
        }
        return made;
    }

    bool withCase;
    // mutable so that page() can fill slots behind a const table.
    mutable std::array<std::atomic<Page *>, kPages> pages{};
};

AccentFolding::AccentFolding(Mode mode)
    : m_mode(mode)
{
    // One static table per folding mode is built on first use, with the thread-safe initialisation
    // of function statics, and shared by every AccentFolding of that mode; any other mode leaves
    // m_table null, so fold returns its input unchanged.
    if (mode == Mode::Marks) {
        static const AccentFoldTable marks(false);
        m_table = &marks;
    } else if (mode == Mode::MarksAndCase) {
        static const AccentFoldTable marksAndCase(true);
        m_table = &marksAndCase;
    }
}

std::string_view AccentFolding::fold(std::string_view utf8, std::string &scratch) const
{
    // The result is either utf8 itself or scratch, so it stays valid only while both are
    // unchanged.
    if (!m_table || isAscii(utf8))
        return utf8;
    // Runs of characters that folding leaves alone are copied whole, and not at all when nothing changes.
    bool changed = false;
    size_t runStart = 0;
    for (size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t cp = 0;
        const size_t length = decodeUtf8(utf8, at, cp);
        // An invalid byte stays part of the current unchanged run, and the scan resumes at the
        // next byte.
        if (length == 0) {
            ++at;
            continue;
        }
        // The page is cp / 256 and the slot cp % 256; U+00E9, for example, is page 0, slot 0xE9.
        const AccentFoldTable::Page &page = m_table->page(cp);
        const std::uint8_t foldedLength = page.lengths[cp % AccentFoldTable::kPageSize];
        if (foldedLength != kUnchanged) {
            // scratch is cleared only at the first change, so text with no foldable character
            // never touches it.
            if (!changed) {
                scratch.clear();
                scratch.reserve(utf8.size() + 8);
                changed = true;
            }
            // The unchanged bytes since the last fold are copied, then the folded form, and the
            // next run starts after this character.
            scratch.append(utf8.data() + runStart, at - runStart);
            scratch.append(page.text, page.offsets[cp % AccentFoldTable::kPageSize], foldedLength);
            runStart = at + length;
        }
        at += length;
    }
    if (!changed)
        return utf8;
    // The tail after the last folded character completes the result.
    scratch.append(utf8.data() + runStart, utf8.size() - runStart);
    return scratch;
}

QString AccentFolding::fold(const QString &text) const
{
    // Folds through the UTF-8 path; scratch lives only in this call, so the view is converted back
    // to a QString before the call returns.
    const QByteArray utf8 = text.toUtf8();
    std::string scratch;
    const std::string_view folded = fold(std::string_view(utf8.constData(), size_t(utf8.size())), scratch);
    return QString::fromUtf8(folded.data(), int(folded.size()));
}
