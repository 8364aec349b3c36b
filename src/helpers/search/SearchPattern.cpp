// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QVector>

namespace {

// JIT code runs on this stack; a user's expression with deep backtracking needs more than the
// 32 KiB that the engine keeps on the machine stack.
constexpr PCRE2_SIZE JitStackStart = 32 * 1024;
constexpr PCRE2_SIZE JitStackMax = 1024 * 1024;

// Match data and stack of one thread: searching allocates nothing per value.
class ThreadMatchState
{
public:
    ThreadMatchState()
        : m_data(pcre2_match_data_create(1, nullptr))
        , m_context(pcre2_match_context_create(nullptr))
        , m_stack(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr))
    {
        if (m_context && m_stack)
            pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~ThreadMatchState()
    {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
    }
    ThreadMatchState(const ThreadMatchState &) = delete;
    ThreadMatchState &operator=(const ThreadMatchState &) = delete;

    pcre2_match_data *data() const { return m_data; }
    pcre2_match_context *context() const { return m_context; }

private:
    pcre2_match_data *m_data;
    pcre2_match_context *m_context;
    pcre2_jit_stack *m_stack;
};

ThreadMatchState &threadMatchState()
{
    thread_local ThreadMatchState state;
    return state;
}

// The engine's reason and where it found the fault, in characters of the pattern as typed (the
// engine counts UTF-8 bytes).
QString compileErrorText(int code, PCRE2_SIZE offset, const QByteArray &utf8)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    const QString message = length > 0 ? QString::fromUtf8(reinterpret_cast<const char *>(buffer), length)
                                       : QStringLiteral("error %1").arg(code);
    const int before = QString::fromUtf8(utf8.left(int(qMin<PCRE2_SIZE>(offset, PCRE2_SIZE(utf8.size()))))).toUcs4().size();
    if (before == 0)
        return QStringLiteral("%1, at the start of the expression").arg(message);
    return QStringLiteral("%1, after character %2 of the expression").arg(message).arg(before);
}

} // namespace

SearchPattern SearchPattern::compile(const QString &pattern, bool caseInsensitive, QString *errorString)
{
    SearchPattern result;
    result.m_pattern = pattern;
    result.m_caseInsensitive = caseInsensitive;
    // MATCH_INVALID_UTF: a stored value with broken UTF-8 simply does not match instead of
    // failing the search.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    const QByteArray utf8 = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        if (errorString)
            *errorString = compileErrorText(errorCode, errorOffset, utf8);
        return result;
    }
    // Without JIT the interpreter still gives the same answers, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    result.m_code.reset(code, pcre2_code_free);
    return result;
}

bool SearchPattern::foundIn(std::string_view utf8) const
{
    if (!m_code)
        return m_pattern.isEmpty();
    const ThreadMatchState &state = threadMatchState();
    // The engine refuses a null subject even when it is empty.
    const char *subject = utf8.data() ? utf8.data() : "";
    const int rc = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject), utf8.size(), 0, 0,
                               state.data(), state.context());
    // 0 means a match whose groups did not fit the one-pair match data: still a match.
    return rc >= 0;
}

bool SearchPattern::foundIn(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    return foundIn(std::string_view(utf8.constData(), size_t(utf8.size())));
}
