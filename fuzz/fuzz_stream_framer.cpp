// SPDX-License-Identifier: GPL-3.0-or-later
// One input is two bytes of options, then the bytes of a streaming response body. Byte 0 picks the
// size of the reads the body arrives in (1 to 64 bytes), byte 1 a small message limit. Checked for
// every input:
// - fed whole, the framer gives the messages of a plain split at CR LF, blank ones left out, and
//   holds exactly the unfinished rest;
// - fed in small reads (a delimiter split between two of them included), it gives the same;
// - with a small limit it gives a prefix of those messages, holds no more than the limit while it
//   goes on, and says overflowed when it stops.
#include "FuzzSupport.h"

#include "collector/StreamFramer.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isBlank(std::string_view s)
{
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

struct Split {
    std::vector<std::string> messages;
    std::string rest;
};

Split referenceSplit(std::string_view body)
{
    Split out;
    for (;;) {
        const size_t end = body.find("\r\n");
        if (end == std::string_view::npos)
            break;
        if (!isBlank(body.substr(0, end)))
            out.messages.emplace_back(body.substr(0, end));
        body.remove_prefix(end + 2);
    }
    out.rest = std::string(body);
    return out;
}

std::string describe(const std::vector<std::string> &messages)
{
    std::string text = std::to_string(messages.size()) + " messages:";
    for (const std::string &m : messages)
        text += "\n  \"" + escapedBytes(m) + "\"";
    return text;
}

void compare(const std::vector<std::string> &got, const std::vector<std::string> &expected, const char *how)
{
    if (got != expected)
        fuzzFailure(std::string(how) + " gave " + describe(got) + "\nexpected " + describe(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t readBytes = size_t(data[0] & 0x3f) + 1;
    const qsizetype limit = qsizetype(data[1]) + 1;
    const std::string_view body(reinterpret_cast<const char *>(data + 2), size - 2);
    const Split expected = referenceSplit(body);

    std::vector<std::string> got;
    const auto collect = [&got](const QByteArray &message) {
        got.emplace_back(message.constData(), size_t(message.size()));
        return true;
    };

    StreamFramer whole;
    if (!whole.feed(QByteArray(body.data(), int(body.size())), collect))
        fuzzFailure("fed whole, the framer stopped without a limit reached");
    compare(got, expected.messages, "fed whole");
    if (size_t(whole.pendingBytes()) != expected.rest.size())
        fuzzFailure("fed whole, the framer holds " + std::to_string(whole.pendingBytes()) + " bytes, expected "
                    + std::to_string(expected.rest.size()));

    got.clear();
    StreamFramer pieces;
    for (size_t at = 0; at < body.size(); at += readBytes) {
        const std::string_view piece = body.substr(at, readBytes);
        if (!pieces.feed(QByteArray(piece.data(), int(piece.size())), collect))
            fuzzFailure("fed in reads of " + std::to_string(readBytes) + " bytes, the framer stopped");
    }
    compare(got, expected.messages, "fed in small reads");

    got.clear();
    StreamFramer limited(limit);
    bool goesOn = true;
    for (size_t at = 0; at < body.size() && goesOn; at += readBytes) {
        const std::string_view piece = body.substr(at, readBytes);
        goesOn = limited.feed(QByteArray(piece.data(), int(piece.size())), collect);
        if (goesOn && limited.pendingBytes() > limit)
            fuzzFailure("the framer holds " + std::to_string(limited.pendingBytes()) + " bytes past its limit of "
                        + std::to_string(limit));
    }
    if (!goesOn && !limited.overflowed())
        fuzzFailure("the limited framer stopped without saying it overflowed");
    if (got.size() > expected.messages.size()
        || !std::equal(got.begin(), got.end(), expected.messages.begin()))
        fuzzFailure("with a limit of " + std::to_string(limit) + " the framer gave " + describe(got)
                    + "\nwhich does not begin the full split " + describe(expected.messages));
    if (goesOn)
        compare(got, expected.messages, "with a limit never reached");
    return 0;
}
