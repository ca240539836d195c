#pragma once
// StringUtils: conversions between the program's two text forms and the
// small text jobs every module does.
//
// Contract
// - Wide strings (std::wstring) hold one code point per wchar_t; 8-bit
//   strings hold bytes, UTF-8 where they are text. The ANSI code page is
//   UTF-8 on Linux, so the ANSI and UTF-8 conversions differ only in how
//   they treat values UTF-8 cannot hold.
// - Conversions convert the whole source by its length (embedded zeros pass
//   through; empty gives empty) and never fail:
//   * WideToAnsi: a surrogate value or a value above 0x10FFFF becomes a
//     space.
//   * WideToUtf8: such a value becomes U+FFFD.
//   * AnsiToWide, Utf8ToWide: each ill-formed UTF-8 sequence becomes one
//     U+FFFD (see platform/Utf.h for what one sequence is).
// - FormatWide / Format: printf formatting with the Windows conventions
//   (in a wide format %s is a wide string, %S an 8-bit one; in an 8-bit
//   format the reverse; %d and %u read 32 bits, %I64d and %lld 64). Every
//   argument is checked at run time: a missing or mismatched argument
//   formats harmlessly and never causes undefined behaviour. There is no
//   length limit. A null format, an unknown conversion or a format that
//   ends inside a conversion gives an empty result. Numbers always use "."
//   as the decimal point. The full rules are in util/FormatEngine.h.
// - ToInt / ToInt64: leading white space, an optional sign, then decimal
//   digits up to the first other character; 0 without digits; a value
//   beyond the type's range is clamped to its minimum or maximum.
// - ToLower and Trim use the Unicode case and white-space tables of the
//   C.UTF-8 locale, whatever locale the process has set.
// - Split: see the algorithm at Split below; SplitBySemicolon is Split by
//   ";". Each clears its output first.
// - All functions are pure (Trim changes only its argument); any thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/FormatArg.h"
#include "util/FormatEngine.h"

namespace StringUtils {

std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

template <class... A>
std::wstring FormatWide(const wchar_t* format, const A&... args)
{
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatEngine::Wide(format, list);
}

template <class... A>
std::string Format(const char* format, const A&... args)
{
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatEngine::Narrow(format, list);
}

std::string IntToString(int value);
std::string UIntToString(unsigned value);

int ToInt(const std::wstring& text);
int64_t ToInt64(const std::wstring& text);

std::wstring ToLower(const std::wstring& text);
// Removes leading and trailing white space in place; returns `text`.
std::wstring& Trim(std::wstring& text);
// Every occurrence of `search`, left to right without overlap, replaced.
// An empty `search` returns `text` unchanged.
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search, const std::wstring& replacement);

// Splits `text` at each occurrence of `separator`, keeping empty elements:
// "a;b" -> a, b; "a;b;" -> a, b, ""; ";" -> "", ""; "abc" -> abc.
// An empty text or an empty separator gives the one element `text`.
void Split(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& out);
void SplitBySemicolon(const std::wstring& text, std::vector<std::wstring>& out);
void SplitBySemicolon(const std::string& text, std::vector<std::string>& out);

}  // namespace StringUtils
