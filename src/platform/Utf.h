#pragma once
// Conversions between the program's wide strings and the byte encodings that
// leave the process: UTF-8 (files, network, the terminal) and UTF-16 (binary
// records and UTF-16 log files).
//
// Contract
// - A std::wstring holds one Unicode code point per wchar_t (32-bit on Linux).
// - Every function converts the whole input by its length: embedded zeros
//   pass through, an empty input gives an empty result. Nothing throws except
//   std::bad_alloc.
// - Valid text converts losslessly in both directions.
// - Invalid input never fails a conversion; it is replaced:
//   * WideToUtf8: a value that is not a Unicode scalar value (a surrogate
//     0xD800-0xDFFF or anything above 0x10FFFF) becomes U+FFFD.
//   * Utf8ToWide: each ill-formed sequence becomes one U+FFFD, where a
//     sequence is the longest prefix of a valid encoding that the input
//     holds (a truncated, overlong, surrogate or out-of-range encoding, or a
//     stray continuation byte; this is the Unicode "maximal subpart" rule).
//   * WideToUtf16: a value above 0x10FFFF becomes U+FFFD; a lone surrogate
//     value is written as that code unit, so UTF-16 that held one survives a
//     round trip through Utf16ToWide and back.
//   * Utf16ToWide: a surrogate pair becomes its code point; a lone surrogate
//     is kept as its own value (see above).
// - Pure functions; any thread.

#include <string>
#include <string_view>

namespace platform {

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

}  // namespace platform
