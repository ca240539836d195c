/*
 * Splits a command line into arguments by the rules Windows programs use, and quotes a single
 * argument so that a later argument reads back unchanged. The program name is read with its own
 * simpler rules, and each later argument with full backslash and quote handling.
 */
#include "platform/CommandLine.h"

#include <cstddef>

namespace platform {
namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

std::size_t SkipBlanks(std::wstring_view text, std::size_t pos)
{
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

// The program name: quotes toggle, backslashes are plain characters.
std::size_t ReadProgram(std::wstring_view text, std::wstring& out)
{
    bool quoted = false;
    std::size_t pos = 0;
    for (; pos < text.size(); ++pos) {
        const wchar_t c = text[pos];
        if (c == L'"') {
            quoted = !quoted;
        } else if (IsBlank(c) && !quoted) {
            break;
        } else {
            // Backslashes are kept as they are here, so "C:\Program Files\app.exe" -x yields the
            // program C:\Program Files\app.exe.
            out.push_back(c);
        }
    }
    return pos;
}

// One later argument starting at `pos` (not a blank); returns the position
// after it.
std::size_t ReadArgument(std::wstring_view text, std::size_t pos, std::wstring& out)
{
    bool quoted = false;
    while (pos < text.size()) {
        const wchar_t c = text[pos];
        if (c == L'\\') {
            std::size_t count = 0;
            while (pos < text.size() && text[pos] == L'\\') {
                ++count;
                ++pos;
            }
            const bool beforeQuote = pos < text.size() && text[pos] == L'"';
            out.append(beforeQuote ? count / 2 : count, L'\\');
            if (beforeQuote && count % 2 == 1) {
                out.push_back(L'"');
                ++pos;
            }
            continue;
        }
        if (c == L'"') {
            // Inside quotes, a doubled quote yields one literal quote and quoting stays on, so
            // "a""b" gives a"b.
            if (quoted && pos + 1 < text.size() && text[pos + 1] == L'"') {
                out.push_back(L'"');
                pos += 2;
                continue;
            }
            quoted = !quoted;
            ++pos;
            continue;
        }
        if (IsBlank(c) && !quoted) {
            break;
        }
        out.push_back(c);
        ++pos;
    }
    return pos;
}

bool NeedsQuotes(std::wstring_view argument)
{
    if (argument.empty()) {
        return true;
    }
    for (const wchar_t c : argument) {
        if (IsBlank(c) || c == L'"') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine)
{
    std::vector<std::wstring> args;
    // An empty line gives no elements. Any other line gives at least the program name, which is
    // empty when the line starts with a blank.
    if (commandLine.empty()) {
        return args;
    }
    std::wstring program;
    std::size_t pos = ReadProgram(commandLine, program);
    args.push_back(std::move(program));
    for (pos = SkipBlanks(commandLine, pos); pos < commandLine.size();
         pos = SkipBlanks(commandLine, pos)) {
        std::wstring argument;
        pos = ReadArgument(commandLine, pos, argument);
        args.push_back(std::move(argument));
    }
    return args;
}

std::wstring QuoteArgument(std::wstring_view argument)
{
    if (!NeedsQuotes(argument)) {
        return std::wstring(argument);
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled, and one more escapes the quote, so x"y
            // becomes "x\"y".
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace platform
